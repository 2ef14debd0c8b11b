/*
 * Drives the file dialog's logic through a fake window and real list models over a throw-away
 * folder tree. FakeView records what the logic shows, focuses, reports and closes. FileDialogTree
 * builds the tree, maps drive letters through VIX_DRIVES and makes Briefe the current folder, then
 * restores both afterwards. Each test opens a Dialog, which fills the connect fields and runs
 * Form_Load, then plays button, list and key events. It checks DLG_CHOICE, FILE_NAME, the name box
 * and where the folder and file lists end up.
 */
#include "winui/DialogFileModel.h"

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

// The window as the logic sees it: what it shows and what it was told.
class FakeView : public DialogFileView {
 public:
  Text nameText() override { return name; }
  void setNameText(const Text& pText) override { name = pText; }
  bool nameHasFocus() override { return nameFocused; }
  void focusName() override {
    nameFocused = true;
    ++focusCalls;
  }
  void setFilterItems(const std::vector<Text>& pItems) override { items = pItems; }
  void setFilterIndex(int32_t pIndex) override { index = pIndex; }
  void showError(const Text& pText, const Text& pTitle) override {
    errors.push_back(toUtf8(pText));
    titles.push_back(toUtf8(pTitle));
  }
  void closeWindow() override { closed = true; }

  Text name;
  bool nameFocused = false;
  // Calls are counted so a test can tell a focus request apart from a box that already had the
  // focus.
  int focusCalls = 0;
  std::vector<Text> items;
  // -2 means setFilterIndex was never called; -1 is a value the logic itself sends when no type is
  // selected.
  int32_t index = -2;
  std::vector<std::string> errors, titles;
  bool closed = false;
};

// A small tree below a temporary folder, with D: mapped onto its "stick" folder; the
// current folder is "Briefe", so its drive Z: is the fall-back drive.
class FileDialogTree : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "filedlg-XXXXXX").string();
    // mkdtemp replaces the X's in place, so pattern then names the folder it created.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    // Resolving links in the temporary path keeps the expected paths comparable with paths reached
    // by changing into the tree.
    root_ = fs::canonical(pattern).string();
    // Besides plain files, the tree holds a hidden file, names in mixed case, a subfolder Alt, and
    // a Daten folder both at the root and on the drive.
    for (const char* f : {"Briefe/Brief1.TXT", "Briefe/brief2.txt", "Briefe/Notiz.doc", "Briefe/.versteckt",
                          "Briefe/Alt/alt.txt", "Daten/x.dat", "stick/Wurzel.txt", "stick/Daten/a.dat"}) {
      fs::create_directories(fs::path(at(f)).parent_path());
      std::ofstream(at(f)) << "x";
    }
    oldCwd_ = fs::current_path();
    // The previous mapping is saved, with its absence kept distinct from an empty value, so
    // TearDown can restore it exactly.
    if (const char* old = getenv("VIX_DRIVES")) oldDrives_ = old;
    // E: points at a folder that is never created, which makes it a drive that is not ready.
    setDrives("D:=" + at("stick") + ";E:=" + at("fehlt"));
    fs::current_path(at("Briefe"));
  }
  void TearDown() override {
    // The current folder leaves the tree before the tree is deleted.
    fs::current_path(oldCwd_);
    if (oldDrives_) {
      setenv("VIX_DRIVES", oldDrives_->c_str(), 1);
    } else {
      unsetenv("VIX_DRIVES");
    }
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  static void setDrives(const std::string& value) { setenv("VIX_DRIVES", value.c_str(), 1); }
  std::string at(const std::string& relative) const { return root_ + "/" + relative; }
  // The Windows text of a path below the tree; a path on D: stays as written.
  Text win(const std::string& relative) const {
    if (relative.rfind("D:", 0) == 0) return fromUtf8(relative);
    // An empty path stands for the tree's root itself.
    return relative.empty() ? winpath::toWindows(root_) : winpath::toWindows(at(relative));
  }

  // One dialog: the lists as the window owns them, its logic and the stand-in window.
  struct Dialog {
    cls_Connect connect;
    FakeView view;
    winpath::DriveListModel drive;
    winpath::FolderListModel dir;
    winpath::FileListModel file;
    // logic is declared last, so the members it is built from exist before it and are destroyed
    // after it.
    DialogFileModel logic{connect, view, drive, dir, file};
  };
  std::unique_ptr<Dialog> open(int32_t pMode, const Text& pFile, const Text& pDefExt = u"",
                               const Text& pFilter = u"All|*.*", int32_t pFilterNr = 1) {
    // On the heap, the Dialog stays at one address while the unique_ptr is moved out of open, so
    // the members logic was built from never move.
    auto d = std::make_unique<Dialog>();
    d->connect.FILE_MODE = pMode;
    d->connect.FILE_NAME = pFile;
    d->connect.FILE_DEFEXT = pDefExt;
    d->connect.FILE_FILTER = pFilter;
    d->connect.FILE_FILTER_NR = pFilterNr;
    // Form_Load reads the connect fields set above, so they must be filled before it runs.
    d->logic.Form_Load();
    return d;
  }

  std::string root_;
  fs::path oldCwd_;
  std::optional<std::string> oldDrives_;
};

}  // namespace

TEST_F(FileDialogTree, ConfirmingWalksTheTypedName) {
  struct Case {
    const char* what;
    int32_t mode;
    const char* defExt;
    const char* start;  // the folder the dialog opens in
    Text typed;         // set below for the texts that depend on the tree's place
    int32_t choice;
    const char* chosen;  // FILE_NAME after a choice, below the tree or on D:
    const char* nameBox;
    const char* folder;  // where the folder list ends
    const char* pattern;
    const char* error;
  };
  // Dropping the first two characters removes the drive letter and colon, leaving a path that
  // starts with a backslash.
  const Text rootRelative = win("Daten/x.dat").substr(2);  // "\tmp\...\Daten\x.dat"
  // Mode 1 opens and mode 2 saves; choice 1 means confirmed and closed, and 0 means the window
  // stays. Typed names are trimmed and matched without regard to case. A default extension, given
  // with or without its dot, is added to a name that has no dot. A name that resolves to a folder
  // or a pattern moves the lists instead of confirming.
  const Case cases[] = {
      {"a file found without regard to case", 1, "", "Briefe", u"  brief1.TXT ", 1, "Briefe/brief1.TXT", "",
       "Briefe", "*.*", ""},
      {"a hidden file counts", 1, "", "Briefe", u".versteckt", 1, "Briefe/.versteckt", "", "Briefe", "*.*",
       ""},
      {"a missing file keeps the window", 1, "", "Briefe", u"fehlt.txt", 0, "", "*.*", "Briefe", "*.*",
       "Die angegebene Datei wurde nicht gefunden!"},
      {"save adds the default extension", 2, "txt", "Briefe", u"report", 1, "Briefe/report.txt", "", "Briefe",
       "*.*", ""},
      {"with or without its dot", 2, ".txt", "Briefe", u"report", 1, "Briefe/report.txt", "", "Briefe", "*.*",
       ""},
      {"an empty default extension adds nothing", 2, "", "Briefe", u"report", 1, "Briefe/report", "",
       "Briefe", "*.*", ""},
      {"a name with a dot keeps it", 2, "dat", "Briefe", u"..\\x.dat", 1, "x.dat", "", "", "*.*", ""},
      {"an existing file is accepted when saving", 2, "txt", "Briefe", u"Notiz.doc", 1, "Briefe/Notiz.doc",
       "", "Briefe", "*.*", ""},
      {"a pattern filters the list", 1, "", "Briefe", u"*.txt", 0, "", "*.txt", "Briefe", "*.txt", ""},
      {"a pattern in a subfolder", 1, "", "Briefe", u"alt\\*.TXT", 0, "", "*.TXT", "Briefe/Alt", "*.TXT", ""},
      {"an empty name shows the pattern", 1, "", "Briefe", u"   ", 0, "", "*.*", "Briefe", "*.*", ""},
      {"a subfolder is entered once", 2, "txt", "Briefe", u"ALT", 0, "", "*.*", "Briefe/Alt", "*.*", ""},
      {"a path ending in a backslash opens it", 1, "", "", u"..\\Briefe\\Alt\\", 0, "", "*.*", "Briefe/Alt",
       "*.*", ""},
      {"a drive alone", 1, "", "Briefe", u"d:", 0, "", "*.*", "D:\\", "*.*", ""},
      {"a name relative to a drive", 1, "", "Briefe", u"D:Daten\\a.dat", 1, "D:\\Daten\\a.dat", "",
       "D:\\Daten", "*.*", ""},
      {"an absolute path on a drive", 1, "", "Briefe", u"d:\\daten\\A.DAT", 1, "D:\\Daten\\A.DAT", "",
       "D:\\Daten", "*.*", ""},
      {"a leading backslash starts at the drive's root", 1, "", "Briefe", rootRelative, 1, "Daten/x.dat", "",
       "Daten", "*.*", ""},
      {"'..' stays at a drive's root", 1, "", "D:\\", u"..\\..\\Wurzel.txt", 1, "D:\\Wurzel.txt", "", "D:\\",
       "*.*", ""},
      {"a missing folder is the walk's error", 1, "", "Briefe", u"fehlt\\x.txt", 0, "", "", "Briefe", "*.*",
       "Path not found"},
      {"an unknown drive is the walk's error", 1, "", "Briefe", u"Q:", 0, "", "", "Briefe", "*.*",
       "Device unavailable"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string start = c.start;
    // A start folder becomes a start file ending in a backslash, so the dialog opens in it with no
    // name; a start that already ends in one, such as a drive root, gets none added.
    const Text startFile = start.empty() ? Text() : win(start) + (start.back() == '\\' ? u"" : u"\\");
    auto d = open(c.mode, startFile, fromUtf8(c.defExt));
    d->view.setNameText(c.typed);
    d->logic.but_OK_Click();
    EXPECT_EQ(d->connect.DLG_CHOICE, c.choice);
    // The window closes exactly when a choice is made.
    EXPECT_EQ(d->view.closed, c.choice == 1);
    if (c.choice == 1) {
      EXPECT_EQ(d->connect.FILE_NAME, win(c.chosen));
    } else {
      // Without a choice, FILE_NAME keeps the start file and the name box shows the text listed
      // for the case.
      EXPECT_EQ(d->connect.FILE_NAME, startFile);
      EXPECT_EQ(d->view.name, fromUtf8(c.nameBox));
      EXPECT_EQ(d->view.focusCalls, 1);  // the name box takes the focus with its text selected
    }
    EXPECT_EQ(d->dir.path(), win(c.folder));
    // In every case the file list shows the same folder as the folder list.
    EXPECT_EQ(d->file.path(), d->dir.path());
    EXPECT_EQ(d->file.pattern(), fromUtf8(c.pattern));
    if (*c.error) {
      EXPECT_EQ(d->view.errors, std::vector<std::string>{c.error});
      EXPECT_EQ(d->view.titles, std::vector<std::string>{"Fehler"});
    } else {
      // The streamed message is built only when the check fails, so front() is reached only for a
      // non-empty list.
      EXPECT_TRUE(d->view.errors.empty()) << d->view.errors.front();
    }
  }
}

TEST_F(FileDialogTree, LoadingFillsTheTypesAndOpensTheStartFolder) {
  // Moving to the root shows that the start file's folder, not the current folder, decides where
  // the lists open.
  fs::current_path(root_);
  auto d = open(1, win("Briefe/Notiz.doc"));
  // Each type shows its description followed by its pattern in parentheses; filter number 1
  // selects index 0.
  EXPECT_EQ(d->view.items, std::vector<Text>{u"All(*.*)"});
  EXPECT_EQ(d->view.index, 0);
  EXPECT_EQ(d->file.pattern(), u"*.*");
  EXPECT_EQ(d->view.name, u"Notiz.doc");
  EXPECT_EQ(d->dir.path(), win("Briefe"));
  // The hidden file and the subfolder are left out, and names are sorted without regard to case:
  // plain byte order would put Notiz.doc before brief2.txt.
  EXPECT_EQ(d->file.names(), (std::vector<Text>{u"Brief1.TXT", u"brief2.txt", u"Notiz.doc"}));
  EXPECT_EQ(d->connect.DLG_CHOICE, 0);

  d = open(1, u"*.doc", u"", u"Texte (*.txt)|*.txt|Alle|*.*|Rest", 1);
  // The trailing Rest has no pattern, so only complete pairs become types.
  EXPECT_EQ(d->view.items, (std::vector<Text>{u"Texte (*.txt)(*.txt)", u"Alle(*.*)"}));
  EXPECT_EQ(d->file.pattern(), u"*.doc");  // a pattern as the start file wins
  EXPECT_EQ(d->view.name, u"*.doc");
  EXPECT_EQ(d->dir.path(), win(""));  // no folder part: the lists stay where they are

  // A start file ending in a backslash names only a folder, so the name box stays empty while the
  // second type, index 1, supplies the pattern.
  d = open(1, win("Briefe") + u"\\", u"", u"Texte (*.txt)|*.txt|Alle|*.*", 2);
  EXPECT_EQ(d->view.index, 1);
  EXPECT_EQ(d->file.pattern(), u"*.*");
  EXPECT_EQ(d->view.name, u"");
}

TEST_F(FileDialogTree, FilterNumbersOutsideThePairsSelectNoType) {
  // Number 0 selects index -1 and no pattern, which leaves the file list empty.
  auto d = open(1, u"", u"", u"All|*.*|Text|*.txt", 0);
  EXPECT_EQ(d->view.index, -1);
  EXPECT_EQ(d->file.pattern(), u"");
  EXPECT_TRUE(d->file.names().empty());
  // Numbers past the pairs or below zero leave the index untouched and the pattern at *.*.
  for (const int32_t nr : {3, 7, -1}) {
    d = open(1, u"", u"", u"All|*.*|Text|*.txt", nr);
    EXPECT_EQ(d->view.index, -2) << nr;  // never set
    EXPECT_EQ(d->file.pattern(), u"*.*") << nr;
  }
}

TEST_F(FileDialogTree, ChoosingATypePutsItsPatternInUpperCaseIntoTheNameBox) {
  auto d = open(1, win("Briefe/x"), u"", u"Alle|*.*|Texte (*.txt)|*.txt");
  // The pattern is stored as given but shown in upper case; the list then matches *.txt without
  // regard to case, so Brief1.TXT is included.
  d->logic.list_Filter_Click(1);
  EXPECT_EQ(d->file.pattern(), u"*.txt");
  EXPECT_EQ(d->view.name, u"*.TXT");
  EXPECT_EQ(d->file.names(), (std::vector<Text>{u"Brief1.TXT", u"brief2.txt"}));
  EXPECT_EQ(d->logic.filterIndex(), 1);
}

TEST_F(FileDialogTree, ADriveThatIsNotReadyFallsBackToTheCurrentDrive) {
  auto d = open(1, u"");
  // E: maps to a folder that does not exist, so the logic reports the drive as not ready and
  // switches to Z:, the drive of the current folder.
  d->drive.setDrive(u"E:");
  EXPECT_EQ(d->view.errors, std::vector<std::string>{"Das angegebene Laufwerk ist nicht bereit!"});
  EXPECT_EQ(d->view.titles, std::vector<std::string>{"Fehler"});
  EXPECT_EQ(d->drive.driveLetter(), u"Z:");
  EXPECT_EQ(d->dir.path(), win("Briefe"));  // Z: opens the current folder again

  d->drive.setDrive(u"D:");
  // A working drive opens at its root; the Daten folder there appears only in the folder list.
  EXPECT_EQ(d->dir.path(), u"D:\\");
  EXPECT_EQ(d->file.names(), std::vector<Text>{u"Wurzel.txt"});
}

TEST_F(FileDialogTree, TheFolderListOpensItsSelectedLineOnEnterAndSpace) {
  auto d = open(1, u"", u"", u"All|*.*");
  // The row after the open folder is its first subfolder, Alt; the row before it is the parent.
  const int alt = d->dir.openRow() + 1;
  d->dir.setSelectedRow(alt);
  d->view.setNameText(u"Notiz.doc");
  // An ordinary key does not open the selected folder.
  d->logic.list_Dir_KeyPress('a');
  EXPECT_EQ(d->dir.path(), win("Briefe"));
  d->logic.list_Dir_GotFocus();
  // While the folder list has the focus, OK opens the selected folder instead of confirming, and
  // the name box keeps its text.
  d->logic.but_OK_Click();  // Enter while the folder list has the focus
  EXPECT_EQ(d->dir.path(), win("Briefe/Alt"));
  EXPECT_EQ(d->connect.DLG_CHOICE, 0);
  EXPECT_EQ(d->view.name, u"Notiz.doc");

  d->dir.setSelectedRow(d->dir.openRow() - 1);
  // 32 is the space key, which opens the selected row just as Enter does; here that row is the
  // parent, Briefe.
  d->logic.list_Dir_KeyPress(32);
  EXPECT_EQ(d->dir.path(), win("Briefe"));
  EXPECT_EQ(d->file.path(), win("Briefe"));

  fs::remove(at("Briefe/Alt/alt.txt"));
  fs::remove(at("Briefe/Alt"));
  // The row still names Alt, which no longer exists on disk.
  d->dir.setSelectedRow(d->dir.openRow() + 1);
  d->logic.but_OK_Click();  // a folder that has gone is passed over
  EXPECT_EQ(d->dir.path(), win("Briefe"));
  EXPECT_TRUE(d->view.errors.empty());

  // Once the folder list loses the focus, OK confirms the name in the box again: Notiz.doc.
  d->logic.list_Dir_LostFocus();
  d->logic.but_OK_Click();
  EXPECT_EQ(d->connect.DLG_CHOICE, 1);
}

TEST_F(FileDialogTree, ClickingAFileNamesItAndADoubleClickConfirms) {
  auto d = open(1, u"");
  d->file.setSelectedRow(1);
  // A single click only copies the name into the box; the window stays open.
  d->logic.list_File_Click();
  EXPECT_EQ(d->view.name, u"brief2.txt");
  EXPECT_FALSE(d->view.closed);
  d->file.setSelectedRow(0);
  // A double click confirms the selected row and stores its full Windows path.
  d->logic.list_File_DblClick();
  EXPECT_EQ(d->connect.DLG_CHOICE, 1);
  EXPECT_EQ(d->connect.FILE_NAME, win("Briefe/Brief1.TXT"));
}

TEST_F(FileDialogTree, AbortHelpAndClosingGiveTheirCodes) {
  auto d = open(1, u"x.txt");
  // Abort gives 3 and closes the window at once.
  d->logic.but_Abort_Click();
  EXPECT_EQ(d->connect.DLG_CHOICE, 3);
  EXPECT_TRUE(d->view.closed);
  // Unload after a choice keeps that code and leaves FILE_NAME as it was given.
  d->logic.Form_Unload();
  EXPECT_EQ(d->connect.DLG_CHOICE, 3);
  EXPECT_EQ(d->connect.FILE_NAME, u"x.txt");

  d = open(1, u"");
  d->logic.but_Help_Click();
  // Help gives 8, which Unload keeps.
  d->logic.Form_Unload();
  EXPECT_EQ(d->connect.DLG_CHOICE, 8);

  d = open(1, u"");
  // Unload with no earlier choice counts as abort, 3.
  d->logic.Form_Unload();  // closed by its own close control
  EXPECT_EQ(d->connect.DLG_CHOICE, 3);

  d = open(1, u"Notiz.doc");
  // Notiz.doc is found relative to the current folder Briefe, so OK gives 1, which Unload keeps.
  d->logic.but_OK_Click();
  d->logic.Form_Unload();
  EXPECT_EQ(d->connect.DLG_CHOICE, 1);
}

TEST_F(FileDialogTree, SelectingTheNameLeavesANameBoxThatHasTheFocus) {
  auto d = open(1, u"");
  // Unlike the table cases, the name box already has the focus here: the pattern is still put in,
  // but focusName is not called.
  d->view.nameFocused = true;
  d->view.setNameText(u"");
  d->logic.but_OK_Click();
  EXPECT_EQ(d->view.name, u"*.*");
  EXPECT_EQ(d->view.focusCalls, 0);
}
