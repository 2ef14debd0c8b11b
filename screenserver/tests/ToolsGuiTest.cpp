// The toolbox: the numbered pictures of the day folder (numbering over existing files, gaps,
// the process-wide counter, failures), and the capture of the toolbar's monitor through a
// screen of the test's own (the toolbar hidden during the copy, the marker, no desktop).
#include <gtest/gtest.h>

#include <QWidget>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/forms/Application.h"
#include "platform/forms/ScriptedDialogHost.h"
#include "platform/winpath/WinPath.h"
#include "screenserver/app/cTools.h"
#include "testing/ServerShotSupport.h"
#include "testing/TestFiles.h"

using namespace vix;

using namespace vix::screenserver;
using namespace vix::testing;

namespace {

namespace fs = std::filesystem;

// The fixed time that every ToolsSaveGui save reads through tools_.clock, so each file name ends
// in 10-00-00 unless a test changes now_.
const QDateTime kMorning(QDate(2026, 12, 15), QTime(10, 0, 0));
// The name of the day folder below baseFolder that kMorning leads to; day() builds its paths
// inside it.
const char* const kDay = "Lum Arbeitssitzung 15.12.2026";

// cTools writes into a scratch folder, reads the time from now_ and counts its notices, while its
// dialogs go to a scripted host that logs them.
class ToolsSaveGui : public ::testing::Test {
 protected:
  void SetUp() override {
    forms::startOffscreen();
    // The Windows form of the scratch path with a trailing backslash, because dayFolder appends
    // the folder name straight to baseFolder, as the first test's cases show.
    tools_.baseFolder = winpath::toWindows(folder_.path()) + u"\\";
    // Capturing this lets a test move now_ between saves, as the midnight test does.
    tools_.clock = [this] { return now_; };
    tools_.notice = [this] { ++notices_; };
  }

  // An empty pName gives the day folder itself; any other name gives a file inside it.
  std::string day(const std::string& pName = "") const { return folder_.at(std::string(kDay) + "/" + pName); }
  // Creates the day folder if needed and writes a file holding "old", so a test can later prove
  // that saving left the file untouched.
  void put(const std::string& pName) {
    fs::create_directories(day());
    std::ofstream(day(pName)) << "old";
  }
  // Returns an empty list when the day folder does not exist yet. The sort is by string, so "Bild
  // 10000" comes before "Bild 9999".
  std::vector<std::string> names() const {
    std::vector<std::string> found;
    if (!fs::exists(day())) return found;
    for (const auto& entry : fs::directory_iterator(day())) found.push_back(entry.path().filename().string());
    std::sort(found.begin(), found.end());
    return found;
  }
  // Passes no target, so cTools picks the numbered name in the day folder.
  bool save() { return tools_.SAVE(picture_); }
  // Turns each logged dialog into "form: label | label" so the shown text can be compared as a
  // whole.
  QStringList messages() const {
    QStringList shown;
    for (const auto& entry : host_.log()) shown << entry.form + ": " + entry.labels.join(" | ");
    return shown;
  }

  ScratchFolder folder_{"vix-tools"};
  forms::ScriptedDialogHost host_;
  // Declared after host_, so host_ is built before this scope and outlives it.
  forms::DialogHostScope scope_{host_};
  cTools tools_;
  QDateTime now_ = kMorning;
  // A successful save adds one, and a failed save adds none, as the tests below check.
  int notices_ = 0;
  // A 64x48 picture in a single green, so one decoded pixel can be checked against it despite JPEG
  // loss.
  QImage picture_ = [] {
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(qRgb(0, 160, 0));
    return image;
  }();
};

TEST_F(ToolsSaveGui, NamesOfTheDayFolderAndTheFiles) {
  struct Case {
    QDate date;
    int number;
    QTime time;
    const char16_t* folder;
    const char16_t* file;
  };
  // The number is padded to four digits but never cut, so 12345 stays whole, and the time is
  // written with dashes.
  const Case cases[] = {
      {QDate(2026, 3, 5), 7, QTime(14, 5, 9), u"Lum Arbeitssitzung 05.03.2026\\", u"Bild 0007 14-05-09.jpg"},
      {QDate(2026, 12, 31), 1, QTime(0, 0, 0), u"Lum Arbeitssitzung 31.12.2026\\", u"Bild 0001 00-00-00.jpg"},
      {QDate(2027, 1, 1), 12345, QTime(23, 59, 59), u"Lum Arbeitssitzung 01.01.2027\\",
       u"Bild 12345 23-59-59.jpg"},
  };
  for (const Case& c : cases) {
    // The folder name depends only on the date, never on the time of day.
    EXPECT_EQ(tools_.dayFolder(c.date), tools_.baseFolder + c.folder);
    EXPECT_EQ(cTools::fileName(c.number, c.time), c.file);
  }
}

TEST_F(ToolsSaveGui, FirstSaveIsNumberOneAndAJpegOfThePicture) {
  ASSERT_TRUE(save());
  EXPECT_EQ(names(), std::vector<std::string>{"Bild 0001 10-00-00.jpg"});
  // lastFile gives the Windows form of the path just written.
  EXPECT_EQ(tools_.lastFile(), winpath::toWindows(day("Bild 0001 10-00-00.jpg")));
  const std::string bytes = readFile(day("Bild 0001 10-00-00.jpg"));
  ASSERT_TRUE(isJfif(bytes));
  const Decoded decoded = decodeJpeg(bytes);
  EXPECT_EQ(decoded.width, 64);
  EXPECT_EQ(decoded.height, 48);
  // The check uses nearColour, not equality, because JPEG compression shifts colours slightly.
  EXPECT_TRUE(nearColour(decoded.at(30, 20), qRgb(0, 160, 0)));
  EXPECT_EQ(notices_, 1);
  // A successful save shows no dialog.
  EXPECT_TRUE(host_.log().empty());
}

TEST_F(ToolsSaveGui, NumberSearchOverExistingFiles) {
  struct Case {
    std::vector<std::string> existing;
    std::vector<int> numbers;  // of the next saves
  };
  const std::vector<Case> cases = {
      {{"Bild 0001 08-00-00.jpg", "Bild 0002 08-00-01.jpg", "Bild 0003 08-10-00.jpg"}, {4, 5}},
      {{"Bild 0001 08-00-00.jpg", "Bild 0003 08-10-00.jpg"}, {2, 4}},
      // Only ".jpg" files count; the letter case of the extension does not.
      {{"Bild 0001 x.png", "Bild 0002 x.JPG"}, {1, 3}},
  };
  for (const Case& c : cases) {
    // Each case starts from an empty day folder and a new cTools, so no counter carries over from
    // the case before.
    fs::remove_all(day());
    cTools tools;
    tools.baseFolder = tools_.baseFolder;
    tools.clock = [this] { return now_; };
    tools.notice = [] {};
    for (const std::string& name : c.existing) put(name);
    // For the gap case the existing files are 1 and 3, so the first save takes the free 2 and the
    // second skips 3 and takes 4. counter() reports the number last used.
    for (int want : c.numbers) {
      ASSERT_TRUE(tools.SAVE(picture_));
      EXPECT_EQ(tools.counter(), want);
      // Every save reads the same clock, so only the number differs between the expected names.
      EXPECT_TRUE(fs::exists(day(toUtf8(cTools::fileName(want, QTime(10, 0, 0)))))) << want;
    }
    // Files that already exist are never overwritten, whatever number the search lands on.
    for (const std::string& name : c.existing) EXPECT_EQ(readFile(day(name)), "old") << name;
  }
}

// Saves 1 and 2 are made and 1 is deleted, yet the third save takes 3. The counter only moves up,
// unlike the gap case, where this instance had never used 2.
TEST_F(ToolsSaveGui, ADeletedFileDoesNotFreeItsNumber) {
  ASSERT_TRUE(save());
  ASSERT_TRUE(save());
  fs::remove(day("Bild 0001 10-00-00.jpg"));
  ASSERT_TRUE(save());
  EXPECT_EQ(names(), (std::vector<std::string>{"Bild 0002 10-00-00.jpg", "Bild 0003 10-00-00.jpg"}));
}

// Both saves fall in the same second, so only the number keeps the names apart, and each file
// holds its own picture.
TEST_F(ToolsSaveGui, TwoSavesInOneSecondKeepBothFiles) {
  ASSERT_TRUE(save());
  picture_.fill(qRgb(200, 0, 0));
  ASSERT_TRUE(save());
  EXPECT_EQ(names(), (std::vector<std::string>{"Bild 0001 10-00-00.jpg", "Bild 0002 10-00-00.jpg"}));
  EXPECT_TRUE(nearColour(decodeJpeg(readFile(day("Bild 0001 10-00-00.jpg"))).at(5, 5), qRgb(0, 160, 0)));
  EXPECT_TRUE(nearColour(decodeJpeg(readFile(day("Bild 0002 10-00-00.jpg"))).at(5, 5), qRgb(200, 0, 0)));
  EXPECT_EQ(notices_, 2);
}

// Setting the counter to 9998 makes the next saves take 9999 and 10000; past four digits the name
// simply grows wider.
TEST_F(ToolsSaveGui, FiveDigitsAfterNumber9999) {
  tools_.counter(9998);
  ASSERT_TRUE(save());
  ASSERT_TRUE(save());
  // The expected list is in string order, which puts 10000 first.
  EXPECT_EQ(names(), (std::vector<std::string>{"Bild 10000 10-00-00.jpg", "Bild 9999 10-00-00.jpg"}));
}

TEST_F(ToolsSaveGui, TheCounterRunsOnAfterMidnight) {
  now_ = QDateTime(QDate(2026, 12, 15), QTime(23, 59, 58));
  ASSERT_TRUE(save());
  // This save lands in the next day's folder but still takes number 2, so the counter does not
  // restart when the date changes.
  now_ = QDateTime(QDate(2026, 12, 16), QTime(0, 0, 3));
  ASSERT_TRUE(save());
  EXPECT_TRUE(fs::exists(day("Bild 0001 23-59-58.jpg")));
  // The path comes from folder_.at because day() only knows the first day's folder.
  EXPECT_TRUE(fs::exists(folder_.at("Lum Arbeitssitzung 16.12.2026/Bild 0002 00-00-03.jpg")));
}

TEST_F(ToolsSaveGui, AFailedSaveShowsTheMessageAndNoNotice) {
  // The base is a file: neither the day folder nor a picture can be made below it.
  std::ofstream(folder_.at("plain")) << "x";
  // A regular file used as the base makes creating the day folder and writing the picture fail.
  tools_.baseFolder = winpath::toWindows(folder_.at("plain")) + u"\\";
  // The host answers the expected message dialog with OK.
  host_.add("frm_UIMessage click but_OK");
  EXPECT_FALSE(save());
  EXPECT_EQ(notices_, 0);
  EXPECT_EQ(messages(), QStringList{"frm_UIMessage: Bildschirm konnte nicht gespeichert werden!"});
  ASSERT_EQ(host_.log().size(), 1u);
  // The message is shown with an empty caption.
  EXPECT_EQ(host_.log()[0].caption, QString());
  // The file named as the base keeps its content.
  EXPECT_EQ(readFile(folder_.at("plain")), "x");
}

TEST_F(ToolsSaveGui, AGivenFileIsWrittenButNeverReplaced) {
  const Text target = winpath::toWindows(folder_.at("given.jpg"));
  // With an explicit target the picture goes to that exact path, outside the day folder, and still
  // raises one notice.
  ASSERT_TRUE(tools_.SAVE(picture_, target));
  EXPECT_TRUE(isJfif(readFile(folder_.at("given.jpg"))));
  EXPECT_EQ(notices_, 1);

  std::ofstream(folder_.at("kept.jpg")) << "precious";
  host_.add("frm_UIMessage click but_OK");
  // An existing file at the target makes the save fail with a message, and neither its content nor
  // the notice count changes.
  EXPECT_FALSE(tools_.SAVE(picture_, winpath::toWindows(folder_.at("kept.jpg"))));
  EXPECT_EQ(readFile(folder_.at("kept.jpg")), "precious");
  EXPECT_EQ(notices_, 1);
  EXPECT_EQ(host_.log().size(), 1u);
}

TEST_F(ToolsSaveGui, NoPictureIsAFailureAndLeavesNoFile) {
  host_.add("frm_UIMessage click but_OK");
  // An empty QImage fails in the same way a write error does.
  EXPECT_FALSE(tools_.SAVE(QImage()));
  EXPECT_EQ(notices_, 0);
  EXPECT_EQ(host_.log().size(), 1u);
  // The day folder may exist; it holds nothing, not even a temporary file.
  EXPECT_TRUE(names().empty());
}

TEST_F(ToolsSaveGui, NoTemporaryFileIsLeftBehind) {
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(save());
  // Every file starts with "Bild ", so no temporary file under another name is left.
  for (const std::string& name : names()) EXPECT_EQ(name.rfind("Bild ", 0), 0u) << name;
  EXPECT_EQ(names().size(), 3u);
}

// The capture through a screen of the test's own and monitors of its own.
class ToolsShotGui : public ::testing::Test {
 protected:
  // Two monitors side by side: LEFT covers x 0 to 799 and RIGHT starts at x 800. The toolbar at x
  // 100 lies on LEFT.
  void SetUp() override {
    forms::startOffscreen();
    // FakeScreen shares state_ with the test. Through it the test sets the mouse, desktop and
    // failure flags and reads back the captured rectangle. cTools owns the screen.
    auto screen = std::make_unique<FakeScreen>(state_);
    tools_ = std::make_unique<cTools>(std::move(screen));
    tools_->monitors = [] {
      return CoreMonitors({std::make_shared<CoreMonitor>(u"LEFT", 0, 0, 800, 600, true),
                           std::make_shared<CoreMonitor>(u"RIGHT", 800, 0, 640, 480, false)});
    };
    toolbarWindow_ = std::make_unique<QWidget>();
    toolbarWindow_->setGeometry(100, 0, 305, 55);
    toolbarWindow_->show();
    tools_->toolbarWindow = toolbarWindow_.get();
    // FakeScreen calls this during the copy to record whether the toolbar was visible at that
    // moment.
    state_.duringCapture = [this] { visibleDuringCapture_ = toolbarWindow_->isVisible(); };
  }

  FakeScreen::State state_;
  std::unique_ptr<cTools> tools_;
  std::unique_ptr<QWidget> toolbarWindow_;
  // Starts true, so the hidden-toolbar check fails if the callback never runs.
  bool visibleDuringCapture_ = true;
};

TEST_F(ToolsShotGui, TheToolbarsMonitorIsCapturedWithTheToolbarHidden) {
  const std::optional<QImage> shot = tools_->SCREENSHOT(false);
  ASSERT_TRUE(shot);
  // The captured rectangle is the whole monitor holding the toolbar, in desktop coordinates.
  EXPECT_EQ(state_.lastRect, QRect(0, 0, 800, 600));
  EXPECT_EQ(shot->size(), QSize(800, 600));
  EXPECT_FALSE(visibleDuringCapture_);
  // The toolbar is shown again once the copy is done.
  EXPECT_TRUE(toolbarWindow_->isVisible());

  // Dragged to the second monitor: that one is captured.
  toolbarWindow_->move(900, 100);
  const std::optional<QImage> right = tools_->SCREENSHOT(false);
  ASSERT_TRUE(right);
  // The rectangle keeps the x offset of 800, while the picture has only the monitor's own size.
  EXPECT_EQ(state_.lastRect, QRect(800, 0, 640, 480));
  EXPECT_EQ(right->size(), QSize(640, 480));
}

TEST_F(ToolsShotGui, TheMarkerOnlyWhenAskedAndOnTheMonitor) {
  struct Case {
    bool ask;
    QPoint mouse;
    bool marked;
  };
  // x 800 is one past LEFT's last column, yet it still gets a marker; x 1000 lies on RIGHT, which
  // is not captured.
  const Case cases[] = {
      {true, QPoint(400, 300), true},
      {false, QPoint(400, 300), false},
      {true, QPoint(1000, 300), false},  // on the other monitor
      {true, QPoint(800, 300), true},    // the right edge counts as on the monitor
  };
  for (const Case& c : cases) {
    state_.mouseX = c.mouse.x();
    state_.mouseY = c.mouse.y();
    const std::optional<QImage> shot = tools_->SCREENSHOT(c.ask);
    ASSERT_TRUE(shot);
    // The ring is tested 20 pixels left of the mouse. The fake screen is green, so red there means
    // a marker was drawn.
    const QPoint ring = c.mouse - QPoint(20, 0);
    // The bounds check keeps pixel() inside the picture, because a mouse at x 1000 puts the ring
    // point at 980, past the 800-wide shot.
    const bool red = QRect(QPoint(0, 0), shot->size()).contains(ring) &&
                     nearColour(shot->pixel(ring), qRgb(255, 0, 0), 70);
    EXPECT_EQ(red, c.marked) << c.mouse.x() << "," << c.mouse.y();
  }
  // The ring's middle stays free.
  state_.mouseX = 400;
  state_.mouseY = 300;
  // The mouse point itself keeps the screen's green, which shows the marker is a ring, not a dot.
  EXPECT_TRUE(nearColour(tools_->SCREENSHOT(true)->pixel(400, 300), qRgb(0, 160, 0)));
}

TEST_F(ToolsShotGui, NoDesktopOrAFailedCopyGivesNoPictureAndTheToolbarBack) {
  // With no desktop the shot fails before any copy, so captures stays 0. A failing copy fails
  // after one capture. In both cases the toolbar is shown again.
  state_.desktop = 0;
  EXPECT_FALSE(tools_->SCREENSHOT(true));
  EXPECT_EQ(state_.captures, 0);
  EXPECT_TRUE(toolbarWindow_->isVisible());

  state_.desktop = 1;
  state_.captureWorks = false;
  EXPECT_FALSE(tools_->SCREENSHOT(true));
  EXPECT_EQ(state_.captures, 1);
  EXPECT_TRUE(toolbarWindow_->isVisible());
}

TEST_F(ToolsShotGui, AHiddenToolbarStaysHidden) {
  toolbarWindow_->hide();
  ASSERT_TRUE(tools_->SCREENSHOT(false));
  // The toolbar is shown again only if it was visible before the shot.
  EXPECT_FALSE(toolbarWindow_->isVisible());
}

}  // namespace
