// The splash window offscreen: its places, fonts and first texts, the variant's application
// line, the notice line, the layered and centred window, the animation over the background
// picture (advancing while events run, stopped by the close button and by unloading) and the
// close button's end of the process.
#include "starter/windows/frm_AppStarter.h"

#include "starter/flow/mdl_Startup.h"
#include "starter/tests/StarterFixture.h"
#include "starter/windows/ProgramWindows.h"
#include "testing/TestGif.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include "platform/forms/QtText.h"
#include "platform/runtime/Pump.h"
#include "testing/GuiApp.h"

using namespace vix;

using namespace vix::starter;
using Line = StarterSplash::Line;

namespace {

// The colours of the two frames written by writeAnimation, read back at kProbe.
const QRgb kRed = qRgb(255, 0, 0);
const QRgb kBlue = qRgb(0, 0, 255);
// A point of the logo field, clear of every label.
const QPoint kProbe(128, 110);
// How long a frame of the animation may take to show: a busy machine starved a 20 ms frame
// for more than five seconds.
constexpr std::chrono::seconds kFrameWait(30);

class AppStarterGui : public vix::testing::StarterSandbox {
 protected:
  void SetUp() override {
    useGuiApp();
    StarterSandbox::SetUp();
    // Points the starter at the sandbox's root, below which writeAnimation places the animation
    // file.
    gBasePath = win("") + u"\\";
  }

  // The suite's logo animation: two frames covering the window, red and blue, 20 ms each,
  // repeated without end.
  void writeAnimation() {
    make("Libs/Shared/resources/ani");
    vix::testing::GifPlan plan;
    plan.width = 257;
    plan.height = 249;
    // Both frames have the full window size, so kProbe shows one colour or the other and nothing
    // between.
    plan.frames = {vix::testing::solidFrame(257, 249, 1, 2), vix::testing::solidFrame(257, 249, 3, 2)};
    plan.loopCount = 0;
    touch("Libs/Shared/resources/ani/vixlogo_grey.gif", vix::testing::writeGif(plan));
  }
  // Reads the picture box's current image, which shows the frame of the animation or the
  // background picture.
  static QRgb shown(const frm_AppStarter& pForm) { return pForm.pic_Ani->image().pixel(kProbe); }
  // Whether the probe shows another colour than pColour within half a second of events.
  static bool changesFrom(const frm_AppStarter& pForm, QRgb pColour) {
    // waitFor runs events for up to 500 ms until the probe differs; false means the picture did
    // not change in that time.
    return waitFor(std::chrono::milliseconds(500), [&] { return shown(pForm) != pColour; });
  }

  int ended_ = 0;
  // Counts the calls of the close button's end instead of ending the test process.
  std::function<void()> end_ = [this] { ++ended_; };
};

TEST_F(AppStarterGui, ControlsAtTheirPlacesWithFontsAndFirstTexts) {
  frm_AppStarter form(StarterTraits{}, end_);
  // The places are checked after showing, when the window is built.
  form.showWindow();
  struct Case {
    QWidget* control;
    QRect place;  // pixels inside pic_Ani
    double points;
    QString text;
  };
  const std::vector<Case> cases = {
      {form.pic_Ani, QRect(0, 0, 257, 249), 0, {}},
      {form.but_Close, QRect(232, 4, 20, 20), 0, {}},
      {form.lab_App, QRect(4, 8, 245, 29), 12, QStringLiteral("- Starte -")},
      {form.lab_Action, QRect(4, 188, 245, 21), 9, QStringLiteral("Gewünschtes Programm wird gesucht")},
      {form.lab_File, QRect(4, 208, 245, 21), 9.75, QStringLiteral("Bitte warten!")},
      {form.lab_Status, QRect(4, 228, 244, 15), 6.75, toQString(frm_AppStarter::defaultNotice())},
  };
  for (const Case& c : cases) {
    const std::string name = c.control->objectName().toStdString();
    EXPECT_EQ(c.control->geometry(), c.place) << name;
    // Only pic_Ani sits in the form itself; the button and the labels sit in pic_Ani, so their
    // places are relative to the picture.
    EXPECT_EQ(c.control->parentWidget(),
              c.control == form.pic_Ani ? static_cast<QWidget*>(&form) : form.pic_Ani)
        << name;
    // Zero marks the picture and the button, which have no font or text to check.
    if (c.points == 0) continue;
    auto* label = static_cast<forms::Label*>(c.control);
    EXPECT_EQ(label->font().family().toStdString(), "DejaVu Sans Condensed") << name;
    EXPECT_DOUBLE_EQ(label->font().pointSizeF(), c.points) << name;
    EXPECT_EQ(label->text().toStdString(), c.text.toStdString()) << name;
    // The whole text fits its line.
    EXPECT_LE(label->textSize(label->width()).width(), label->width()) << name;
  }
  ASSERT_TRUE(form.pic_Ani->picture());
  // The background picture is as large as the window, 257 by 249 pixels.
  EXPECT_EQ(form.pic_Ani->picture()->pixmap().size(), QSize(257, 249));
  EXPECT_EQ(form.pic_Ani->backColor(), QColor(0x80, 0x80, 0x80));
  EXPECT_EQ(form.palette().color(QPalette::Window), QColor(0x80, 0x80, 0x80));
  EXPECT_EQ(form.line(Line::app), u"- Starte -");
  EXPECT_EQ(form.line(Line::action), u"Gewünschtes Programm wird gesucht");
  EXPECT_EQ(form.line(Line::file), u"Bitte warten!");
}

TEST_F(AppStarterGui, ApplicationLineOfEachVariant) {
  for (const auto& [variant, label] :
       {std::pair{StarterVariant::standard, "- Starte -"}, std::pair{StarterVariant::alt, "Vix Darvel"}}) {
    frm_AppStarter form(StarterTraits{variant}, end_);
    // No showWindow: reading the line alone loads the window.
    EXPECT_EQ(toUtf8(form.line(Line::app)), label);
  }
}

TEST_F(AppStarterGui, NoticeLineFollowsTheCustomerMark) {
  for (const bool nixtal : {false, true}) {
    // Set before the form is made, so the notice shown on showing follows the mark.
    gNixtal = nixtal;
    frm_AppStarter form(StarterTraits{}, end_);
    form.showWindow();
    EXPECT_EQ(toText(form.lab_Status->text()),
              nixtal ? frm_AppStarter::customerNotice() : frm_AppStarter::defaultNotice())
        << nixtal;
    EXPECT_LE(form.lab_Status->textSize(form.lab_Status->width()).width(), form.lab_Status->width())
        << nixtal;
  }
  // The notices must differ, or the loop above could not tell the two cases apart.
  EXPECT_NE(frm_AppStarter::customerNotice(), frm_AppStarter::defaultNotice());
}

TEST_F(AppStarterGui, LoadingShowsACentredLayeredWindowWithoutCaption) {
  frm_AppStarter form(StarterTraits{}, end_);
  EXPECT_FALSE(form.isVisible());
  form.showWindow();
  EXPECT_TRUE(form.isVisible());
  EXPECT_FALSE(form.isModal());
  EXPECT_EQ(form.size(), QSize(257, 249));
  EXPECT_TRUE(form.windowTitle().isEmpty());
  EXPECT_TRUE(form.windowFlags().testFlag(Qt::FramelessWindowHint));
  // Opacity 225 of 255, about 0.882.
  EXPECT_NEAR(form.windowOpacity(), 225 / 255.0, 0.001);
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  // The centre may be off by one pixel, since halving an odd difference rounds.
  EXPECT_LE(std::abs(form.frameGeometry().center().x() - area.center().x()), 1);
  EXPECT_LE(std::abs(form.frameGeometry().center().y() - area.center().y()), 1);
  // A second showWindow changes nothing.
  form.setLine(Line::action, u"Prüfe Installation");
  // The line set before stays, so the second showWindow did not build the window again.
  form.showWindow();
  EXPECT_EQ(form.line(Line::action), u"Prüfe Installation");
}

TEST_F(AppStarterGui, EveryLineLoadsTheWindowOnFirstReference) {
  const std::vector<std::function<void(frm_AppStarter&)>> references = {
      [](frm_AppStarter& f) { f.line(Line::app); },
      [](frm_AppStarter& f) { f.line(Line::file); },
      [](frm_AppStarter& f) { f.setLine(Line::action, u"Lade"); },
  };
  for (size_t i = 0; i < references.size(); ++i) {
    frm_AppStarter form(StarterTraits{}, end_);
    // Each kind of first reference, reading or setting a line, must load and show the window.
    references[i](form);
    EXPECT_TRUE(form.isLoaded()) << i;
    EXPECT_TRUE(form.isVisible()) << i;
  }
  frm_AppStarter form(StarterTraits{}, end_);
  for (const Line line : {Line::app, Line::action, Line::file}) {
    // int(line) gives the line's digit: Line::app gives "Text 0", as the last check confirms.
    form.setLine(line, u"Text " + Text(1, char16_t(u'0' + int(line))));
    EXPECT_EQ(form.line(line), u"Text " + Text(1, char16_t(u'0' + int(line))));
  }
  form.setLine(Line::file, u"");
  // An empty text is kept as empty, and the other lines are untouched.
  EXPECT_EQ(form.line(Line::file), u"");
  EXPECT_EQ(form.line(Line::app), u"Text 0");
}

TEST_F(AppStarterGui, WithoutTheAnimationTheBackgroundPictureStays) {
  frm_AppStarter form(StarterTraits{}, end_);
  form.showWindow();
  // Without an animation file the picture box shows the background picture once events have run.
  pumpEvents();
  const QImage picture = form.pic_Ani->picture()->pixmap().toImage();
  for (const QPoint at : {kProbe, QPoint(0, 0), QPoint(128, 240), QPoint(20, 60)}) {
    EXPECT_EQ(form.pic_Ani->image().pixel(at), picture.pixel(at)) << at.x() << "," << at.y();
  }
  EXPECT_EQ(form.pic_Ani->size(), QSize(257, 249));
  // No change within half a second: nothing animates.
  EXPECT_FALSE(changesFrom(form, shown(form)));
  form.setLine(Line::app, u"Notizen");
  EXPECT_EQ(form.line(Line::app), u"Notizen");
}

TEST_F(AppStarterGui, AnimationAdvancesWhileEventsRunAndRepeats) {
  writeAnimation();
  frm_AppStarter form(StarterTraits{}, end_);
  form.showWindow();
  EXPECT_EQ(shown(form), kRed);
  // Blue and then red again shows the animation moves on and starts over after its last frame.
  ASSERT_TRUE(waitFor(kFrameWait, [&] { return shown(form) == kBlue; }));
  ASSERT_TRUE(waitFor(kFrameWait, [&] { return shown(form) == kRed; }));
  // The labels stay over the animation.
  EXPECT_EQ(form.lab_App->parentWidget(), form.pic_Ani);
  EXPECT_TRUE(form.lab_App->isVisible());
  EXPECT_EQ(form.pic_Ani->size(), QSize(257, 249));
}

TEST_F(AppStarterGui, CloseButtonStopsTheAnimationAndEndsTheProcess) {
  writeAnimation();
  frm_AppStarter form(StarterTraits{}, end_);
  form.showWindow();
  ASSERT_TRUE(waitFor(kFrameWait, [&] { return shown(form) == kBlue; }));
  // (10, 10) lies within the 20 by 20 button.
  QTest::mouseClick(form.but_Close, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_EQ(ended_, 1);
  // Stopped on the first frame.
  EXPECT_EQ(shown(form), kRed);
  EXPECT_FALSE(changesFrom(form, kRed));
  // A click beside the button ends nothing.
  QTest::mouseClick(form.pic_Ani, Qt::LeftButton, {}, QPoint(100, 100));
  EXPECT_EQ(ended_, 1);
}

TEST_F(AppStarterGui, CloseButtonWithoutAnimationEndsTheProcess) {
  frm_AppStarter form(StarterTraits{}, end_);
  form.showWindow();
  QTest::mouseClick(form.but_Close, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_EQ(ended_, 1);
}

TEST_F(AppStarterGui, UnloadingStopsTheAnimation) {
  writeAnimation();
  frm_AppStarter form(StarterTraits{}, end_);
  form.showWindow();
  ASSERT_TRUE(waitFor(kFrameWait, [&] { return shown(form) == kBlue; }));
  // Unloading hides the window, resets the animation to its first frame and does not call the end.
  form.unload();
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(shown(form), kRed);
  EXPECT_FALSE(changesFrom(form, kRed));
  EXPECT_EQ(ended_, 0);
}

TEST_F(AppStarterGui, StarterWindowsHandOutOneSplashWindow) {
  ProgramWindows windows;
  StarterSplash& first = windows.splashWindow(StarterTraits{StarterVariant::alt});
  // The second call's traits are not used: the first window with its variant's line is handed out
  // again.
  StarterSplash& again = windows.splashWindow(StarterTraits{});
  EXPECT_EQ(&first, &again);
  EXPECT_EQ(first.line(Line::app), u"Vix Darvel");
  // Asking for the splash window shows it.
  EXPECT_TRUE(windows.splashForm().isVisible());
}

// The real process end, in a child process of its own: through the starter windows' end,
// and through the window's own default.
TEST_F(AppStarterGui, CloseButtonEndsTheProcess) {
  // Threadsafe style reruns the binary in the child up to the death statement instead of forking
  // this process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // std::exit(3) after the click would give code 3, so code 0 shows the click ended the process,
  // after the starter windows' end wrote its line.
  EXPECT_EXIT(
      {
        ProgramWindows windows([] { std::fputs("the starter windows end\n", stderr); });
        frm_AppStarter& form = windows.splashForm();
        form.showWindow();
        QTest::mouseClick(form.but_Close, Qt::LeftButton, {}, QPoint(10, 10));
        std::exit(3);
      },
      ::testing::ExitedWithCode(0), "the starter windows end");
  // A window made without an end uses its own default, which also ends with code 0.
  EXPECT_EXIT(
      {
        frm_AppStarter form(StarterTraits{});
        form.showWindow();
        QTest::mouseClick(form.but_Close, Qt::LeftButton, {}, QPoint(10, 10));
        std::exit(3);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
