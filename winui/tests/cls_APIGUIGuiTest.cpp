#include <gtest/gtest.h>
#include <QFrame>
#include <QLabel>
#include <QWidget>
#include <QWindow>

#include "corelib/cls_Registry.h"
#include "platform/forms/ScriptedDialogHost.h"
#include "testing/WinuiTestSupport.h"
#include "winui/cls_APIGUI.h"
#include "winui/cls_Mouse.h"
#include "winui/services/cls_API.h"
#include "winui/services/cls_APISystem.h"

using namespace vix;

namespace {

// Our own forms offscreen, with no X server for the window services: Qt alone answers.
class APIGUIGui : public ::testing::Test {
 protected:
  void SetUp() override {
    vix::testing::usePrivateRegistry();
    vix::testing::useOffscreenAppWithoutX11();
    form = std::make_unique<QWidget>();
    form->setGeometry(300, 200, 400, 300);
    form->setWindowTitle("Formular");
    form->show();
    ASSERT_TRUE(vix::testing::eventually([&] { return form->internalWinId() != 0; }));
  }
  void TearDown() override {
    form.reset();
    vix::testing::restoreX11();
  }
  int32_t hwnd() const { return static_cast<int32_t>(form->internalWinId()); }

  std::unique_ptr<QWidget> form;
  cls_APIGUI& gui = API().GUI();
};

}  // namespace

TEST_F(APIGUIGui, PositionOfWindowlessControls) {
  auto* label = new QLabel("x", form.get());
  label->setGeometry(10, 20, 100, 50);
  auto* frame = new QFrame(form.get());
  frame->setGeometry(5, 6, 200, 200);
  auto* inner = new QLabel("y", frame);
  inner->setGeometry(10, 20, 30, 40);
  ASSERT_EQ(label->internalWinId(), 0u) << "a windowless control";
  // The inner area of the form starts at (300, 200), whatever its frame.
  struct Case {
    QWidget* control;
    int32_t x1, y1, x2, y2;
  } cases[] = {{label, 310, 220, 409, 269}, {inner, 315, 226, 344, 265}};
  for (const Case& c : cases) {
    int32_t x1, y1, x2, y2;
    gui.POSITION(c.control, x1, y1, x2, y2);
    EXPECT_EQ(x1, c.x1);
    EXPECT_EQ(y1, c.y1);
    EXPECT_EQ(x2, c.x2);
    EXPECT_EQ(y2, c.y2);
  }
  EXPECT_EQ(gui.POSWIDTH(label), 100);
  EXPECT_EQ(gui.POSHEIGHT(label), 50);
  EXPECT_EQ(gui.POSLEFT(label), 310);
  EXPECT_EQ(gui.POSBOTTOM(inner), 265);
  // A form by its handle: the rectangle one past its last pixel.
  const QRect outer = form->frameGeometry();
  EXPECT_EQ(gui.POSWIDTH(form.get()), outer.width() + 1);
  EXPECT_EQ(gui.POSRIGHT(hwnd()), outer.x() + outer.width());
  EXPECT_EQ(gui.POSWIDTH(static_cast<QWidget*>(nullptr)), 1);

  // OVER counts the last pixel column in and the next one out; without a pointer the
  // position read last stays (0, 0 here).
  cls_Mouse mouse;
  EXPECT_FALSE(mouse.OVER(label));
  EXPECT_EQ(mouse.X(), 0);
}

TEST_F(APIGUIGui, OwnFormsThroughQt) {
  EXPECT_EQ(gui.WINDOWTEXT(hwnd()), u"Formular");
  gui.WINDOWTEXT(hwnd(), u"Neu");
  EXPECT_EQ(form->windowTitle(), "Neu");

  gui.TRANSPARENCY(hwnd(), 30);
  EXPECT_NEAR(form->windowOpacity(), 225 / 255.0, 0.001);
  gui.TRANSPARENCY(hwnd(), 300);
  EXPECT_EQ(form->windowOpacity(), 0.0);
  gui.TRANSPARENCY(hwnd(), -5);
  EXPECT_EQ(form->windowOpacity(), 1.0);

  gui.TOPMOST(form.get());
  EXPECT_TRUE(form->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
  gui.TOPMOST(form.get(), false);
  EXPECT_FALSE(form->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));

  gui.TRANSPARENT(hwnd(), true);
  EXPECT_TRUE(gui.TRANSPARENT(hwnd()));
  gui.TRANSPARENT(hwnd(), false);
  EXPECT_FALSE(gui.TRANSPARENT(hwnd()));

  gui.FOCUS(form.get());
  gui.ACTIVATE(hwnd());
  gui.MOVE(form.get());  // no pointer to follow: returns at once, the form stays
  EXPECT_EQ(form->geometry().topLeft(), QPoint(300, 200));
}

TEST_F(APIGUIGui, DebugHwndShowsHandleAndClass) {
  forms::ScriptedDialogHost host;
  host.add("system click OK");
  forms::DialogHostScope scope(host);
  gui.DEBUGHWND(hwnd());
  ASSERT_EQ(host.log().size(), 1u);
  EXPECT_EQ(host.log()[0].caption, "Formular");
  // No X server: no class name to show.
  EXPECT_TRUE(host.log()[0].labels.contains(QString::number(hwnd(), 16).toUpper() + ": ''"))
      << host.log()[0].line().toStdString();
  EXPECT_EQ(host.pending(), 0);
}

// Without an X server every member on other windows answers its failure value.
TEST_F(APIGUIGui, ForeignWindowsWithoutServer) {
  const int32_t foreign = 0x1234567;
  EXPECT_EQ(gui.SEARCHAPP(u"Formular", form.get()), -1);
  EXPECT_EQ(gui.SEARCHNAME(u"Formular", form.get()), u"Formular");
  EXPECT_EQ(gui.CLASSNAME(foreign), u"");
  EXPECT_EQ(gui.WINDOWTEXT(foreign), u"");
  gui.WINDOWTEXT(foreign, u"x");
  EXPECT_EQ(gui.SUBWIN(foreign, u"*", u"*", true, true, 0), 0);
  gui.ACTIVATE(foreign);
  gui.FLASH(foreign, true);
  EXPECT_EQ(gui.PARENT(foreign), 0);
  gui.PARENT(foreign, 5);
  EXPECT_EQ(gui.DESKTOP(), 0);
  EXPECT_FALSE(gui.TRANSPARENT(foreign));
  gui.TRANSPARENT(foreign, true);
  gui.TRANSPARENCY(foreign, 30);
  int32_t x1 = 1, y1 = 1, x2 = 1, y2 = 1;
  gui.POSITION(foreign, x1, y1, x2, y2);
  EXPECT_EQ(x1 | y1 | x2 | y2, 0);
  EXPECT_EQ(gui.POSWIDTH(foreign), 1);
  // The wallpaper value is stored all the same.
  gui.WALLPAPER(u"C:\\Bilder\\See.bmp");
  EXPECT_EQ(REGISTRY().READ().STRINGVAL(HKEY_CURRENT_USER, u"Control Panel\\Desktop\\Wallpaper"),
            u"C:\\Bilder\\See.bmp");

  EXPECT_FALSE(API().SYSTEM().SCREENSAVER());
  API().SYSTEM().SCREENSAVER(true);

  cls_Mouse mouse;
  EXPECT_EQ(mouse.X(), 0);
  EXPECT_EQ(mouse.Y(), 0);
  mouse.X(50);
  EXPECT_EQ(mouse.DX(), 0);
  EXPECT_EQ(mouse.DY(), 0);
  int32_t x = 7, y = 7;
  mouse.GETPOS(x, y);
  EXPECT_EQ(x, 0);
  mouse.SETPOS(10, 10);
  mouse.MOVE(1000000, 1000000, 2000000000);
  mouse.RANGE.BORDER(0, 0, 10, 10);
  mouse.RANGE.OBJECT(form.get());
  mouse.RANGE.FREE();
}
