/*
 * Exercises cls_APIGUI, and in one test the DRAW part of API(), against a live X11 display, with
 * windows owned by a separate helper process and, where Qt behaviour matters, by a Qt form of the
 * test's own. Each helper window comes from a pipe-separated spec given after --window, and
 * --child adds a child to the last such window. The window manager applies requests
 * asynchronously, so most checks poll with eventually() instead of reading state once. Some tests
 * drive the real pointer through XTest and read the screen back with ScreenCapture, so they need
 * an X server and app that SetUp checks for first.
 */
#include <gtest/gtest.h>
#include <QImage>
#include <QLabel>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "corelib/cls_Registry.h"
#include "platform/forms/PictureBox.h"
#include "platform/winpath/WinPath.h"
#include "platform/x11/Pointer.h"
#include "platform/x11/ScreenCapture.h"
#include "platform/x11/Windows.h"
#include "testing/HelperProcess.h"
#include "testing/WinuiTestSupport.h"
#include "winui/DrawHandles.h"
#include "winui/cls_APIDraw.h"
#include "winui/cls_APIGUI.h"
#include "winui/services/cls_API.h"
// Xlib last: its macros would break the headers above.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

using namespace vix;
using vix::testing::eventually;
using vix::testing::HelperProcess;

namespace {

class APIGUIX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    // usePrivateRegistry runs between the two guards; the wallpaper test later reads back through
    // REGISTRY() what WALLPAPER stores.
    VIX_REQUIRE_X11();
    vix::testing::usePrivateRegistry();
    VIX_REQUIRE_X11_APP();
  }

  // A form of our own, shown on top of everything and on the screen.
  std::unique_ptr<QWidget> showForm(int x, int y, int w = 240, int h = 160) {
    auto form = std::make_unique<QWidget>();
    form->setWindowTitle("Vix Probe Form");
    form->setGeometry(x, y, w, h);
    form->show();
    // Raising and activating follow only once the form has an X id and its window is managed, so
    // the requests are not sent to a window that is still being mapped.
    EXPECT_TRUE(eventually([&] { return hwnd(*form) && x11::isManaged(x11::WindowId(hwnd(*form))); }));
    form->raise();
    form->activateWindow();
    EXPECT_TRUE(eventually([&] { return form->isActiveWindow(); }));
    return form;
  }
  // The GUI API takes 32-bit handles, so X ids are narrowed to int32_t; X ids fit in that range.
  static int32_t hwnd(const QWidget& w) { return static_cast<int32_t>(w.internalWinId()); }
  static int32_t handle(x11::WindowId id) { return static_cast<int32_t>(id); }

  // Bound when the fixture is constructed, which is before SetUp and its guards run.
  cls_APIGUI& gui = API().GUI();
};

// Reads the window's _NET_WM_STATE atoms as names; callers wrap it in eventually() because the
// window manager updates the list later than the request.
bool hasState(int32_t w, const std::string& state) {
  auto states = x11::windowStates(static_cast<x11::WindowId>(w));
  return std::find(states.begin(), states.end(), state) != states.end();
}

}  // namespace

TEST_F(APIGUIX11, WindowSearchFindsPrefixAndExactMatches) {
  // Three windows: one whose title starts with "Editor " followed by more text, one titled exactly
  // "Editor" padded with blanks, and an unrelated one.
  HelperProcess helper({"--window", "Editor - Notes|VixProbe|40|40|120|80|808080", "--window",
                        "  Editor  |VixProbe|200|40|120|80|808080", "--window",
                        "Other|VixProbe|360|40|120|80|808080"});
  ASSERT_TRUE(helper.waitReady());
  ASSERT_TRUE(
      eventually([&] { return x11::isManaged(helper.windows[0]) && x11::isManaged(helper.windows[2]); }));
  auto form = showForm(600, 300);

  // The prefix match wins over the exact one; titles come back in upper case.
  EXPECT_EQ(gui.SEARCHAPP(u"editor", form.get()), handle(helper.windows[0]));
  EXPECT_EQ(gui.SEARCHNAME(u"editor", form.get()), u"EDITOR - NOTES");
  // A blank must follow the name in a prefix match, and the whole title differs.
  EXPECT_EQ(gui.SEARCHNAME(u"edit", form.get()), u"edit");
  EXPECT_EQ(gui.SEARCHAPP(u"edit", form.get()), -1);
  EXPECT_EQ(gui.SEARCHAPP(u"OTHER", form.get()), handle(helper.windows[2]));
  // Without a match SEARCHNAME hands the name back as given, case kept, and SEARCHAPP gives -1.
  EXPECT_EQ(gui.SEARCHNAME(u"Nirgends", form.get()), u"Nirgends");
  // Without a form even a matching title yields -1.
  EXPECT_EQ(gui.SEARCHAPP(u"editor", nullptr), -1);
}

TEST_F(APIGUIX11, ExactMatchKeepsTheBlanksOfTheTitle) {
  HelperProcess helper({"--window", "  Editor  |VixProbe|200|40|120|80|808080"});
  ASSERT_TRUE(helper.waitReady());
  ASSERT_TRUE(eventually([&] { return x11::isManaged(helper.windows[0]); }));
  auto form = showForm(600, 300);
  // The exact match returns the whole title in upper case with its leading and trailing blanks
  // intact.
  EXPECT_EQ(gui.SEARCHNAME(u"Editor", form.get()), u"  EDITOR  ");
  EXPECT_EQ(gui.SEARCHAPP(u"Editor", form.get()), handle(helper.windows[0]));
}

TEST_F(APIGUIX11, SubwinPatternsCasesAndWait) {
  HelperProcess helper({"--window", "Parent|VixProbe|40|40|120|80|808080", "--child", "Eingabe|Edit",
                        "--child", "OK|Button", "--child", "ok|BUTTON", "--later", "400", "--child",
                        "Spät|Late"});
  ASSERT_TRUE(helper.waitReady());
  const int32_t parent = handle(helper.windows[0]);
  const int32_t eingabe = handle(helper.children[0]);
  const int32_t okButton = handle(helper.children[1]);
  const int32_t okUpper = handle(helper.children[2]);
  // Notable rows: with patterns on, blanks around both names are ignored and * and ? work as
  // wildcards; BuTTon finds nothing whether or not case is ignored, because the class pattern
  // keeps case; an empty class never matches.
  struct Case {
    const char* title;
    const char* cls;
    bool ignoreCases;
    bool patterns;
    int32_t expected;
  } cases[] = {
      {"ok", "Button", true, true, okButton},  // the class pattern respects case
      {"ok", "BUTTON", false, false, okUpper},
      {"OK", "button", true, false, okUpper},  // the topmost child that passes
      {"OK", "Button", false, false, okButton},
      {"Ein*", "Ed?t", true, true, eingabe},
      {"  Eingabe ", " Edit ", false, true, eingabe},
      {"ok", "BuTTon", true, true, 0},
      {"ok", "BuTTon", false, true, 0},
      {"Eingabe", "", true, true, 0},
  };
  for (const Case& c : cases) {
    // Labels each failure with its title and class so a failing row can be told apart.
    SCOPED_TRACE(::testing::Message() << c.title << " / " << c.cls);
    EXPECT_EQ(gui.SUBWIN(parent, T(c.title), T(c.cls), c.ignoreCases, c.patterns), c.expected);
  }
  // Only direct children count.
  EXPECT_EQ(gui.SUBWIN(handle(x11::rootWindow()), u"Eingabe", u"Edit"), 0);

  // A child that comes while SUBWIN waits is found.
  int32_t late = gui.SUBWIN(parent, T("Spät"), u"Late", true, true, 5);
  ASSERT_NE(late, 0);
  EXPECT_EQ(gui.WINDOWTEXT(late), T("Spät"));

  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(gui.SUBWIN(parent, u"Fehlt", u"Edit", true, true, 2), 0);
  // A miss returns 0 only after the whole wait has passed, not early.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

TEST_F(APIGUIX11, TextsAndClassesOfWindows) {
  HelperProcess helper({"--window", "Editor - Notes|VixProbe|40|40|120|80|808080"});
  ASSERT_TRUE(helper.waitReady());
  const int32_t w = handle(helper.windows[0]);
  EXPECT_EQ(gui.WINDOWTEXT(w), u"Editor - Notes");
  EXPECT_EQ(gui.CLASSNAME(w), u"VixProbe");
  // Rows: accented letters and the euro sign survive the round trip, Ω comes back as '?', text
  // after an embedded NUL is dropped, a 120-character text reads back as 99 characters, and empty
  // stays empty.
  struct Case {
    Text written;
    Text read;
  } cases[] = {
      {T("Grüße €"), T("Grüße €")}, {T("Ω-Test"), u"?-Test"},  // the ANSI call knows no Greek
      {Text(u"A\0B", 3), u"A"},     {Text(120, u'x'), Text(99, u'x')}, {u"", u""},
  };
  for (const Case& c : cases) {
    gui.WINDOWTEXT(w, c.written);
    EXPECT_EQ(gui.WINDOWTEXT(w), c.read);
  }
  // A handle with no window behind it gives empty text and an empty class name.
  EXPECT_EQ(gui.WINDOWTEXT(0x7FFFFFF), u"");
  EXPECT_EQ(gui.CLASSNAME(0x7FFFFFF), u"");

  auto form = showForm(600, 300);
  EXPECT_EQ(gui.WINDOWTEXT(hwnd(*form)), u"Vix Probe Form");
  // Writing the text of the test's own Qt form shows up in Qt's windowTitle, not only on the X
  // window.
  gui.WINDOWTEXT(hwnd(*form), u"Neu");
  EXPECT_EQ(form->windowTitle(), "Neu");
}

TEST_F(APIGUIX11, TopmostFlashActivate) {
  HelperProcess helper(
      {"--window", "First|VixProbe|40|40|120|80|808080", "--window", "Second|VixProbe|200|40|120|80|808080"});
  ASSERT_TRUE(helper.waitReady());
  ASSERT_TRUE(
      eventually([&] { return x11::isManaged(helper.windows[0]) && x11::isManaged(helper.windows[1]); }));
  auto form = showForm(600, 300);

  // TOPMOST with its default turns on _NET_WM_STATE_ABOVE; passing false takes it off again.
  gui.TOPMOST(form.get());
  EXPECT_TRUE(eventually([&] { return hasState(hwnd(*form), "_NET_WM_STATE_ABOVE"); }));
  gui.TOPMOST(form.get(), false);
  EXPECT_TRUE(eventually([&] { return !hasState(hwnd(*form), "_NET_WM_STATE_ABOVE"); }));

  // Our form is active, so the helper's windows may ask for attention.
  const int32_t first = handle(helper.windows[0]);
  gui.FLASH(first, true);
  EXPECT_TRUE(eventually([&] { return hasState(first, "_NET_WM_STATE_DEMANDS_ATTENTION"); }));
  gui.FLASH(first, false);
  EXPECT_TRUE(eventually([&] { return !hasState(first, "_NET_WM_STATE_DEMANDS_ATTENTION"); }));

  // Activating a helper window takes activation from the form, and FOCUS on the form gets it back.
  gui.ACTIVATE(first);
  EXPECT_TRUE(eventually([&] { return !form->isActiveWindow(); }));
  gui.FOCUS(form.get());
  EXPECT_TRUE(eventually([&] { return form->isActiveWindow(); }));
}

TEST_F(APIGUIX11, ParentDesktopAndClickThrough) {
  HelperProcess helper({"--window", "Parent|VixProbe|40|40|120|80|808080", "--child", "Kind|Edit"});
  ASSERT_TRUE(helper.waitReady());
  const int32_t top = handle(helper.windows[0]);
  const int32_t child = handle(helper.children[0]);
  ASSERT_TRUE(eventually([&] { return x11::isManaged(helper.windows[0]); }));
  // DESKTOP is the root window, and a top-level window reports 0 as its parent rather than the
  // root.
  EXPECT_EQ(gui.DESKTOP(), handle(x11::rootWindow()));
  EXPECT_EQ(gui.PARENT(top), 0);
  EXPECT_EQ(gui.PARENT(child), top);
  // Unmapped, so the window manager leaves the window alone while it sits on the root.
  {
    ::Display* d = XOpenDisplay(nullptr);
    ASSERT_NE(d, nullptr);
    XUnmapWindow(d, helper.children[0]);
    XSync(d, False);
    XCloseDisplay(d);
  }
  // Parent 0 moves the child onto the root; the count checks it then appears exactly once among
  // the root's children.
  gui.PARENT(child, 0);
  EXPECT_EQ(gui.PARENT(child), 0);
  EXPECT_EQ(std::ranges::count(x11::childrenTopFirst(x11::rootWindow()), helper.children[0]), 1);
  gui.PARENT(child, top);
  EXPECT_EQ(gui.PARENT(child), top);

  // On helper windows the click-through flag reads back at once; on the Qt form it is polled,
  // because Qt applies it later.
  for (int32_t w : {top, child}) {
    EXPECT_FALSE(gui.TRANSPARENT(w));
    gui.TRANSPARENT(w, true);
    EXPECT_TRUE(gui.TRANSPARENT(w));
    gui.TRANSPARENT(w, false);
    EXPECT_FALSE(gui.TRANSPARENT(w));
  }
  auto form = showForm(600, 300);
  gui.TRANSPARENT(hwnd(*form), true);
  EXPECT_TRUE(eventually([&] { return gui.TRANSPARENT(hwnd(*form)); }));
  gui.TRANSPARENT(hwnd(*form), false);
  EXPECT_TRUE(eventually([&] { return !gui.TRANSPARENT(hwnd(*form)); }));
}

TEST_F(APIGUIX11, TransparencyReadsBackAsOpacity) {
  HelperProcess helper({"--window", "Layered|VixProbe|40|40|120|80|808080"});
  ASSERT_TRUE(helper.waitReady());
  const x11::WindowId w = helper.windows[0];
  // Clearing a window that never had any opacity leaves the property absent and raises no error.
  gui.TRANSPARENCY(handle(w), -5);  // clears what was never set
  EXPECT_EQ(x11::windowOpacity(w), std::nullopt);
  struct Case {
    int32_t transparency;
    int32_t mode;
    std::optional<int> opacity;
  } cases[] = {{300, 2, 0},           {30, 2, 225},         {30, 3, 225},
               {30, 1, std::nullopt}, {0, 2, std::nullopt}, {-5, 2, std::nullopt}};
  // Rows show that opacity is 255 less the transparency: 30 gives 225 and 300 clamps to 0; mode 1
  // writes no opacity, and 0 or a negative value removes it.
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.transparency << " mode " << c.mode);
    // Each row first sets a known opacity, so the rows that clear it have something to remove.
    gui.TRANSPARENCY(handle(w), 30, 2);
    gui.TRANSPARENCY(handle(w), c.transparency, c.mode);
    EXPECT_EQ(x11::windowOpacity(w), c.opacity);
  }

  auto form = showForm(600, 300);
  // Mode 2 with a colour key still sets only the opacity, 255 - 30 = 225.
  gui.TRANSPARENCY(hwnd(*form), 30, 2, 0xFF00FF);
  EXPECT_TRUE(eventually([&] { return x11::windowOpacity(x11::WindowId(hwnd(*form))) == 225; }));
  gui.TRANSPARENCY(hwnd(*form), 0);
  // Qt writes full opacity rather than removing the property: both mean opaque.
  EXPECT_TRUE(
      eventually([&] { return x11::windowOpacity(x11::WindowId(hwnd(*form))).value_or(255) == 255; }));
  // The colour key cuts the key colour out of our own form.
  QPalette p = form->palette();
  // Magenta background with a white label on top: the mode 1 key cuts the magenta parts, so the
  // mask leaves out (150, 100) but keeps (20, 15) inside the label.
  p.setColor(QPalette::Window, QColor(255, 0, 255));
  form->setPalette(p);
  form->setAutoFillBackground(true);
  auto* label = new QLabel("Sichtbar", form.get());
  QPalette white = label->palette();
  white.setColor(QPalette::Window, Qt::white);
  label->setPalette(white);
  label->setAutoFillBackground(true);
  label->setGeometry(10, 10, 50, 20);
  label->show();
  gui.TRANSPARENCY(hwnd(*form), 30, 1, 0xFF00FF);
  EXPECT_FALSE(form->mask().contains(QPoint(150, 100)));
  EXPECT_TRUE(form->mask().contains(QPoint(20, 15)));
  // Transparency 0 in mode 1 removes the mask altogether.
  gui.TRANSPARENCY(hwnd(*form), 0, 1);
  EXPECT_TRUE(form->mask().isEmpty());
}

TEST_F(APIGUIX11, PositionOfHandlesIncludesTheFrame) {
  HelperProcess helper({"--window", "Rect|VixProbe|100|120|200|150|808080", "--child", "Kind|Edit"});
  ASSERT_TRUE(helper.waitReady());
  const x11::WindowId w = helper.windows[0];
  // Waits until the window manager has added its frame, which makes the rectangle wider than the
  // 200 pixels the helper asked for.
  ASSERT_TRUE(eventually(
      [&] { return x11::windowRect(w) && x11::windowRect(w)->right - x11::windowRect(w)->left > 200; }));
  auto r = *x11::windowRect(w);
  int32_t x1, y1, x2, y2;
  gui.POSITION(handle(w), x1, y1, x2, y2);
  EXPECT_EQ(x1, r.left);
  EXPECT_EQ(y1, r.top);
  EXPECT_EQ(x2, r.right);
  EXPECT_EQ(y2, r.bottom);
  // Width and height count both edge coordinates, so they are one more than the difference.
  EXPECT_EQ(gui.POSWIDTH(handle(w)), r.right - r.left + 1);
  EXPECT_EQ(gui.POSHEIGHT(handle(w)), r.bottom - r.top + 1);
  // The 10x10 child at the window's corner: no frame, one past its last pixel.
  const int32_t child = handle(helper.children[0]);
  auto c = *x11::windowRect(helper.children[0]);
  EXPECT_EQ(gui.POSWIDTH(child), 11);
  EXPECT_EQ(gui.POSLEFT(child), c.left);
  EXPECT_EQ(gui.POSRIGHT(child), c.left + 10);
  // An unknown handle leaves all four outputs at 0.
  gui.POSITION(0x7FFFFFF, x1, y1, x2, y2);
  EXPECT_EQ(x1 | y1 | x2 | y2, 0);
}

TEST_F(APIGUIX11, MoveEndsOnAReleaseOutsideTheForm) {
  auto form = showForm(300, 250);
  ::Display* d = XOpenDisplay(nullptr);
  ASSERT_NE(d, nullptr);
  const QRect before = form->frameGeometry();
  // The button goes down on the empty desktop, so the form never sees it come up.
  x11::warpPointer(1100, 700);
  XTestFakeButtonEvent(d, 1, True, CurrentTime);
  XSync(d, False);
  QTimer::singleShot(150, [&] {
    XTestFakeMotionEvent(d, -1, 1150, 730, CurrentTime);
    XSync(d, False);
  });
  QTimer::singleShot(400, [&] {
    XTestFakeButtonEvent(d, 1, False, CurrentTime);
    XSync(d, False);
  });
  auto start = std::chrono::steady_clock::now();
  // MOVE blocks while events run, which is what lets the two single-shot timers fire inside it.
  gui.MOVE(form.get());
  // Bounded, so a release the form never sees still ends MOVE.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  // The form follows the cursor less the grab offset and one pixel.
  EXPECT_TRUE(eventually([&] {
    return form->frameGeometry().topLeft() == before.topLeft() + QPoint(50 - 1, 30 - 1);
  })) << form->frameGeometry().x()
      << "," << form->frameGeometry().y();
  XCloseDisplay(d);
}

TEST_F(APIGUIX11, WallpaperStoresTheValueAndShowsThePicture) {
  // The folder name carries the process id, so parallel runs use different paths.
  auto folder = std::filesystem::temp_directory_path() / ("vix-wallpaper-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  const std::string file = (folder / "bild.png").string();
  QImage picture(8, 8, QImage::Format_RGB32);
  picture.fill(QColor(0x20, 0x80, 0x40));
  ASSERT_TRUE(picture.save(QString::fromStdString(file)));
  const Text path = winpath::toWindows(file);
  gui.WALLPAPER(path);
  EXPECT_EQ(REGISTRY().READ().STRINGVAL(HKEY_CURRENT_USER, u"Control Panel\\Desktop\\Wallpaper"), path);
  auto size = x11::screenSize();
  x11::ScreenCapture capture;
  x11::Image image;
  // One pixel near the screen's bottom-right corner, away from the test windows, must show the
  // picture's fill colour with full alpha.
  ASSERT_TRUE(capture.grab(size->width - 2, size->height - 2, 1, 1, image));
  EXPECT_EQ(image.pixel(0, 0), 0xFF208040u);

  gui.WALLPAPER(u"Z:\\gibt\\es\\nicht.png");  // the value is stored, the picture stays
  EXPECT_EQ(REGISTRY().READ().STRINGVAL(HKEY_CURRENT_USER, u"Control Panel\\Desktop\\Wallpaper"),
            u"Z:\\gibt\\es\\nicht.png");
  ASSERT_TRUE(capture.grab(size->width - 2, size->height - 2, 1, 1, image));
  EXPECT_EQ(image.pixel(0, 0), 0xFF208040u);
  gui.WALLPAPER(u"");
  // With a default of "x", the empty result proves the value was stored as empty and is not
  // missing.
  EXPECT_EQ(REGISTRY().READ().STRINGVAL(HKEY_CURRENT_USER, u"Control Panel\\Desktop\\Wallpaper", u"x"), u"");
  std::filesystem::remove_all(folder);
}

TEST_F(APIGUIX11, DrawCopiesAndStretchesTheScreen) {
  // A 64x48 window filled with 3366cc.
  HelperProcess helper({"--window", "Colour|VixProbe|300|200|64|48|3366cc"});
  ASSERT_TRUE(helper.waitReady());
  const x11::WindowId w = helper.windows[0];
  ASSERT_TRUE(eventually([&] { return x11::isManaged(w); }));
  x11::activateWindow(w);
  // The window's own area: its rectangle less the frame.
  ::Display* d = XOpenDisplay(nullptr);
  ASSERT_NE(d, nullptr);
  ::Window child = 0;
  int x = 0, y = 0;
  // Translating the window's origin to root coordinates gives the corner of its own area, without
  // the frame.
  XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &x, &y, &child);
  XCloseDisplay(d);
  const QRgb colour = 0x3366CC;
  // Counts pixels of colour c inside the inclusive rectangle r, ignoring alpha.
  auto counted = [](const QImage& image, QRect r, QRgb c) {
    int n = 0;
    for (int yy = r.top(); yy <= r.bottom(); ++yy)
      for (int xx = r.left(); xx <= r.right(); ++xx) n += (image.pixel(xx, yy) & 0xFFFFFF) == c;
    return n;
  };
  auto size = x11::screenSize();
  forms::PictureBox box;
  box.resize(size->width, size->height);
  box.image().fill(Qt::white);
  ASSERT_TRUE(eventually([&] {
    // The inclusive source x..x+63 is 64 pixels wide, copied to (0, 0); this is polled because the
    // helper may not have painted yet.
    API().DRAW().CAPTURE(deviceContext(box), x, y, x + 63, y + 47);
    return counted(box.image(), QRect(0, 0, 64, 48), colour) == 64 * 48;
  }));
  EXPECT_EQ(box.image().pixel(64, 10) & 0xFFFFFF, 0xFFFFFFu) << "a copy at its own size";

  box.image().fill(Qt::white);
  API().DRAW().CAPTURE(deviceContext(box));  // the whole screen to (0, 0)
  EXPECT_EQ(counted(box.image(), QRect(x, y, 64, 48), colour), 64 * 48);

  box.image().fill(Qt::white);
  // The inclusive destination 10..137 by 20..115 is 128 by 96, so the 64x48 source is stretched to
  // twice its size and column 138 stays white.
  API().DRAW().ZOOM(deviceContext(box), 10, 20, 137, 115, x, y, x + 63, y + 47);
  EXPECT_EQ(counted(box.image(), QRect(10, 20, 128, 96), colour), 128 * 96);
  EXPECT_EQ(box.image().pixel(138, 50) & 0xFFFFFF, 0xFFFFFFu);
}
