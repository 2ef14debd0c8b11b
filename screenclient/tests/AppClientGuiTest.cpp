// LumScreenClient's window offscreen: the address from the command line or the prompt, the
// caption, size and place, and the send with a screen, an upload and notices of the test's
// own.
#include <gtest/gtest.h>

#include <QApplication>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/forms/Application.h"
#include "platform/forms/Button.h"
#include "platform/forms/PictureBox.h"
#include "platform/forms/QtText.h"
#include "platform/forms/ScriptedDialogHost.h"
#include "screenclient/frm_AppClient.h"
#include "suite/core/CoreApp.h"
#include "testing/ServerShotSupport.h"

namespace vix::screenclient {
namespace {

using vix::testing::FakeScreen;

// The fake screen's colour, looked for where no marker should be drawn.
const QRgb kScreenColour = qRgb(0, 160, 0);

class AppClientGui : public ::testing::Test {
 protected:
  void SetUp() override {
    forms::startOffscreen();
    // While the scope lives, prompts and messages are answered by host_'s scripts and recorded in
    // its log.
    scope_ = std::make_unique<forms::DialogHostScope>(host_);
    screen_.colour = kScreenColour;
  }
  void TearDown() override {
    // The form goes before the dialog host scope.
    form_.reset();
    scope_.reset();
  }

  // Two monitors side by side; the window lies on the first unless moved.
  frm_AppClient& make(const Text& pCommandLine) {
    AppClientContext context;
    // The fake reads screen_ at send time and records captures and lastRect there, so tests may
    // change screen_ after make.
    context.screen = std::make_shared<FakeScreen>(screen_);
    context.monitors = [] {
      return CoreMonitors({std::make_shared<CoreMonitor>(u"ONE", 0, 0, 640, 480, true),
                           std::make_shared<CoreMonitor>(u"TWO", 640, 0, 320, 240, false)});
    };
    // Records each URL and JPEG, runs duringUpload_ mid-send when set, and answers answer_.
    context.upload = [this](const Text& pURL, const std::string& pJpeg) {
      urls_.push_back(pURL);
      jpegs_.push_back(pJpeg);
      if (duringUpload_) duringUpload_();
      return answer_;
    };
    context.notice = [this] { ++notices_; };
    context.message = [this](const Text& pText) { messages_.push_back(pText); };
    context.topmost = [this](QWidget*, bool pOn) { topmost_ = pOn; };
    context.end = [this] { ++ends_; };
    // toolbarBottom_ starts empty, so the window stands at top 0 unless a test sets it.
    context.toolbarBottom = [this] { return toolbarBottom_; };
    form_ = std::make_unique<frm_AppClient>(pCommandLine, std::move(context));
    return *form_;
  }

  forms::ScriptedDialogHost host_;
  std::unique_ptr<forms::DialogHostScope> scope_;
  FakeScreen::State screen_;
  std::unique_ptr<frm_AppClient> form_;
  std::vector<Text> urls_;
  std::vector<std::string> jpegs_;
  std::string answer_ = "OK";
  std::function<void()> duringUpload_;
  std::optional<int> toolbarBottom_;
  int notices_ = 0;
  std::vector<Text> messages_;
  bool topmost_ = false;
  int ends_ = 0;
};

TEST_F(AppClientGui, TheAddressIsCleanedToItsHostPart) {
  struct Case {
    const char16_t* commandLine;
    const char16_t* address;
  };
  // Blanks, quotes, dashes and semicolons are dropped, letters upper-cased, scheme and path cut
  // off, a port up to 65535 kept.
  for (const Case& c :
       {Case{u"http://10.0.0.5/send", u"10.0.0.5"}, Case{u"myserver:8080", u"MYSERVER:8080"},
        Case{u"  192.168.1.10  ", u"192.168.1.10"}, Case{u"10.0 .0.5;x", u"10.0.0.5X"},
        Case{u"https://Pc-Halle:65535/a/b?c", u"PCHALLE:65535"}, Case{u"\"srv one\"", u"SRVONE"}}) {
    SCOPED_TRACE(toQString(c.commandLine).toStdString());
    // Each case builds a new form in place of the last.
    frm_AppClient& form = make(c.commandLine);
    ASSERT_TRUE(form.start());
    EXPECT_EQ(form.SERVERIP, c.address);
    EXPECT_EQ(form.SCREENSHOTURL, u"http://" + Text(c.address) + u"/send");
    EXPECT_EQ(toText(form.windowTitle()), u"Lum ScreenClient [" + Text(c.address) + u"]");
    EXPECT_TRUE(host_.log().empty());  // no prompt with an address given
  }
}

TEST_F(AppClientGui, WithoutAnAddressThePromptAsks) {
  // The typed URL goes through the same cleaning, leaving host and port.
  host_.add(QStringLiteral("frm_UIInput type txt_Input http://10.1.2.3:9000/send; click but_OK"));
  frm_AppClient& form = make(u"   ");
  ASSERT_TRUE(form.start());
  ASSERT_EQ(host_.log().size(), 1u);
  EXPECT_EQ(host_.log()[0].form, QStringLiteral("frm_UIInput"));
  EXPECT_TRUE(host_.log()[0].labels.contains(QStringLiteral("Geben Sie die Adresse des Servers ein:")));
  EXPECT_EQ(form.SERVERIP, u"10.1.2.3:9000");
  EXPECT_TRUE(form.isVisible());
}

TEST_F(AppClientGui, NoAddressTypedEndsBeforeTheWindowShows) {
  // Both Cancel and OK with an empty field give no address.
  for (const char* answer : {"frm_UIInput click but_Cancel", "frm_UIInput type txt_Input ; click but_OK"}) {
    SCOPED_TRACE(answer);
    host_.add(QString::fromLatin1(answer));
    frm_AppClient& form = make({});
    EXPECT_FALSE(form.start());
    EXPECT_FALSE(form.isVisible());
    EXPECT_FALSE(topmost_);
  }
}

TEST_F(AppClientGui, AFixedToolWindowOnTopAtTheTopCentre) {
  frm_AppClient& form = make(u"10.0.0.5");
  ASSERT_TRUE(form.start());
  EXPECT_TRUE(form.isVisible());
  EXPECT_TRUE(topmost_);
  EXPECT_EQ(form.size(), QSize(263, 27));  // 3945 x 405 twips
  EXPECT_EQ(form.minimumSize(), form.maximumSize());
  EXPECT_TRUE(form.windowFlags().testFlag(Qt::Tool));
  EXPECT_FALSE(form.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
  EXPECT_FALSE(form.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
  // Centred on monitor ONE's 640 pixels including the frame, at top 0 with no toolbar.
  EXPECT_EQ(form.pos(), QPoint((640 - 263 - form.nonClientWidth()) / 2, 0));
  EXPECT_EQ(form.but_Shot->text(), QStringLiteral("Bildschirm senden"));
  // The button's 60, 60, 1815, 255 twips divided by 15.
  EXPECT_EQ(form.but_Shot->geometry(), QRect(4, 4, 121, 17));
  // The capture surface lies beyond the right edge.
  EXPECT_EQ(form.pic_Screenshot->x(), form.width() + 100);
}

TEST_F(AppClientGui, StandsBelowTheServersToolbarWhenOneIsAtTheTop) {
  toolbarBottom_ = 55;
  frm_AppClient& form = make(u"10.0.0.5");
  ASSERT_TRUE(form.start());
  // Toolbar bottom 55 plus the two pixel gap gives 57.
  EXPECT_EQ(form.pos(), QPoint((640 - 263 - form.nonClientWidth()) / 2, 57));
}

TEST_F(AppClientGui, ASendCapturesTheWindowsMonitorWithTheMarker) {
  frm_AppClient& form = make(u"10.0.0.5");
  ASSERT_TRUE(form.start());
  screen_.mouseX = 100;
  screen_.mouseY = 80;
  form.but_Shot->click();
  ASSERT_EQ(jpegs_.size(), 1u);
  EXPECT_EQ(urls_[0], u"http://10.0.0.5/send");
  EXPECT_EQ(screen_.lastRect, QRect(0, 0, 640, 480));
  EXPECT_TRUE(testing::isJfif(jpegs_[0]));
  EXPECT_EQ(jpegs_[0], form.lastJpeg());
  const testing::Decoded picture = testing::decodeJpeg(jpegs_[0]);
  ASSERT_EQ(picture.width, 640);
  ASSERT_EQ(picture.height, 480);
  // Red 20 pixels right and 25 left of the mouse at (100, 80) shows the ring and its stroke; the
  // mouse point keeps the screen colour.
  EXPECT_TRUE(testing::nearColour(picture.at(120, 80), qRgb(255, 0, 0), 60));  // the ring
  EXPECT_TRUE(testing::nearColour(picture.at(75, 80), qRgb(255, 0, 0), 60));   // the left stroke
  EXPECT_TRUE(testing::nearColour(picture.at(100, 80), kScreenColour));        // the centre is free
  EXPECT_EQ(notices_, 1);
  EXPECT_TRUE(messages_.empty());
  EXPECT_FALSE(form.busy());
}

TEST_F(AppClientGui, OnTheSecondMonitorAMouseOnTheFirstLeavesNoMarker) {
  frm_AppClient& form = make(u"10.0.0.5");
  ASSERT_TRUE(form.start());
  // At x 700 the nearest monitor is TWO (640, 0, 320 x 240); the mouse at (100, 80) lies on ONE,
  // so every sampled pixel keeps the screen colour.
  form.move(700, 20);
  screen_.mouseX = 100;
  screen_.mouseY = 80;
  form.SCREENSHOT();
  ASSERT_EQ(jpegs_.size(), 1u);
  EXPECT_EQ(screen_.lastRect, QRect(640, 0, 320, 240));
  testing::Decoded picture = testing::decodeJpeg(jpegs_[0]);
  ASSERT_EQ(picture.width, 320);
  for (int y = 0; y < picture.height; y += 4)
    for (int x = 0; x < picture.width; x += 4)
      ASSERT_TRUE(testing::nearColour(picture.at(x, y), kScreenColour)) << x << "," << y;

  // The mouse on the right edge of the second monitor: the marker, cut off by the edge.
  screen_.mouseX = 960;
  screen_.mouseY = 120;
  form.SCREENSHOT();
  ASSERT_EQ(jpegs_.size(), 2u);
  picture = testing::decodeJpeg(jpegs_[1]);
  EXPECT_TRUE(testing::nearColour(picture.at(299, 120), qRgb(255, 0, 0), 60));
}

TEST_F(AppClientGui, OnlyTheExactAnswerOKCounts) {
  struct Case {
    std::string answer;
    bool ok;
  };
  // Lower case, a trailing CR LF, an error text, an empty body and an HTML page all count as
  // failure.
  for (const Case& c : {Case{"OK", true}, Case{"ok", false}, Case{"OK\r\n", false}, Case{"ERR:", false},
                        Case{"", false}, Case{"<html>404</html>", false}}) {
    SCOPED_TRACE(c.answer);
    notices_ = 0;
    messages_.clear();
    answer_ = c.answer;
    frm_AppClient& form = make(u"10.0.0.5");
    ASSERT_TRUE(form.start());
    form.SCREENSHOT();
    EXPECT_EQ(notices_, c.ok ? 1 : 0);
    ASSERT_EQ(messages_.size(), c.ok ? 0u : 1u);
    if (!c.ok) {
      EXPECT_EQ(messages_[0], u"Bildschirm konnte nicht gesendet werden!");
    }
  }
}

TEST_F(AppClientGui, TheMessageIsVixUIsWithAnEmptyTitle) {
  host_.add(QStringLiteral("frm_UIMessage click but_OK"));
  AppClientContext context;
  context.screen = std::make_shared<FakeScreen>(screen_);
  // No message hook here, so VixUI's own message form shows and host_ logs it.
  context.upload = [](const Text&, const std::string&) { return std::string("ok"); };
  context.topmost = [](QWidget*, bool) {};
  context.end = [] {};
  form_ = std::make_unique<frm_AppClient>(u"10.0.0.5", std::move(context));
  ASSERT_TRUE(form_->start());
  form_->SCREENSHOT();
  ASSERT_EQ(host_.log().size(), 1u);
  EXPECT_EQ(host_.log()[0].form, QStringLiteral("frm_UIMessage"));
  EXPECT_TRUE(host_.log()[0].caption.isEmpty());
  EXPECT_TRUE(host_.log()[0].labels.contains(QStringLiteral("Bildschirm konnte nicht gesendet werden!")));
}

TEST_F(AppClientGui, APressDuringASendDoesNothing) {
  frm_AppClient& form = make(u"10.0.0.5");
  ASSERT_TRUE(form.start());
  int pressesDuring = 0;
  // The nested click and call return at once while busy, so only one capture and upload happen;
  // afterwards busy is clear and the next click sends again.
  duringUpload_ = [&] {
    EXPECT_TRUE(form.busy());
    ++pressesDuring;
    form.but_Shot->click();
    form.SCREENSHOT();
  };
  form.but_Shot->click();
  EXPECT_EQ(pressesDuring, 1);
  EXPECT_EQ(jpegs_.size(), 1u);
  EXPECT_EQ(screen_.captures, 1);
  EXPECT_FALSE(form.busy());
  duringUpload_ = nullptr;
  form.but_Shot->click();
  EXPECT_EQ(jpegs_.size(), 2u);
}

TEST_F(AppClientGui, WithoutADesktopOrACopyNothingIsSent) {
  frm_AppClient& form = make(u"10.0.0.5");
  ASSERT_TRUE(form.start());
  // Desktop 0 stops before capturing; a failing capture is tried once, and neither case sends or
  // shows a message.
  screen_.desktop = 0;
  form.SCREENSHOT();
  EXPECT_EQ(screen_.captures, 0);
  screen_.desktop = 1;
  screen_.captureWorks = false;
  form.SCREENSHOT();
  EXPECT_EQ(screen_.captures, 1);
  EXPECT_TRUE(jpegs_.empty());
  EXPECT_TRUE(messages_.empty());
  EXPECT_FALSE(form.busy());
}

TEST_F(AppClientGui, ClosingShutsTheCoreDownAndEnds) {
  frm_AppClient& form = make(u"10.0.0.5");
  ASSERT_TRUE(form.start());
  // unload runs onUnload: the core shuts down and the end hook runs exactly once.
  form.unload();
  EXPECT_FALSE(form.isVisible());
  EXPECT_TRUE(core().app().shutdownDone());
  EXPECT_EQ(ends_, 1);
}

}  // namespace
}  // namespace vix::screenclient
