/*
 * Tests the drive, folder and file list boxes against a small scratch tree. The fixture creates
 * the files, saves the current folder and VIX_DRIVES, maps D: onto the tree's "stick" folder
 * through VIX_DRIVES, then makes the tree's root the current folder; TearDown restores both. Paths
 * given back by the boxes are in Windows form, which win() builds for comparison, while
 * scriptSelect, setPath and setListIndex drive the boxes from code and report failure by return
 * value or by error number.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <optional>

#include "platform/forms/DriveListBox.h"
#include "platform/forms/FileListBox.h"
#include "platform/forms/FolderListBox.h"
#include "platform/forms/QtText.h"
#include "platform/runtime/Error.h"
#include "platform/winpath/WinPath.h"
#include "testing/GuiApp.h"
#include "testing/TestFiles.h"

using namespace vix;
using namespace vix::forms;
using vix::testing::errorNumberOf;
namespace fs = std::filesystem;

namespace {

// A small tree that is the current folder, with D: mapped onto its "stick" folder.
class ListBoxesGui : public ::testing::Test {
 protected:
  void SetUp() override {
    useGuiApp();
    // Includes a hidden file, a file in Sub and one deep in stick, so the listings have something
    // to leave out.
    for (const char* f : {"b.txt", "A.TXT", "c.doc", ".hidden.txt", "Sub/x.txt", "stick/Daten/y.dat"}) {
      fs::create_directories(fs::path(at(f)).parent_path());
      std::ofstream(at(f)) << "x";
    }
    oldCwd_ = fs::current_path();
    // Kept so TearDown can put the old value back, or unset the variable if there was none.
    if (const char* old = getenv("VIX_DRIVES")) oldDrives_ = old;
    setenv("VIX_DRIVES", ("D:=" + at("stick")).c_str(), 1);
    fs::current_path(root_);
  }
  void TearDown() override {
    fs::current_path(oldCwd_);
    if (oldDrives_) {
      setenv("VIX_DRIVES", oldDrives_->c_str(), 1);
    } else {
      unsetenv("VIX_DRIVES");
    }
  }
  std::string at(const std::string& relative) const { return root_ + "/" + relative; }
  // The Windows form of the root, or of a path below it, as the boxes report their paths.
  QString win(const std::string& relative = "") const {
    return toQString(winpath::toWindows(relative.empty() ? root_ : at(relative)));
  }

  // Declared before root_, so it is made first and root_ can take its path.
  vix::testing::ScratchFolder scratch_{"listboxes"};
  const std::string root_ = scratch_.path();
  fs::path oldCwd_;
  std::optional<std::string> oldDrives_;
};

}  // namespace

TEST_F(ListBoxesGui, DriveListShowsTheDrivesAndTellsOfAChosenOne) {
  DriveListBox drives;
  ASSERT_EQ(drives.count(), 2);
  // The mapped drive shows its folder name in brackets; z: is the current one while the current
  // folder lies outside the stick.
  EXPECT_EQ(drives.itemText(0), "d: [stick]");
  EXPECT_EQ(drives.itemText(1), "z:");
  EXPECT_EQ(drives.currentIndex(), 1);
  QSignalSpy changed(&drives, &DriveListBox::changed);
  Q_EMIT drives.activated(0);  // as a person's choice in the drop-down
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(drives.drive(), "d: [stick]");
  // Upper case "Z:" still matches z:, and setting it from code also sends changed.
  drives.setDrive("Z:");
  EXPECT_EQ(drives.currentIndex(), 1);
  EXPECT_EQ(changed.count(), 2);
  EXPECT_TRUE(drives.scriptSelect("d:"));
  EXPECT_FALSE(drives.scriptSelect("Q:"));
  // The failed "Q:" leaves the selection on d: from the call before it.
  EXPECT_EQ(drives.currentIndex(), 0);
}

TEST_F(ListBoxesGui, FolderListOpensOnDoubleClickAndLeavesEnterToTheForm) {
  QWidget form;
  auto* folders = new FolderListBox(&form);
  folders->resize(200, 200);
  form.show();
  QSignalSpy changed(folders, &FolderListBox::changed);
  QSignalSpy keys(folders, &FolderListBox::keyPressed);
  // The row after the open folder is "stick", so Sub is two below it.
  const int sub = folders->listing().openRow() + 2;  // below "stick"
  ASSERT_EQ(folders->item(sub)->text().toStdString(), "Sub");
  folders->setCurrentRow(sub);
  EXPECT_EQ(folders->listing().selectedRow(), sub);
  EXPECT_EQ(changed.count(), 0);  // selected, not opened

  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
  QApplication::sendEvent(folders, &enter);
  // Enter is left unaccepted so it reaches the form's default button; Space comes out through
  // keyPressed with code 32, the second of the two key signals.
  EXPECT_FALSE(enter.isAccepted());
  QTest::keyClick(folders, Qt::Key_Space, Qt::NoModifier);
  ASSERT_EQ(keys.count(), 2);
  EXPECT_EQ(keys[1][0].toInt(), 32);

  const QRect line = folders->visualItemRect(folders->item(sub));
  QTest::mouseClick(folders->viewport(), Qt::LeftButton, Qt::NoModifier, line.center());
  // Only the double click opens Sub; the current row then moves to the new open row.
  QTest::mouseDClick(folders->viewport(), Qt::LeftButton, Qt::NoModifier, line.center());
  EXPECT_EQ(folders->path(), win("Sub"));
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(folders->currentRow(), folders->listing().openRow());

  EXPECT_TRUE(folders->scriptSelect(folders->item(0)->text()));
  EXPECT_EQ(folders->path(), "Z:\\");
  // A missing folder raises error 76, and a script choosing it gets false instead.
  EXPECT_EQ(errorNumberOf([&] { folders->setPath("fehlt"); }), 76);
  EXPECT_FALSE(folders->scriptSelect("fehlt"));
}

TEST_F(ListBoxesGui, FileListShowsMatchingFilesAndTellsOfTheChosenOne) {
  FileListBox files;
  files.resize(200, 200);
  files.show();
  EXPECT_EQ(files.path(), win());
  EXPECT_EQ(files.listCount(), 3);  // A.TXT, b.txt, c.doc; never the hidden one or a folder
  // Matching ignores case, so A.TXT and b.txt remain, A.TXT first; no file is chosen yet.
  files.setPattern("*.TXT");
  ASSERT_EQ(files.listCount(), 2);
  EXPECT_EQ(files.QListView::model()->index(0, 0).data().toString(), "A.TXT");
  EXPECT_EQ(files.fileName(), "");

  QSignalSpy clicked(&files, &FileListBox::clicked);
  QSignalSpy doubled(&files, &FileListBox::doubleClicked);
  const QRect second = files.visualRect(files.QListView::model()->index(1, 0));
  QTest::mouseClick(files.viewport(), Qt::LeftButton, Qt::NoModifier, second.center());
  EXPECT_EQ(clicked.count(), 1);
  EXPECT_EQ(files.fileName(), "b.txt");
  QTest::mouseDClick(files.viewport(), Qt::LeftButton, Qt::NoModifier, second.center());
  EXPECT_EQ(doubled.count(), 1);

  // A script choice also ignores case, gives the listed spelling and counts as a click; c.doc no
  // longer matches the pattern, so it is refused.
  EXPECT_TRUE(files.scriptSelect("a.txt"));
  EXPECT_EQ(files.fileName(), "A.TXT");
  EXPECT_EQ(clicked.count(), 2);
  EXPECT_FALSE(files.scriptSelect("c.doc"));
  files.setPath("Sub");
  EXPECT_EQ(files.listCount(), 1);
  // The new folder lists one file with none chosen, so index 1 is out of range and gives error
  // 380.
  EXPECT_EQ(files.listIndex(), -1);
  EXPECT_EQ(errorNumberOf([&] { files.setListIndex(1); }), 380);
}
