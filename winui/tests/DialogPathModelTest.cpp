/*
 * Tests the folder-choosing dialog logic against a FakeView that records every prompt, message and
 * error and measures text at 7 pixels a character, together with real drive and folder models over
 * a temporary tree. Each test opens a fresh Dialog through open(), which fills the shared
 * connection record and calls Form_Load before any button or key handler runs. The handlers then
 * write the chosen path and a choice code back into that record. The fixture maps drive letters to
 * folders through VIX_DRIVES and moves the working folder, and restores both afterwards.
 */
#include "winui/DialogPathModel.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/winpath/WinPath.h"

using namespace vix;
namespace fs = std::filesystem;

namespace {

// The window as the logic sees it; every character is 7 pixels wide.
class FakeView : public DialogPathView {
 public:
  int32_t currentWidth() override { return width; }
  int32_t textWidth(const Text& pText) override { return 7 * static_cast<int32_t>(pText.size()); }
  void setCurrentText(const Text& pText) override { current = pText; }
  Text askText(const Text& pText, const Text& pTitle, const Text& pDefText, const Text& pIcon) override {
    // Each prompt is kept as text|title|default|icon, the same form the expected strings in the
    // tests use.
    asked.push_back(toUtf8(pText) + "|" + toUtf8(pTitle) + "|" + toUtf8(pDefText) + "|" + toUtf8(pIcon));
    return answer;
  }
  void showMessage(const Text& pText, int32_t pButton, const Text& pTitle, const Text& pIcon) override {
    messages.push_back(toUtf8(pText) + "|" + std::to_string(pButton) + "|" + toUtf8(pTitle) + "|" +
                       toUtf8(pIcon));
  }
  void showError(const Text& pText, const Text& pTitle) override {
    errors.push_back(toUtf8(pText) + "|" + toUtf8(pTitle));
  }
  void closeWindow() override { closed = true; }

  int32_t width = 1000;
  Text current;
  // Every askText call returns this, so but_Create_Click tries this name unless a test replaces
  // it.
  Text answer = u"Neuer Ordner";
  std::vector<std::string> asked, messages, errors;
  bool closed = false;
};

const std::string kCreateError =
    "Das Verzeichnis konnte nicht angelegt werden. Evtl. ist der Datenträger nicht bereit oder "
    "schreibgeschützt. Es ist auch möglich, daß der Name nicht korrekt war.|Fehler";

class FolderDialogTree : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp fills in the six X characters in place, so the buffer must be writable. canonical
    // then resolves any link in the temporary path, so expected paths match what the models
    // report.
    std::string pattern = (fs::temp_directory_path() / "pathdlg-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = fs::canonical(pattern).string();
    fs::create_directories(root_ + "/stick/Daten/Tief");
    fs::create_directories(root_ + "/Temp");
    oldCwd_ = fs::current_path();
    if (const char* old = getenv("VIX_DRIVES")) oldDrives_ = old;
    // D: points at the stick folder and E: at a folder that is never created, which the not-ready
    // test relies on.
    setenv("VIX_DRIVES", ("D:=" + root_ + "/stick;E:=" + root_ + "/fehlt").c_str(), 1);
    // Empty or unusable paths given to the dialog fall back to this working folder.
    fs::current_path(root_ + "/Temp");
  }
  void TearDown() override {
    // The working folder is restored before the tree is removed. The error_code overload keeps a
    // failed removal from throwing out of TearDown.
    fs::current_path(oldCwd_);
    if (oldDrives_) {
      setenv("VIX_DRIVES", oldDrives_->c_str(), 1);
    } else {
      unsetenv("VIX_DRIVES");
    }
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  // Members are built in declaration order, so the four parts exist before logic takes references
  // to them. The Dialog lives behind a unique_ptr so those references stay valid.
  struct Dialog {
    cls_Connect connect;
    FakeView view;
    winpath::DriveListModel drive;
    winpath::FolderListModel dir;
    DialogPathModel logic{connect, view, drive, dir};
  };
  // FILE_PATH and the width must be set before Form_Load, which reads them.
  std::unique_ptr<Dialog> open(const Text& pPath, int32_t pWidth = 1000) {
    auto d = std::make_unique<Dialog>();
    d->connect.FILE_PATH = pPath;
    d->view.width = pWidth;
    d->logic.Form_Load();
    return d;
  }

  std::string root_;
  fs::path oldCwd_;
  std::optional<std::string> oldDrives_;
};

}  // namespace

TEST(FolderLine, ShortensFromTheLeftUntilItFits) {
  const auto width = [](const Text& pText) { return static_cast<int32_t>(pText.size()); };
  struct Case {
    int32_t limit;
    const char16_t* shown;
  };
  // With one unit per character, limit 10 drops the leading blank, drive and backslash (4
  // characters) and adds three dots: 3 + 7 = 10. The dots alone remain even when the limit is
  // below their own width.
  const Case cases[] = {
      {11, u" D:\\Daten\\X"},                            // fits as it is
      {10, u"...Daten\\X"},                              // the blank and the drive give way first
      {9, u"...aten\\X"},                                // then one character each round
      {4, u"...X"},           {3, u"..."}, {0, u"..."},  // down to the dots, whatever the width
  };
  for (const Case& c : cases)
    EXPECT_EQ(elideFolderLine(u" D:\\Daten\\X", c.limit, width), c.shown) << c.limit;
}

TEST_F(FolderDialogTree, OpensOnTheGivenFolderAndReturnsItWithABackslash) {
  // The lower-case path still finds the folder Daten on D:, and the view line starts with a blank.
  auto d = open(u"d:\\daten\\");
  EXPECT_EQ(d->drive.driveLetter(), u"D:");
  EXPECT_EQ(d->dir.path(), u"D:\\Daten");
  EXPECT_EQ(d->view.current, u" D:\\Daten");
  d->logic.but_OK_Click();
  EXPECT_EQ(d->connect.FILE_PATH, u"D:\\Daten\\");
  EXPECT_EQ(d->connect.DLG_CHOICE, 1);
  EXPECT_TRUE(d->view.closed);

  // 6 pixels less than the line: 63 pixels hold 9 characters.
  d = open(u"D:\\Daten\\Tief", 69);
  EXPECT_EQ(d->view.current, u"...n\\Tief");
}

TEST_F(FolderDialogTree, WithoutAFolderItOpensTheCurrentOne) {
  // An empty path, a bare drive and a name that does not exist all open the working folder.
  for (const char16_t* given : {u"", u"D:", u"x"}) {
    auto d = open(given);
    EXPECT_EQ(d->dir.path(), winpath::toWindows(root_ + "/Temp")) << toUtf8(given);
    EXPECT_EQ(d->view.current, u"");  // until the folder list changes
    d->logic.but_OK_Click();
    EXPECT_EQ(d->connect.FILE_PATH, winpath::toWindows(root_ + "/Temp") + u"\\");
  }
}

TEST_F(FolderDialogTree, SpaceOpensTheSelectedLineOnly) {
  auto d = open(u"D:\\");
  // Row 1 is only highlighted; the space key (32) below opens it as D:\Daten.
  d->dir.setSelectedRow(1);
  d->logic.but_OK_Click();
  EXPECT_EQ(d->connect.FILE_PATH, u"D:\\");  // a highlighted line does not count
  d->logic.list_Dir_KeyPress(32);
  EXPECT_EQ(d->dir.path(), u"D:\\Daten");
  EXPECT_EQ(d->view.current, u" D:\\Daten");
}

TEST_F(FolderDialogTree, CreatesANewFolderOnceAndOpensIt) {
  auto d = open(u"");
  // base keeps the trailing backslash that the prompt text also shows.
  const Text base = winpath::toWindows(root_ + "/Temp") + u"\\";
  d->logic.but_Create_Click();
  EXPECT_TRUE(fs::is_directory(root_ + "/Temp/Neuer Ordner"));
  EXPECT_EQ(d->dir.path(), base + u"Neuer Ordner");
  EXPECT_EQ(d->view.asked,
            std::vector<std::string>{
                "Geben Sie den Namen des Unterverzeichnisses ein, welches Sie im Verzeichnis '" +
                toUtf8(base) + "' erstellen wollen.|Neues Verzeichnis|Neuer Ordner|FOLDER"});
  EXPECT_EQ(d->view.messages, std::vector<std::string>{"Verzeichnis wurde erstellt|0|Info|OK"});
  EXPECT_TRUE(d->view.errors.empty());

  d = open(u"");
  d->view.answer = u"  neuer ordner ";  // the same folder, found without regard to case
  d->logic.but_Create_Click();
  // The name is refused with the create error, no success message appears, and the dialog stays
  // open.
  EXPECT_EQ(d->view.errors, std::vector<std::string>{kCreateError});
  EXPECT_TRUE(d->view.messages.empty());
  EXPECT_FALSE(d->view.closed);
}

TEST_F(FolderDialogTree, ANewFolderIsOneLevelBelowTheOpenOne) {
  // Each name holds a path separator or two dots in a row, and every one must give the create
  // error.
  for (const char16_t* name : {u"a\\b", u"a/b", u"..", u"..\\Raus", u"x..y"}) {
    auto d = open(u"D:\\Daten\\");
    d->view.answer = name;
    d->logic.but_Create_Click();
    EXPECT_EQ(d->view.errors, std::vector<std::string>{kCreateError}) << toUtf8(name);
  }
  // Only the first entry of Daten is checked: it must still be Tief, and neither Raus folder may
  // exist.
  EXPECT_EQ(fs::directory_iterator(root_ + "/stick/Daten")->path().filename(), "Tief");
  EXPECT_FALSE(fs::exists(root_ + "/stick/Raus"));
  EXPECT_FALSE(fs::exists(root_ + "/Raus"));

  auto d = open(u"D:\\");
  d->view.answer = u"   ";  // nothing entered, or cancelled
  d->logic.but_Create_Click();
  // A blank answer gives neither an error nor a success message.
  EXPECT_TRUE(d->view.errors.empty());
  EXPECT_TRUE(d->view.messages.empty());
}

TEST_F(FolderDialogTree, ADriveThatIsNotReadyFallsBackWithItsOwnTitle) {
  auto d = open(u"");
  // E: maps to a missing folder, so switching to it reports an error titled with a colon, unlike
  // the create error, and the drive falls back to Z:.
  d->drive.setDrive(u"E:");
  EXPECT_EQ(d->view.errors, std::vector<std::string>{"Das angegebene Laufwerk ist nicht bereit!|Fehler:"});
  EXPECT_EQ(d->drive.driveLetter(), u"Z:");
}

TEST_F(FolderDialogTree, AbortAndHelpGiveTheirCodes) {
  auto d = open(u"D:\\");
  // Abort sets choice 3 and leaves FILE_PATH as it was opened; help sets 8.
  d->logic.but_Abort_Click();
  EXPECT_EQ(d->connect.DLG_CHOICE, 3);
  EXPECT_EQ(d->connect.FILE_PATH, u"D:\\");
  d = open(u"D:\\");
  d->logic.but_Help_Click();
  EXPECT_EQ(d->connect.DLG_CHOICE, 8);
}
