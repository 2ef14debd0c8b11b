// The installer window offscreen with a recording tree and machine: its controls, the root lists
// from the candidates (mount points below the sandbox stand in for drives), the folder choice,
// the check pass, Start up to its first failing row, the base-folder value and the marker, and
// every way the window ends with the programs it starts; "-SYNC" without any question.
#include "starter/installer/frm_AppInstaller.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include <QAbstractButton>
#include <QGuiApplication>
#include <QListWidget>
#include <QTimer>

#include "corelib/cls_Registry.h"
#include "platform/forms/FolderListBox.h"
#include "platform/forms/QtText.h"
#include "platform/forms/ScriptedDialogHost.h"
#include "platform/forms/Twips.h"
#include "starter/flow/CommandLineScanner.h"
#include "starter/flow/cls_Starter.h"
#include "starter/tests/FakeInstaller.h"
#include "starter/tests/StarterFixture.h"
#include "testing/GuiApp.h"
#include "winui/frm_DialogPath.h"

using namespace vix;

using namespace vix::starter;
using namespace vix::testing;
using forms::DialogHostScope;
using forms::Form;
using forms::ScriptedDialogHost;
namespace fs = std::filesystem;

namespace {

// Registry value below HKEY_LOCAL_MACHINE that the base-folder test deletes or seeds before each
// case and that machineValue reads back after Start.
const Text kBasePath = u"Software\\Morvane\\Config\\BasePath";

// Each test runs in a sandbox with a GUI application and the current folder at the sandbox. Only
// HOME is set, to the sandbox's "home". The two ProgramFiles variables are cleared, so the root
// lists hold only the candidates a test adds.
class AppInstallerGui : public StarterSandbox {
 protected:
  // useGuiApp comes before the sandbox's own SetUp, so the sandbox already runs with the GUI
  // application in place.
  void SetUp() override {
    useGuiApp();
    StarterSandbox::SetUp();
    // Each variable's old value is kept as an optional, so one that was absent is unset again in
    // TearDown rather than set to an empty text.
    for (const char* name : {"ProgramFiles(x86)", "ProgramFiles", "HOME"}) {
      const char* value = std::getenv(name);
      saved_.push_back({name, value ? std::optional<std::string>(value) : std::nullopt});
      ::unsetenv(name);
    }
    ::setenv("HOME", make("home").c_str(), 1);
    // Every test starts with the same current folder. ClosingPathsWithTheProgramsStarted returns
    // to it after each case.
    enter("");
  }
  // The window is destroyed first, while the starter, the recording machine and the sandbox it
  // refers to still exist.
  void TearDown() override {
    form_.reset();
    // Values that existed are put back and variables that did not exist are removed, undoing the
    // unset and setenv calls of SetUp and of the tests.
    for (const auto& [name, value] : saved_) {
      if (value)
        ::setenv(name.c_str(), value->c_str(), 1);
      else
        ::unsetenv(name.c_str());
    }
    StarterSandbox::TearDown();
  }

  // A folder of the sandbox as a root: Windows path text with its backslash.
  Text rootOf(const std::string& pRelative) { return win(pRelative) + u"\\"; }
  // A suite tree with the given applications below "Apps\".
  Text suite(const std::string& pRelative, const std::vector<std::string>& pApps) {
    make(pRelative);
    for (const std::string& app : pApps) make(pRelative + "/Apps/" + app);
    return rootOf(pRelative);
  }

  // Loads the window for a command line; the tree and the machine are the recorders.
  frm_AppInstaller& open(const std::string& pCommandLine, StarterTraits pTraits = {}) {
    // The global command line is set first because the scanner reads it into the new starter's
    // parameters before the window is built.
    programCommandLine = fromUtf8(pCommandLine);
    starter_ = std::make_unique<cls_Starter>(pTraits, windows_);
    CommandLineScanner::scan(programCommandLine, starter_->PARAMETERS());
    std::unique_ptr<FakeTree> tree;
    // With realTree_ the window gets no tree and works on the sandbox's files. tree_ then keeps
    // whatever it pointed to before.
    if (!realTree_) {
      tree = std::make_unique<FakeTree>();
      tree_ = tree.get();
      tree_->folderStates = treeStates_;
      tree_->failing = failing_;
    }
    // The form takes ownership of the fake tree. tree_ stays a non-owning pointer into it for
    // reading the recorded calls.
    form_ = std::make_unique<frm_AppInstaller>(*starter_, system_, std::move(tree));
    // Loading happens under the scripted host, so any box shown during load is answered from
    // host_. A "-SYNC" command line runs the whole unattended pass here, which is why tests check
    // ends right after open.
    DialogHostScope scope(host_);
    form_->load();
    return *form_;
  }

  // The list's entry texts in display order, including the trailing "(Ordner auswählen)" entry.
  static std::vector<std::string> entries(const forms::DropDownList& pList) {
    std::vector<std::string> out;
    for (int i = 0; i < pList.listCount(); ++i) out.push_back(pList.listText(i).toStdString());
    return out;
  }
  // Rows start at index 1 up to maxIndex. Hidden rows are skipped, so a grid with every row hidden
  // yields an empty vector.
  std::vector<std::string> statuses() const {
    std::vector<std::string> out;
    for (int i = 1; i <= form_->grid->maxIndex(); ++i) {
      if (form_->grid->visible(i)) out.push_back(toUtf8(form_->grid->row(i).statusText()));
    }
    return out;
  }
  // Ticks the check timer until the pass ends by itself (bounded).
  void checkAll() {
    // Calls the tick handler directly rather than waiting for the timer. The loop stops once the
    // handler has disabled the timer, or after 100 calls at most, so a pass that never ends cannot
    // hang the test.
    for (int i = 0; i < 100 && form_->tmr_Check->isEnabled(); ++i) form_->tmr_Check_Timer();
  }
  // Start runs under the scripted host, so closing questions and error boxes are answered from the
  // lines queued in host_ and logged there.
  void start() {
    DialogHostScope scope(host_);
    form_->but_Start_Click();
  }
  std::vector<std::string> shownForms() const {
    std::vector<std::string> out;
    for (const auto& entry : host_.log()) out.push_back(entry.line().toStdString());
    return out;
  }
  // Resets the registry singleton before reading. An absent value reads as the empty default,
  // which equals the empty "before" of the cases.
  std::string machineValue() {
    registry::Registry::resetInstance();
    return toUtf8(REGISTRY().READ().STRINGVAL(HKEY_LOCAL_MACHINE, kBasePath, u"", 1000));
  }

  // Name and earlier value of each environment variable SetUp touched; nullopt when it was not
  // set.
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
  // Folder states handed to each new fake tree. ClosingPathsWithTheProgramsStarted fills it so
  // that the system row counts as current.
  std::map<Text, int32_t> treeStates_;
  // Patterns whose copy the fake tree reports as failed, for example "Apps\B\*.*".
  std::vector<Text> failing_;
  std::unique_ptr<cls_Starter> starter_;
  FakeTree* tree_ = nullptr;
  // Set by tests that need real copies, refusals and error boxes from the window's own tree
  // operations.
  bool realTree_ = false;  // the window's own tree operations on the sandbox's files
  // Records the programs the window starts and the exit codes it ends with. Its mounts give each
  // sandbox folder a drive type, 2 for a stick and 3 for a fixed disk in the cases below.
  FakeSystem system_;
  ScriptedDialogHost host_;
  // Declared last, so on fixture destruction the window also goes before the members it refers to.
  std::unique_ptr<frm_AppInstaller> form_;
};

// The default variant is checked first. The twip tops 1140, 1560 and 2040 pin the two path lists
// and the grid holder. The alt variant then drops the title, the grey picture and the header, and
// moves everything up.
TEST_F(AppInstallerGui, ControlsTextsAndTheTwoVariants) {
  frm_AppInstaller& form = open("-INSTALLER");
  EXPECT_EQ(form.formName(), "frm_AppInstaller");
  EXPECT_EQ(form.windowTitle(), "Vix Installer");
  EXPECT_EQ(form.width(), 593);
  EXPECT_EQ(form.height(), 588);
  ASSERT_NE(form.lab_Title, nullptr);
  EXPECT_EQ(form.lab_Title->text(), "Installationsprogramm");
  EXPECT_EQ(
      form.Label4->text(),
      "Mit diesem Programm können Sie eine Morvane Installation installieren, aktualisieren oder kopieren");
  EXPECT_EQ(form.Label1->text(), "Ziel für die Installation");
  EXPECT_EQ(form.Label2->text(), "Quelle mit Dateien");
  EXPECT_EQ(forms::topTwips(*form.txt_Path[0]), 1140);
  EXPECT_EQ(forms::topTwips(*form.txt_Path[1]), 1560);
  EXPECT_EQ(forms::topTwips(*form.grid->lst_PackagesHolder), 2040);
  ASSERT_NE(form.Picture2, nullptr);
  EXPECT_EQ(form.Picture2->palette().color(QPalette::Window), QColor(0x80, 0x80, 0x80));
  EXPECT_EQ(form.but_Start->text(), "&Starten");
  EXPECT_EQ(form.but_PackageSelect[0]->text(), "&Nichts tun");
  EXPECT_EQ(form.but_PackageSelect[1]->text(), "&Alles installieren");
  EXPECT_EQ(form.but_PackageSelect[2]->text(), "Nur &Update");
  EXPECT_EQ(form.control("but_PackageSelect(2)"), form.but_PackageSelect[2]);
  EXPECT_EQ(form.control("txt_Path(1)"), form.txt_Path[1]);
  EXPECT_EQ(form.tmr_Check->interval(), 100);
  EXPECT_EQ(form.mSystemPackages(), (std::vector<Text>{u"Tools", u"Starter", u"StartCenter", u"Support",
                                                       u"OSDServer", u"SysInfo", u"Watchdog"}));

  // This open destroys the first window; only alt is used from here on.
  frm_AppInstaller& alt = open("-INSTALLER", StarterTraits{StarterVariant::alt});
  EXPECT_EQ(alt.lab_Title, nullptr);
  EXPECT_EQ(alt.Picture2, nullptr);
  EXPECT_EQ(alt.control("pic_Header"), nullptr);
  EXPECT_LT(alt.height(), 588);
  EXPECT_LT(forms::topTwips(*alt.txt_Path[0]), 1140);
  EXPECT_EQ(alt.but_Start->parentWidget(), &alt);
  EXPECT_LE(alt.but_Start->geometry().bottom(), alt.height());
  EXPECT_GT(alt.but_Start->geometry().top(), alt.grid->lst_PackagesHolder->geometry().bottom());
  // Both variants keep the same 480-twip gap between the source list and the grid.
  EXPECT_EQ(forms::topTwips(*alt.grid->lst_PackagesHolder) - forms::topTwips(*alt.txt_Path[1]), 2040 - 1560);
}

// Candidates come from MORVANE (with VixRoot.inf), ProgramFiles, HOME and three mounted sticks.
// Only stick1 has both a Morvane folder and the marker, and it is the current folder.
TEST_F(AppInstallerGui, RootListsFromTheCandidates) {
  make("base");
  touch("base/VixRoot.inf", "");
  ::setenv("MORVANE", folder_.at("base").c_str(), 1);
  make("pf/Morvane");
  ::setenv("ProgramFiles", folder_.at("pf").c_str(), 1);
  make("stick1/Morvane");
  touch("stick1/Morvane/VixRoot.inf", "");
  make("stick2/Morvane");
  make("stick3");
  // stick2 has a Morvane folder without the marker and stick3 has none. Both appear only in the
  // target list, each with "Morvane" appended.
  system_.mounts = {
      {folder_.at("stick1"), 2}, {folder_.at("stick2"), 2}, {folder_.at("stick3"), 2}, {folder_.at("pf"), 3}};
  enter("stick1/Morvane");

  frm_AppInstaller& form = open("-INSTALLER");
  const std::string base = toUtf8(rootOf("base")), pf = toUtf8(rootOf("pf/Morvane"));
  const std::string stick1 = toUtf8(rootOf("stick1/Morvane")), stick2 = toUtf8(rootOf("stick2/Morvane"));
  const std::string stick3 = toUtf8(rootOf("stick3/Morvane")), home = toUtf8(rootOf("home/Morvane"));
  // The source list offers base, pf and the stick the installer runs from, and preselects that
  // stick.
  EXPECT_EQ(entries(*form.txt_Path[1]), (std::vector<std::string>{base, pf, stick1, "(Ordner auswählen)"}));
  EXPECT_EQ(form.sourceRoot(), rootOf("stick1/Morvane"));
  // The target list does not offer the folder the installer was started from.
  EXPECT_EQ(entries(*form.txt_Path[0]),
            (std::vector<std::string>{base, pf, home, stick2, stick3, "(Ordner auswählen)"}));
  // The first target entry, the MORVANE folder, is preselected, and the check pass starts right
  // after load.
  EXPECT_EQ(form.targetRoot(), rootOf("base"));
  EXPECT_TRUE(form.tmr_Check->isEnabled());

  // "ProgramFiles(x86)" wins over "ProgramFiles"; without either "/opt/Morvane/" is offered.
  make("pf86/Morvane");
  ::setenv("ProgramFiles(x86)", folder_.at("pf86").c_str(), 1);
  // Entry 1 of the source list is the program-files candidate, which now comes from the x86
  // variable.
  EXPECT_EQ(entries(*open("-INSTALLER").txt_Path[1])[1], toUtf8(rootOf("pf86/Morvane")));
  ::unsetenv("ProgramFiles(x86)");
  ::unsetenv("ProgramFiles");
  // Without either variable the fallback "/opt/Morvane" appears as Windows text with a trailing
  // backslash.
  const std::vector<std::string> targets = entries(*open("-INSTALLER").txt_Path[0]);
  EXPECT_NE(std::find(targets.begin(), targets.end(), toUtf8(winpath::toWindows("/opt/Morvane")) + "\\"),
            targets.end());
}

// No MORVANE folder with a marker exists here. The current folder stick/Morvane holds the marker,
// and the source root becomes the folder above it.
TEST_F(AppInstallerGui, WithoutBaseFolderTheFolderAboveIsPreselected) {
  make("stick/Morvane");
  touch("stick/Morvane/VixRoot.inf", "");
  system_.mounts = {{folder_.at("stick"), 2}};
  enter("stick/Morvane");
  frm_AppInstaller& form = open("-INSTALLER");
  // The lookup yields the folder above the current one, which the current folder contains.
  EXPECT_EQ(form.sourceRoot(), rootOf("stick"));
  const std::vector<std::string> targets = entries(*form.txt_Path[0]);
  // The preselected source "stick" is not offered as a target, but its Morvane subfolder is.
  EXPECT_EQ(std::find(targets.begin(), targets.end(), toUtf8(rootOf("stick"))), targets.end());
  EXPECT_NE(std::find(targets.begin(), targets.end(), toUtf8(rootOf("stick/Morvane"))), targets.end());
}

// Given roots replace the candidate lists: each list holds just that folder, with no folder-choice
// entry. The Unix-style source is shown as Windows text with a backslash.
TEST_F(AppInstallerGui, RootsFromTheCommandLine) {
  const Text source = suite("src dir", {"Beta"});
  make("dst");
  frm_AppInstaller& form =
      open("-INSTALLER -SOURCE \"" + folder_.at("src dir") + "\" -TARGET \"" + toUtf8(win("dst")) + "\"");
  EXPECT_EQ(entries(*form.txt_Path[1]), std::vector<std::string>{toUtf8(source)});
  EXPECT_EQ(entries(*form.txt_Path[0]), std::vector<std::string>{toUtf8(rootOf("dst"))});
  // Three grid rows for the one application Beta; no box was shown during load.
  EXPECT_EQ(form.grid->maxIndex(), 3);
  EXPECT_TRUE(host_.log().empty());

  // Only SOURCE, and the first existing candidate is that folder: the grid has no rows.
  ::setenv("MORVANE", folder_.at("src dir").c_str(), 1);
  touch("src dir/VixRoot.inf");
  frm_AppInstaller& same = open("-INSTALLER -SOURCE \"" + folder_.at("src dir") + "\"");
  EXPECT_EQ(same.targetRoot(), source);
  EXPECT_TRUE(statuses().empty());
}

// Choosing the last entry opens the folder dialog. The script sets the path and clicks OK.
TEST_F(AppInstallerGui, FolderChoiceAddsTheFolderBeforeTheLastEntry) {
  const Text source = suite("source", {"Beta"});
  make("chosen");
  make("base");
  ::setenv("MORVANE", folder_.at("base").c_str(), 1);
  frm_AppInstaller& form = open("-INSTALLER -SOURCE \"" + toUtf8(source) + "\"");
  forms::DropDownList& target = *form.txt_Path[0];
  const int choose = target.listCount() - 1;
  ASSERT_EQ(target.listText(choose), "(Ordner auswählen)");
  // Row 1 is ticked first so the later check can show that the rebuild cleared it.
  form.grid->row(1).checkState(u"1");

  const std::string chosen = folder_.at("chosen");
  host_.add("frm_DialogPath", [chosen](Form& pForm) {
    auto& dialog = static_cast<frm_DialogPath&>(pForm);
    dialog.list_Dir->setPath(toQString(winpath::toWindows(chosen)));
    static_cast<QAbstractButton*>(dialog.control("but_OK"))->click();
  });
  {
    DialogHostScope scope(host_);
    // Selecting the entry opens the dialog synchronously, so it must happen while the scope is
    // active.
    target.setListIndex(choose);
  }
  EXPECT_EQ(form.targetRoot(), rootOf("chosen"));
  EXPECT_EQ(target.listText(target.listCount() - 1), "(Ordner auswählen)");
  EXPECT_EQ(toText(target.listText(target.listCount() - 2)), rootOf("chosen"));
  // The grid was rebuilt: every row unchecked again.
  EXPECT_EQ(form.grid->row(1).checkState(), u"");
  ASSERT_EQ(host_.log().size(), 1u);
  EXPECT_EQ(host_.log()[0].caption.trimmed().toStdString(), "Ordner auswählen");

  // A cancelled dialog leaves "(Ordner auswählen)" showing; Start then refuses to run.
  host_.add("frm_DialogPath click but_Abort");
  {
    DialogHostScope scope(host_);
    target.setListIndex(target.listCount() - 1);
  }
  EXPECT_EQ(form.targetRoot(), u"(Ordner auswählen)");
  tree_->calls.clear();
  start();
  // rfind with start 0 finds only a prefix, so this asserts that no recorded call begins with
  // "copy".
  for (const std::string& call : tree_->calls) EXPECT_EQ(call.rfind("copy", 0), std::string::npos) << call;
  EXPECT_FALSE(fs::exists(folder_.at("(Ordner auswählen)")));
  EXPECT_TRUE(system_.ends.empty());
  EXPECT_TRUE(form.tmr_Check->isEnabled());
}

// The folder dialog opened from either root list, closed by OK or by Abbruch, in both variants,
// inside the application's event loop as the program runs it: the window stays (the dialog is
// not the last window whose closing ends the program), the chosen folder goes in before the last
// entry and is selected, and a cancel keeps the list as it was.
TEST_F(AppInstallerGui, FolderDialogLeavesTheWindowOpen) {
  const Text source = suite("source", {"Beta"});
  suite("chosen", {"Gamma"});
  make("base");
  ::setenv("MORVANE", folder_.at("base").c_str(), 1);
  for (const StarterTraits traits : {StarterTraits{}, StarterTraits{StarterVariant::alt}}) {
    frm_AppInstaller& form = open("-INSTALLER", traits);
    form.showModeless();
    bool quitOnLast = QGuiApplication::quitOnLastWindowClosed();
    QGuiApplication::setQuitOnLastWindowClosed(true);
    // The zero-delay shot runs the script only once exec has started the event loop.
    QTimer::singleShot(0, [&] {
      for (int index : {0, 1}) {
        forms::DropDownList& list = *form.txt_Path[index];
        // count and shownBefore are taken before the dialog so the OK case can be checked for
        // exactly one added entry.
        const size_t count = entries(list).size();
        const int shownBefore = list.listIndex();
        std::string shownFolder;
        // The handler captures this iteration's locals by reference. It runs before they go out of
        // scope because the dialog is shown synchronously inside the scope below.
        host_.add("frm_DialogPath", [&](Form& pForm) {
          auto& dialog = static_cast<frm_DialogPath&>(pForm);
          // The folder is opened as a double click opens it; the chosen-folder line shows it.
          dialog.list_Dir->setPath(toQString(winpath::toWindows(folder_.path())));
          for (int row = 0; row < dialog.list_Dir->count(); ++row) {
            QListWidgetItem* item = dialog.list_Dir->item(row);
            // Emitting the signal imitates a double click on "chosen", which makes the dialog
            // enter that folder before OK.
            if (item->text() == "chosen") Q_EMIT dialog.list_Dir->itemDoubleClicked(item);
          }
          shownFolder = dialog.lab_Current->text().toStdString();
          static_cast<QAbstractButton*>(dialog.control("but_OK"))->click();
        });
        {
          DialogHostScope scope(host_);
          list.setListIndex(list.listCount() - 1);
        }
        EXPECT_NE(shownFolder.find("chosen"), std::string::npos) << shownFolder;
        EXPECT_EQ(entries(list).size(), count + 1);
        EXPECT_EQ(list.listText(list.listCount() - 1), "(Ordner auswählen)");
        EXPECT_EQ(toText(list.currentText()), rootOf("chosen"));

        // Abbruch: the list as it was.
        list.setListIndex(shownBefore);
        const std::vector<std::string> withChosen = entries(list);
        host_.add("frm_DialogPath click but_Abort");
        {
          DialogHostScope scope(host_);
          list.setListIndex(list.listCount() - 1);
        }
        EXPECT_EQ(entries(list), withChosen);
        list.setListIndex(shownBefore);
      }
      // Still running after the dialogs: the loop ends only here.
      QTimer::singleShot(100, [] { QCoreApplication::exit(7); });
    });
    EXPECT_EQ(QCoreApplication::exec(), 7) << "closing the folder dialog ended the installer";
    QGuiApplication::setQuitOnLastWindowClosed(quitOnLast);
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(system_.ends.empty());
    // Hidden before the next variant's open destroys this window.
    form_->hide();
  }
}

// Two applications give four rows, all "..." before the first tick. Each tick resolves exactly one
// row while Start, the package buttons and the lists stay enabled.
TEST_F(AppInstallerGui, CheckPassOneRowPerTick) {
  const Text source = suite("source", {"A", "B"});
  make("target");
  frm_AppInstaller& form =
      open("-INSTALLER -SOURCE \"" + toUtf8(source) + "\" -TARGET \"" + toUtf8(rootOf("target")) + "\"");
  EXPECT_EQ(statuses(), (std::vector<std::string>{"...", "...", "...", "..."}));
  form.tmr_Check_Timer();
  EXPECT_EQ(statuses(), (std::vector<std::string>{"Nicht installiert", "...", "...", "..."}));
  EXPECT_TRUE(form.tmr_Check->isEnabled());
  EXPECT_TRUE(form.but_Start->isEnabled());
  EXPECT_TRUE(form.but_PackageSelect[1]->isEnabled());
  EXPECT_TRUE(form.txt_Path[0]->isEnabled());
  checkAll();
  EXPECT_EQ(statuses(), (std::vector<std::string>{"Nicht installiert", "Nicht installiert",
                                                  "Nicht installiert", "Update möglich"}));
  EXPECT_FALSE(form.tmr_Check->isEnabled());
  // Pins the total number of tree calls made over the whole check pass.
  EXPECT_EQ(tree_->calls.size(), 2u + 1u + 9u);
}

// Copies of "Apps\B" fail. Start first checks every row, with calls 3 and 13 pinned, then copies
// from A and stops after B's failed copy.
TEST_F(AppInstallerGui, StartChecksFirstAndStopsAtTheFirstFailingRow) {
  const Text source = suite("source", {"A", "B", "C"});
  make("target");
  failing_ = {u"Apps\\B\\*.*"};
  system_.mounts = {{folder_.at("source"), 2}};
  frm_AppInstaller& form =
      open("-INSTALLER -SOURCE \"" + toUtf8(source) + "\" -TARGET \"" + toUtf8(rootOf("target")) + "\"");
  start();
  // Every row was checked before the first copy.
  EXPECT_EQ(tree_->calls[3], "folder Redist\\");
  EXPECT_EQ(tree_->calls[13], "copy Apps\\A\\*.* 1");
  EXPECT_EQ(tree_->calls.back(), "copy Apps\\B\\*.* 1");
  // A is "OK" and B "FEHLER". The rows after B keep their check results, since no copy was tried
  // for them.
  EXPECT_EQ(statuses(), (std::vector<std::string>{"OK", "FEHLER", "Nicht installiert", "Nicht installiert",
                                                  "Update möglich"}));
  // After a failure there is no marker file, no registry value, no end and no box; the error shows
  // only in the row.
  EXPECT_FALSE(fs::exists(folder_.at("target/VixRoot.Inf")));
  EXPECT_EQ(machineValue(), "");
  EXPECT_TRUE(system_.ends.empty());
  EXPECT_TRUE(host_.log().empty());
  // The timer runs again, the lists are back, and its next tick brings the buttons back.
  EXPECT_TRUE(form.tmr_Check->isEnabled());
  EXPECT_TRUE(form.txt_Path[0]->isEnabled());
  EXPECT_FALSE(form.but_Start->isEnabled());
  form.tmr_Check_Timer();
  EXPECT_TRUE(form.but_Start->isEnabled());
  EXPECT_TRUE(form.but_PackageSelect[0]->isEnabled());
}

// One row of the base-folder table: drive types for the target and the source mount, the value
// stored before, and whether the target root must be stored afterwards.
struct BasePathCase {
  const char* name;
  int targetType;
  int sourceType;
  const char* before;
  bool written;
};

// Only a run from a stick onto a fixed disk with no earlier value stores the target root. Every
// other case leaves the earlier value, while each case still writes the marker file.
TEST_F(AppInstallerGui, BaseFolderValueAfterASuccessfulRun) {
  const std::vector<BasePathCase> cases = {
      {"stick onto a fixed disk", 3, 2, "", true},
      {"value already set", 3, 2, "Z:\\elsewhere\\", false},
      {"both fixed", 3, 3, "", false},
      {"onto a stick", 2, 2, "", false},
  };
  for (const BasePathCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The value is deleted and optionally seeded before each case, so cases do not see one
    // another's results.
    registry::Registry::resetInstance();
    REGISTRY().DEL().value(HKEY_LOCAL_MACHINE, kBasePath);
    if (*c.before) REGISTRY().STORE().STRINGVAL(HKEY_LOCAL_MACHINE, kBasePath, fromUtf8(c.before));
    const std::string name = c.name;
    // Folders carry the case name so each case installs into a fresh tree.
    const Text source = suite("source " + name, {"A"});
    make("target " + name);
    system_.mounts = {{folder_.at("source " + name), c.sourceType},
                      {folder_.at("target " + name), c.targetType}};
    // "Nein" answers the closing question, so the run leaves no program started and no end.
    host_.add("system click Nein");
    open("-INSTALLER -SOURCE \"" + toUtf8(source) + "\" -TARGET \"" + toUtf8(rootOf("target " + name)) +
         "\"");
    start();
    EXPECT_EQ(machineValue(), c.written ? toUtf8(rootOf("target " + name)) : c.before);
    EXPECT_TRUE(fs::exists(folder_.at("target " + name + "/VixRoot.Inf")));
  }
}

// One closing path: the roots' drive types, whether the system row is installed, the answers
// queued, and the questions, started programs, exit codes and button state expected.
struct EndCase {
  const char* name;
  const char* commandLine;  // after the roots
  bool targetOnStick;
  bool sourceOnStick;
  bool systemInstalled;  // the row "SYS" is installed
  std::vector<std::string> answers;
  std::vector<std::string> questions;
  std::vector<std::vector<std::string>> started;  // with %S source, %T target, %s/%t their drives
  std::vector<int> ends;
  bool buttonsBack;
};

// Each case ends a run through the closing question that fits its drives and the system row.
// "-SYNC" cases ask nothing and decide alone.
TEST_F(AppInstallerGui, ClosingPathsWithTheProgramsStarted) {
  const std::string eject = "Vorgang abgeschlossen. USB Stick jetzt auswerfen?";
  const std::string update =
      "Vorgang abgeschlossen. Systemdateien jetzt aktualisieren und StartCenter aufrufen?";
  const std::string quit = "Vorgang abgeschlossen. Jetzt beenden?";
  const std::vector<std::string> removeSource = {"%SApps\\Tools\\RemoveDrive.exe", "%s", "-l", "in "};
  const std::vector<EndCase> cases = {
      {"onto a stick, yes",
       "",
       true,
       false,
       false,
       {"Ja"},
       {eject},
       {{"%SApps\\Tools\\RemoveDrive.exe", "%t", "-l", "in "}},
       {0},
       false},
      {"onto a stick, no", "", true, false, true, {"Nein"}, {eject}, {}, {}, true},
      {"system updated, yes",
       "",
       false,
       false,
       true,
       {"Ja"},
       {update},
       {{"%TVixStarter.exe", "update", "-LOCALROOT", "%R", "in %T"}},
       {0},
       false},
      {"system updated from a stick",
       "",
       false,
       true,
       true,
       {"Ja"},
       {update},
       {{"%TVixStarter.exe", "update", "-LOCALROOT", "%R", "in %T"}, removeSource},
       {0},
       false},
      {"system updated, no", "", false, false, true, {"Nein"}, {update}, {}, {}, false},
      {"quit, yes", "", false, true, false, {"Ja"}, {quit}, {removeSource}, {0}, false},
      {"quit, no", "", false, false, false, {"Nein"}, {quit}, {}, {}, false},
      {"unattended onto a fixed disk", " -SYNC", false, true, false, {}, {}, {}, {0}, false},
      {"unattended with the system",
       " -SYNC",
       false,
       true,
       true,
       {},
       {},
       {{"%TVixStarter.exe", "update", "-LOCALROOT", "%R", "in %T"}},
       {0},
       false},
      {"unattended onto a stick", " -SYNC", true, false, true, {}, {}, {}, {0}, false},
  };
  // The run counter gives each case its own source and target folders.
  int run = 0;
  for (const EndCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string tag = std::to_string(++run);
    const Text source = suite("source" + tag, {"A"});
    make("target" + tag);
    // Fresh recorder and host per case, so started programs, ends and log entries are only this
    // case's.
    system_ = FakeSystem();
    system_.mounts = {{folder_.at("source" + tag), c.sourceOnStick ? 2 : 3},
                      {folder_.at("target" + tag), c.targetOnStick ? 2 : 3}};
    host_ = ScriptedDialogHost();
    for (const std::string& answer : c.answers) host_.add(QString::fromStdString("system click " + answer));
    // The system row is current unless the case installs it.
    treeStates_.clear();
    // Marking the system items current keeps the system row from installing, so mSystemUpdated
    // stays false.
    if (!c.systemInstalled) {
      for (const char16_t* item :
           {u"Libs\\", u"Apps\\Tools\\", u"Apps\\Starter\\", u"Apps\\StartCenter\\", u"Apps\\Support\\",
            u"Apps\\OSDServer\\", u"Apps\\SysInfo\\", u"Apps\\Watchdog\\"})
        treeStates_[item] = 3;
    }
    const Text target = rootOf("target" + tag);
    frm_AppInstaller& form = open("-INSTALLER -SOURCE \"" + toUtf8(source) + "\" -TARGET \"" +
                                  toUtf8(target) + "\"" + c.commandLine);
    // "-SYNC" cases have already finished inside open; only interactive cases click Start.
    if (std::string(c.commandLine).empty()) start();

    std::vector<std::string> questions;
    // Each logged box must be a system box captioned "Fertig"; its labels joined with " | " form
    // the question text compared below.
    for (const auto& entry : host_.log()) {
      EXPECT_EQ(entry.form, "system");
      EXPECT_EQ(entry.caption, "Fertig");
      questions.push_back(entry.labels.join(" | ").toStdString());
    }
    EXPECT_EQ(questions, c.questions);
    std::vector<std::vector<std::string>> expected = c.started;
    // Placeholders are replaced by the case's real texts. "%S" and "%T" are roots with their
    // trailing backslash, so "%SApps\Tools\RemoveDrive.exe" becomes the source root followed
    // directly by "Apps\Tools\RemoveDrive.exe". "%R", "%s" and "%t" have no backslash.
    for (auto& line : expected) {
      for (std::string& word : line) {
        for (const auto& [mark, value] :
             std::vector<std::pair<std::string, std::string>>{{"%S", toUtf8(source)},
                                                              {"%T", toUtf8(target)},
                                                              {"%R", toUtf8(win("target" + tag))},
                                                              {"%s", toUtf8(win("source" + tag))},
                                                              {"%t", toUtf8(win("target" + tag))}}) {
          for (size_t at = word.find(mark); at != std::string::npos; at = word.find(mark))
            word.replace(at, 2, value);
        }
      }
    }
    EXPECT_EQ(system_.started, expected);
    EXPECT_EQ(system_.ends, c.ends);
    EXPECT_EQ(form.mSystemUpdated(), c.systemInstalled);
    EXPECT_TRUE(fs::exists(folder_.at("target" + tag + "/VixRoot.Inf")));
    // Only when the window did not end: one tick shows whether the controls come back. In these
    // cases that happens only after declining to eject the stick.
    if (c.ends.empty()) {
      form.tmr_Check_Timer();
      EXPECT_EQ(form.but_Start->isEnabled(), c.buttonsBack);
      EXPECT_EQ(form.txt_Path[0]->isEnabled(), c.buttonsBack);
    }
    // Back to the current folder SetUp chose before the next case.
    enter("");
  }
}

// With "-SYNC" the failing copy ends the run with code 1 during open, shows nothing and leaves no
// marker.
TEST_F(AppInstallerGui, UnattendedRunEndsWithOneAfterAFailure) {
  const Text source = suite("source", {"A"});
  make("target");
  failing_ = {u"Apps\\A\\*.*"};
  frm_AppInstaller& form = open("-INSTALLER -SYNC -SOURCE \"" + toUtf8(source) + "\" -TARGET \"" +
                                toUtf8(rootOf("target")) + "\"");
  EXPECT_TRUE(starter_->SILENT);
  EXPECT_TRUE(form.unattended());
  EXPECT_EQ(system_.ends, std::vector<int>{1});
  EXPECT_TRUE(host_.log().empty());
  EXPECT_FALSE(fs::exists(folder_.at("target/VixRoot.Inf")));
  // An error box of the tree operations is answered with Abort without being shown.
  EXPECT_EQ(form.hErrorBox(u"Beim Versuch die Datei '' nach '' zu kopieren ist ein Fehler aufgetreten: x"),
            3);
  EXPECT_TRUE(host_.log().empty());

  // A source that is no folder: no rows, nothing written, exit code 1.
  system_.ends.clear();
  // "missing" is never created, so the source is not a folder.
  open("-INSTALLER -SYNC -SOURCE \"" + folder_.at("missing") + "\" -TARGET \"" + toUtf8(rootOf("target")) +
       "\"");
  EXPECT_EQ(system_.ends, std::vector<int>{1});
  EXPECT_FALSE(fs::exists(folder_.at("target/VixRoot.Inf")));
}

// A target inside the source is refused whether or not it exists yet, however it is reached:
// the unattended run writes nothing, names the reason and ends with 1.
TEST_F(AppInstallerGui, UnattendedRunRefusesATargetInsideTheSource) {
  realTree_ = true;
  const Text source = suite("source", {"A"});
  touch("source/Apps/A/a.txt", "a");
  make("source/Apps/Existing");
  fs::create_symlink(folder_.at("source"), folder_.at("link"));
  make("elsewhere");
  EnvironmentScope environment;
  // The scope undoes the mapping when the test ends.
  environment.set("VIX_DRIVES", "S:=" + folder_.at("source"));
  struct Case {
    const char* what;
    std::string target;
    const char* created;  // what must not appear
  };
  const std::vector<Case> cases = {
      {"an existing folder inside", folder_.at("source/Apps/Existing") + "/", "source/Apps/Existing/Apps"},
      {"a new folder inside", folder_.at("source/New/Suite") + "/", "source/New"},
      {"a new folder through a link", folder_.at("link/New") + "/", "source/New"},
      {"a new folder on another drive letter", "S:\\Neu\\", "source/Neu"},
      {"the source itself", folder_.at("source") + "/", "source/VixRoot.Inf"},
  };
  std::string message;
  for (const Case& c : cases) {
    system_.ends.clear();
    ::testing::internal::CaptureStderr();
    open("-INSTALLER -SYNC -SOURCE \"" + toUtf8(source) + "\" -TARGET \"" + c.target + "\"");
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(system_.ends, std::vector<int>{1}) << c.what;
    // Each case names the path its copy or marker would have created; it must not exist.
    EXPECT_FALSE(fs::exists(folder_.at(c.created))) << c.what;
    EXPECT_TRUE(host_.log().empty()) << c.what;
    EXPECT_NE(said.find("source and target are the same folder or lie inside each other"), std::string::npos)
        << c.what << ": " << said;
  }
  // A neighbour is installed.
  system_.ends.clear();
  open("-INSTALLER -SYNC -SOURCE \"" + toUtf8(source) + "\" -TARGET \"" + folder_.at("elsewhere/New") +
       "/\"");
  EXPECT_EQ(system_.ends, std::vector<int>{0});
  EXPECT_TRUE(fs::exists(folder_.at("elsewhere/New/Apps/A/a.txt")));
}

// A target on a drive letter that is not mapped: the rows show what the target lacks, Start
// shows that the target cannot be made, and no row is marked "OK".
TEST_F(AppInstallerGui, TargetOnAMissingDriveIsAnErrorTheWindowShows) {
  // Without VIX_DRIVES the Q: letter is not mapped. The target text stays as given, and the check
  // shows the rows as not installed, with "Nicht in Quelle" for the third row.
  realTree_ = true;
  const Text source = suite("source", {"A"});
  touch("source/Apps/A/a.txt", "a");
  make("source/Redist");
  touch("source/Redist/r.msi", "r");
  EnvironmentScope environment;
  environment.unset("VIX_DRIVES");
  frm_AppInstaller& form = open("-INSTALLER -SOURCE \"" + toUtf8(source) + "\" -TARGET Q:\\Morvane\\");
  EXPECT_EQ(form.targetRoot(), u"Q:\\Morvane\\");
  checkAll();
  EXPECT_EQ(statuses(),
            (std::vector<std::string>{"Nicht installiert", "Nicht installiert", "Nicht in Quelle"}));

  // The first box is answered with Wiederholen, which retries and shows the same box again;
  // Abbrechen then ends the click.
  host_.add("system click Wiederholen");
  host_.add("system click Abbrechen");
  start();
  ASSERT_EQ(host_.log().size(), 2u);
  for (const auto& entry : host_.log()) {
    EXPECT_EQ(entry.caption, "Fehler");
    EXPECT_TRUE(entry.labels.join("|").contains(
        QString::fromStdU16String(u"Beim Versuch die Datei '" + source +
                                  u"' nach 'Q:\\Morvane\\' zu kopieren ist ein Fehler aufgetreten")))
        << entry.labels.join("|").toStdString();
  }
  // No row becomes "OK" and the window does not end; the check timer is running again.
  EXPECT_EQ(statuses(),
            (std::vector<std::string>{"Nicht installiert", "Nicht installiert", "Nicht in Quelle"}));
  EXPECT_TRUE(system_.ends.empty());
  EXPECT_TRUE(form.tmr_Check->isEnabled());

  // With no line left the box is closed without a button, which ends the click as abort does.
  start();
  ASSERT_EQ(host_.log().size(), 3u);
  EXPECT_EQ(host_.log()[2].actions, QStringList{"closed"});
  EXPECT_TRUE(system_.ends.empty());
}

// Answered with Wiederholen, the box returns 4 and is logged with caption "Fehler". Unloading the
// shown window then ends with 0 and stops the check timer.
TEST_F(AppInstallerGui, ErrorBoxAndClosingTheWindow) {
  const Text source = suite("source", {"A"});
  frm_AppInstaller& form = open("-INSTALLER -SOURCE \"" + toUtf8(source) + "\"");
  host_.add("system click Wiederholen");
  {
    DialogHostScope scope(host_);
    EXPECT_EQ(
        form.hErrorBox(u"Beim Versuch die Datei 'a' nach 'b' zu kopieren ist ein Fehler aufgetreten: x"), 4);
  }
  ASSERT_EQ(host_.log().size(), 1u);
  EXPECT_EQ(host_.log()[0].caption, "Fehler");
  EXPECT_TRUE(host_.log()[0].labels.join("|").contains("nach 'b' zu kopieren"));

  form.showModeless();
  form.unload();
  EXPECT_EQ(system_.ends, std::vector<int>{0});
  EXPECT_FALSE(form.tmr_Check->isEnabled());
}

}  // namespace
