// The start-up windows as the program shows them, answered by the scripted dialog host: each
// window's form, caption, texts, icon and answer, and the base folder's question and folder
// loop, the messages that end the start and the help text shown through them.
#include "starter/windows/ProgramWindows.h"

#include "corelib/cls_Registry.h"
#include "starter/flow/BaseFolder.h"
#include "starter/flow/HelpText.h"
#include "starter/flow/RootHandOver.h"
#include "starter/flow/cls_Starter.h"
#include "starter/tests/StarterFixture.h"
#include "winui/frm_DialogPath.h"
#include "winui/frm_DialogText.h"

#include <QAbstractButton>
#include <QPlainTextEdit>

#include "platform/forms/Button.h"
#include "platform/forms/FolderListBox.h"
#include "platform/forms/Form.h"
#include "platform/forms/Image.h"
#include "platform/forms/QtText.h"
#include "platform/forms/ScriptedDialogHost.h"
#include "testing/GuiApp.h"

using namespace vix;

using namespace vix::starter;
using forms::DialogHostScope;
using forms::Form;
using forms::ScriptedDialogHost;
using vix::testing::ProcessEnded;

namespace {

// The base folder value, written under both HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE once a suite
// folder is accepted.
constexpr const char16_t* kMorvane = u"Software\\Morvane\\Config\\BasePath";

class StarterWindowsGui : public vix::testing::StarterSandbox {
 protected:
  void SetUp() override {
    // The GUI application is set up before the sandbox's own SetUp.
    useGuiApp();
    StarterSandbox::SetUp();
  }

  // The forms shown, in order, and each logged line.
  static std::vector<std::string> forms(const ScriptedDialogHost& pHost) {
    // One form name per window shown, in the order of the host's log.
    std::vector<std::string> names;
    for (const forms::DialogLogEntry& entry : pHost.log()) names.push_back(entry.form.toStdString());
    return names;
  }
  static std::string line(const ScriptedDialogHost& pHost, size_t pIndex) {
    // An index past the log gives an empty text, so a short log fails the comparison instead of
    // reading out of range.
    return pIndex < pHost.log().size() ? pHost.log()[pIndex].line().toStdString() : std::string();
  }

  // An answer for the folder dialog: goes to pFolder (native) and clicks pButton.
  static std::function<void(Form&)> chooseFolder(std::string pFolder, const char* pButton = "but_OK") {
    // The lambda keeps copies of the folder and button name, because it runs later, when the
    // dialog opens; the button is found by its control name.
    return [pFolder, pButton](Form& pForm) {
      auto& form = static_cast<frm_DialogPath&>(pForm);
      form.list_Dir->setPath(toQString(winpath::toWindows(pFolder)));
      static_cast<QAbstractButton*>(form.control(pButton))->click();
    };
  }

  // The process end of the windows under test: it throws, so the test sees where it stopped.
  ProgramWindows real_{[] { throw ProcessEnded{}; }};
};

// Each window is checked for its result and the start of its log line. Style 4 answers 6 for the
// first button, 7 for the second and 0 when closed. A folder dialog that is aborted or closed
// gives an empty text. The error message uses the caption "Fehler!".
TEST_F(StarterWindowsGui, EachWindowWithItsFormTextsAndAnswer) {
  make("pick");
  struct Case {
    const char* name;
    std::function<Variant(ProgramWindows&)> call;
    const char* answer;  // a script line; "" leaves the window to be closed
    Variant result;
    const char* logged;  // form, caption and labels as the log writes them
  };
  const std::vector<Case> cases = {
      {"system message",
       [](ProgramWindows& w) {
         w.systemMessage(u"Kein Ordner", true);
         return Variant();
       },
       "system click OK", Variant(), "system\t\tKein Ordner\tclick OK"},
      {"system message closed",
       [](ProgramWindows& w) {
         w.systemMessage(u"Hinweis", false);
         return Variant();
       },
       "", Variant(), "system\t\tHinweis"},
      {"message yes", [](ProgramWindows& w) { return Variant(w.message(u"Festlegen?", 4, u"FEHLER", u"")); },
       "frm_DialogMessage click but_Sel(0)", Variant(int32_t(6)), "frm_DialogMessage\tFEHLER\tFestlegen?"},
      {"message no", [](ProgramWindows& w) { return Variant(w.message(u"Festlegen?", 4, u"FEHLER", u"")); },
       "frm_DialogMessage click but_Sel(1)", Variant(int32_t(7)), "frm_DialogMessage\tFEHLER\tFestlegen?"},
      {"message closed",
       [](ProgramWindows& w) { return Variant(w.message(u"Festlegen?", 4, u"FEHLER", u"")); }, "",
       Variant(int32_t(0)), "frm_DialogMessage\tFEHLER\tFestlegen?"},
      {"error",
       [](ProgramWindows& w) {
         w.errorMessage(u"Falscher Ordner");
         return Variant();
       },
       "frm_DialogMessage click but_Sel(0)", Variant(), "frm_DialogMessage\tFehler!\tFalscher Ordner"},
      {"folder abort", [](ProgramWindows& w) { return Variant(w.folder(u"Ordner wählen")); },
       "frm_DialogPath click but_Abort", Variant(u""), "frm_DialogPath\t Ordner wählen"},
      {"folder closed", [](ProgramWindows& w) { return Variant(w.folder(u"Ordner wählen")); }, "",
       Variant(u""), "frm_DialogPath\t Ordner wählen"},
      {"text",
       [](ProgramWindows& w) {
         w.text(u"Zeile", u"Info:");
         return Variant();
       },
       "frm_DialogText click but_OK", Variant(), "frm_DialogText\tInfo:"},
  };
  for (const Case& c : cases) {
    ScriptedDialogHost host;
    if (*c.answer) host.add(c.answer);
    DialogHostScope scope(host);
    EXPECT_EQ(c.call(real_), c.result) << c.name;
    ASSERT_EQ(host.log().size(), 1u) << c.name;
    // A prefix test, since the log line may go on with the answer given.
    EXPECT_EQ(line(host, 0).rfind(c.logged, 0), 0u) << c.name << ": " << line(host, 0);
    // Zero pending means every scripted answer was used.
    EXPECT_EQ(host.pending(), 0) << c.name;
  }
}

TEST_F(StarterWindowsGui, SystemMessageCarriesTheErrorIconOnlyWhenAsked) {
  for (const bool errorIcon : {true, false}) {
    int icons = -1;
    ScriptedDialogHost host;
    // The handler closes the form itself, because no button is clicked.
    host.add("system", [&icons](Form& pForm) {
      icons = static_cast<int>(pForm.findChildren<forms::Image*>().size());
      pForm.close();
    });
    DialogHostScope scope(host);
    real_.systemMessage(u"Text", errorIcon);
    // The form holds exactly one image when the error icon is asked for, and none otherwise.
    EXPECT_EQ(icons, errorIcon ? 1 : 0) << errorIcon;
  }
}

TEST_F(StarterWindowsGui, FolderDialogGivesTheChosenFolderWithABackslash) {
  make("pick/Suite Ordner");
  ScriptedDialogHost host;
  host.add("frm_DialogPath", chooseFolder(folder_.at("pick/Suite Ordner")));
  DialogHostScope scope(host);
  // The chosen folder comes back as a Windows path with a trailing backslash.
  EXPECT_EQ(real_.folder(u"Ordner zur Morvane Suite wählen"), win("pick/Suite Ordner") + u"\\");
  EXPECT_EQ(forms(host), std::vector<std::string>{"frm_DialogPath"});
}

// Searching upward from cwd/below finds no VixRoot.inf, so the user is asked. "No" gives false,
// and aborting the folder dialog gives false. A folder without the marker brings an error, then
// the question again, then the dialog. An accepted folder sets gBasePath, is stored under both
// registry roots and becomes the working directory.
TEST_F(StarterWindowsGui, MissingMarkerAsksThenLoopsThroughTheFolderDialog) {
  make("suite");
  touch("suite/VixRoot.inf");
  make("empty");
  make("cwd/below");
  enter("cwd/below");
  const std::string question =
      "frm_DialogMessage\tFEHLER: Morvne Suite Ordner nicht gefunden!\tDie Morvane Suite konnte nicht "
      "gefunden werden.";
  struct Case {
    const char* name;
    std::vector<std::function<void(ScriptedDialogHost&)>> answers;
    bool result;
    std::vector<std::string> shown;
  };
  // say adds a script line; pick adds a handler that answers the folder dialog.
  const auto say = [](const char* pLine) { return [pLine](ScriptedDialogHost& pHost) { pHost.add(pLine); }; };
  const auto pick = [](std::string pFolder, const char* pButton = "but_OK") {
    return [pFolder, pButton](ScriptedDialogHost& pHost) {
      pHost.add("frm_DialogPath", chooseFolder(pFolder, pButton));
    };
  };
  const std::vector<Case> cases = {
      {"no", {say("frm_DialogMessage click but_Sel(1)")}, false, {"frm_DialogMessage"}},
      {"yes then cancel",
       {say("frm_DialogMessage click but_Sel(0)"), pick(folder_.at("suite"), "but_Abort")},
       false,
       {"frm_DialogMessage", "frm_DialogPath"}},
      {"closed question starts the loop",
       {pick(folder_.at("suite"))},
       true,
       {"frm_DialogMessage", "frm_DialogPath"}},
      {"yes, a wrong folder, then the suite",
       {say("frm_DialogMessage click but_Sel(0)"), pick(folder_.at("empty")),
        say("frm_DialogMessage click but_Sel(0)"), pick(folder_.at("suite"))},
       true,
       {"frm_DialogMessage", "frm_DialogPath", "frm_DialogMessage", "frm_DialogPath"}},
  };
  for (const Case& c : cases) {
    // Resetting the registry and deleting both keys means no base path stored by an earlier case
    // can end the search early.
    registry::Registry::resetInstance();
    REGISTRY().DEL().KEY(HKEY_CURRENT_USER, u"Software\\Morvane", false);
    REGISTRY().DEL().KEY(HKEY_LOCAL_MACHINE, u"Software\\Morvane", false);
    enter("cwd/below");
    ScriptedDialogHost host;
    // The closed question: a first answer for another form leaves the question unanswered.
    for (const auto& answer : c.answers) answer(host);
    DialogHostScope scope(host);
    // GETBASEPATH returns whether a suite folder was found.
    EXPECT_EQ(BaseFolder(u"Notizen", &real_).GETBASEPATH(true, true), c.result) << c.name;
    EXPECT_EQ(forms(host), c.shown) << c.name;
    EXPECT_EQ(line(host, 0).rfind(question, 0), 0u) << c.name << ": " << line(host, 0);
    EXPECT_EQ(host.pending(), 0) << c.name;
    const Text stored = REGISTRY().READ().STRINGVAL(HKEY_CURRENT_USER, kMorvane, u"", 1000);
    if (c.result) {
      EXPECT_EQ(gBasePath, win("suite") + u"\\") << c.name;
      EXPECT_EQ(stored, gBasePath) << c.name;
      EXPECT_EQ(REGISTRY().READ().STRINGVAL(HKEY_LOCAL_MACHINE, kMorvane, u"", 1000), gBasePath) << c.name;
      EXPECT_EQ(std::filesystem::current_path().string(), folder_.at("suite")) << c.name;
    } else {
      EXPECT_EQ(stored, u"") << c.name;
    }
    // Only the four-window case shows the wrong-folder error as its third window and names the
    // folder dialog's title in its second.
    if (c.shown.size() == 4) {
      EXPECT_EQ(
          line(host, 2).rfind("frm_DialogMessage\tFehler!\tDer gewählte Ordner scheint nicht korrekt zu "
                              "sein! Die Datei VixRoot.inf wurde dort nicht gefunden! Wählen Sie einen "
                              "anderen Ordner",
                              0),
          0u)
          << line(host, 2);
      EXPECT_NE(line(host, 1).find("Ordner zur Morvane Suite wählen"), std::string::npos) << line(host, 1);
    }
  }
}

// -LOCALROOT followed by a name that is no folder brings a system message. It shows the
// upper-cased path with a backslash and the full command line. Then the process ends, which throws
// ProcessEnded here.
TEST_F(StarterWindowsGui, RootThatIsNoFolderEndsAfterTheSystemMessage) {
  make("cwd");
  enter("cwd");
  ScriptedDialogHost host;
  host.add("system click OK");
  DialogHostScope scope(host);
  EXPECT_THROW(BaseFolder(u"-LOCALROOT Notizen", &real_).GETBASEPATH(true, true), ProcessEnded);
  EXPECT_EQ(forms(host), std::vector<std::string>{"system"});
  EXPECT_EQ(line(host, 0),
            "system\t\tMorvane Base Path ("
            "NOTIZEN\\) verweist nicht auf ein gültiges Verzeichnis! (Kommandozeile: "
            "-LOCALROOT Notizen)\tclick OK");
}

// MORVANE points at a folder with the marker but no starter. The hand-over from the copy then ends
// after a message naming that folder.
TEST_F(StarterWindowsGui, HandOverWithoutAStarterEndsAfterTheSystemMessage) {
  make("suite");
  touch("suite/VixRoot.inf");
  make("copy");
  ::setenv("MORVANE", folder_.at("suite").c_str(), 1);
  ScriptedDialogHost host;
  host.add("system click OK");
  DialogHostScope scope(host);
  EXPECT_THROW(RootHandOver(u"", win("copy") + u"\\", real_).PRESTARTER(), ProcessEnded);
  EXPECT_EQ(forms(host), std::vector<std::string>{"system"});
  EXPECT_EQ(line(host, 0), "system\t\tDer Vix Starter konnte nicht gefunden werden! (" +
                               toUtf8(win("suite")) + ")\tclick OK");
}

// HELP shows HelpText::build() in a text window captioned "Info:".
TEST_F(StarterWindowsGui, HelpShowsTheHelpTextUnderInfo) {
  QString shown;
  ScriptedDialogHost host;
  host.add("frm_DialogText", [&shown](Form& pForm) {
    auto& form = static_cast<frm_DialogText&>(pForm);
    shown = form.txt_Text->toPlainText();
    form.but_OK->click();
  });
  DialogHostScope scope(host);
  cls_Starter starter(StarterTraits{}, real_);
  starter.HELP();
  EXPECT_EQ(forms(host), std::vector<std::string>{"frm_DialogText"});
  EXPECT_EQ(host.log()[0].caption.toStdString(), "Info:");
  QString expected = toQString(HelpText::build());
  // The text box holds "\n" line ends, so the built text's "\r\n" are changed before comparing.
  expected.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  EXPECT_EQ(shown.toStdString(), expected.toStdString());
  EXPECT_TRUE(shown.startsWith("Vix Starter - Version ")) << shown.left(40).toStdString();
}

}  // namespace
