// The pending-actions window shown through the scripted dialog host: its controls and texts,
// the list lines and their numbering, the warning area cut off and shown again, every button
// with Enter, Escape and the close box, the starter windows' call with a new window each time,
// and a run of both installation windows answered from VIX_DIALOG_SCRIPT.
#include "starter/windows/frm_AppUpdateNeeded.h"

#include "starter/tests/StarterFixture.h"
#include "starter/windows/ProgramWindows.h"

#include <QFile>

#include "platform/forms/ScriptedDialogHost.h"
#include "testing/GuiApp.h"

using namespace vix;

using namespace vix::starter;
using forms::DialogHostScope;
using forms::Form;
using forms::ScriptedDialogHost;

namespace {

// The message expected after the dash of a line whose file could not be written for lack of
// rights.
const char16_t* const kRights =
    u"Ihnen fehlen die erforderlichen Berechtigungen - Fragen Sie Ihren Administrator!";
// The message expected after the dash of a line whose file is in use.
const char16_t* const kInUse =
    u"Die Datei ist derzeit in Verwendung oder schreibgeschützt und kann nicht aktualisiert werden!";
// The text of the warning area, which is also logged only when the area shows.
const char* const kUsage =
    "ACHTUNG: Einige Dateien sind noch in Verwendung durch geöffnete Programme! Schließen Sie die "
    "geöffneten Programm und klicken Sie auf 'Neu prüfen', damit alle Updates installiert werden können. "
    "Wenn Sie ohne die Installation der Updates fortfahren kann es sein, dass einige Anwendungen "
    "möglicherweise nicht korrekt funktionieren.";

// The client heights: as designed (6300 twips), and without the warning area (64 + 5 pixels).
constexpr int kTall = 420;
// 420 - 64 - 5 = 351: the warning area's 64 pixels and the 5 pixels under it are cut off.
constexpr int kShort = 351;

// An action line is its kind, then slash-separated paths; the list shows only the file name after
// the last backslash of the first path, here "vixshared.dll".
const Text kCopy = u"COPY/Libs\\Shared\\bin\\vixshared.dll/C:\\Windows\\SysWOW64\\vixshared.dll";
const Text kRegister = u"REGISTER/Libs\\Grid\\bin\\ocx\\kelgrid.ocx/C:\\Windows\\SysWOW64\\kelgrid.ocx";
const Text kInstall = u"INSTALL/Libs\\Runtime\\bin\\vix_core_rt.msi";
const Text kRegistry = u"REGISTRY/Libs\\Shared\\bin\\settings.vbl";
// An error line is ERROR, the file's path and the message; it is shown as "WARNNUNG: kelgrid.ocx -
// " followed by kInUse.
const Text kInUseError = Text(u"ERROR/C:\\Windows\\SysWOW64\\kelgrid.ocx/") + kInUse;
const Text kRightsError = Text(u"ERROR/Libs\\Shared\\bin\\vixshared.dll/") + kRights;

// Every row of the list as text, top to bottom.
std::vector<std::string> lines(const frm_AppUpdateNeeded& pForm) {
  std::vector<std::string> shown;
  for (int i = 0; i < pForm.lst_Actions->listCount(); ++i)
    shown.push_back(pForm.lst_Actions->listText(i).toStdString());
  return shown;
}

class AppUpdateNeededGui : public vix::testing::StarterSandbox {
 protected:
  void SetUp() override {
    useGuiApp();
    StarterSandbox::SetUp();
  }

  // Shows the form modally; pDrive runs while it is open. Returns the actions logged for it.
  QStringList show(frm_AppUpdateNeeded& pForm, std::function<void(frm_AppUpdateNeeded&)> pDrive) {
    // Each call gets a host of its own, so the log read below belongs to this showing only.
    ScriptedDialogHost host;
    host.add("frm_AppUpdateNeeded", [pDrive](Form& f) { pDrive(static_cast<frm_AppUpdateNeeded&>(f)); });
    DialogHostScope scope(host);
    pForm.showModal();
    // An empty list when the host logged nothing.
    return host.log().empty() ? QStringList() : host.log().front().actions;
  }

  // Whether the four controls of the warning area show, all alike.
  static bool warningShown(const frm_AppUpdateNeeded& pForm) {
    // The label stands for the area; the frame, the retry button and its picture must show and
    // hide with it.
    const bool shown = pForm.lab_Usage->isVisibleTo(&pForm);
    EXPECT_EQ(pForm.frm_Usage->isVisibleTo(&pForm), shown);
    EXPECT_EQ(pForm.but_Retry->isVisibleTo(&pForm), shown);
    EXPECT_EQ(pForm.pic_Retry->isVisibleTo(&pForm), shown);
    return shown;
  }
};

TEST_F(AppUpdateNeededGui, ControlsCaptionsAndTexts) {
  frm_AppUpdateNeeded form;
  EXPECT_EQ(form.formName(), "frm_AppUpdateNeeded");
  EXPECT_EQ(form.windowTitle().toStdString(), "Update notwendig");
  EXPECT_EQ(form.size(), QSize(625, kTall));
  EXPECT_EQ(form.windowFlags() & Qt::WindowType_Mask, Qt::Tool);
  EXPECT_TRUE(form.windowFlags().testFlag(Qt::WindowCloseButtonHint));
  EXPECT_FALSE(form.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
  EXPECT_FALSE(form.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
  // RETRY, OK and ACTIONS start cleared, before any showing.
  EXPECT_FALSE(form.RETRY);
  EXPECT_FALSE(form.OK);
  EXPECT_TRUE(form.ACTIONS.empty());

  const std::vector<std::pair<forms::Label*, const char*>> labels = {
      {form.lab_Title, "Update notwendig"},
      {form.Label4, "Die folgenden Dateien können jetzt aktualisiert werden."},
      {form.Label2, "Dateien die aktualisiert werden  müssen"},
      {form.lab_Usage, kUsage},
  };
  for (const auto& [label, text] : labels) {
    EXPECT_EQ(label->text().toStdString(), text);
    EXPECT_LE(label->textSize(label->width()).width(), label->width()) << text;
    EXPECT_LE(label->textSize(label->width()).height(), label->height()) << text;
  }
  // The frame around the warning text holds the text, below the list, which lies below its
  // heading.
  EXPECT_TRUE(form.frm_Usage->geometry().contains(form.lab_Usage->geometry()));
  EXPECT_LT(form.Label2->geometry().bottom(), form.lst_Actions->y());
  EXPECT_LT(form.lst_Actions->geometry().bottom(), form.frm_Usage->y());

  const std::vector<std::pair<forms::Button*, const char*>> buttons = {{form.but_Abort, "&Abbruch"},
                                                                       {form.but_Retry, "&Neu prüfen"},
                                                                       {form.but_Ignore, "Ignorieren"},
                                                                       {form.but_OK, "&Installieren"}};
  for (const auto& [button, caption] : buttons) {
    EXPECT_EQ(button->caption().toStdString(), caption);
    EXPECT_EQ(button->parentWidget(), form.Picture2) << caption;
  }
  // The bar from left to right.
  const std::vector<QWidget*> bar = {form.but_Abort, form.pic_Retry, form.but_Retry, form.but_Ignore,
                                     form.but_OK};
  // Each control ends strictly left of where the next begins, so none overlap.
  for (size_t i = 1; i < bar.size(); ++i) EXPECT_LT(bar[i - 1]->geometry().right(), bar[i]->x()) << i;
  EXPECT_EQ(form.pic_Retry->parentWidget(), form.Picture2);
  ASSERT_TRUE(form.pic_Retry->picture());
  EXPECT_FALSE(form.pic_Retry->picture()->isEmpty());
  ASSERT_TRUE(form.pic_Header->picture());
  EXPECT_FALSE(form.pic_Header->picture()->isEmpty());
  // Retry is the default, so Return chooses retry, but only while the button shows.
  EXPECT_EQ(form.defaultButton(), form.but_Retry);
  EXPECT_EQ(form.cancelButton(), form.but_Abort);
  // Hidden before showing with no actions.
  EXPECT_FALSE(warningShown(form));
  for (const char* name :
       {"pic_Header", "lab_Title", "Label4", "Label2", "lst_Actions", "frm_Usage", "lab_Usage", "Picture2",
        "but_Retry", "pic_Retry", "but_Ignore", "but_OK", "but_Abort"}) {
    EXPECT_NE(form.control(name), nullptr) << name;
  }
}

TEST_F(AppUpdateNeededGui, LinesNumberedByPositionAndTheWarningAreaShownOnce) {
  struct Case {
    const char* name;
    std::vector<Text> actions;
    std::vector<std::string> lines;
    bool warning;
  };
  const std::vector<Case> cases = {
      {"empty list", {}, {}, false},
      {"every kind without an error",
       {kCopy, kRegister, kInstall, kRegistry},
       {"1 | Aktualisierung: vixshared.dll", "2 | Aktualisierung: kelgrid.ocx",
        "3 | Aktualisierung: vix_core_rt.msi", "4 | Aktualisierung: settings.vbl"},
       false},
      {"an error second of three",
       {kCopy, kInUseError, kInstall},
       {"1 | Aktualisierung: vixshared.dll", "2 | WARNNUNG: kelgrid.ocx - " + toUtf8(kInUse),
        "3 | Aktualisierung: vix_core_rt.msi"},
       true},
      {"two errors, the area once",
       {kRightsError, kRegistry, kInUseError},
       {"1 | WARNNUNG: vixshared.dll - " + toUtf8(kRights), "2 | Aktualisierung: settings.vbl",
        "3 | WARNNUNG: kelgrid.ocx - " + toUtf8(kInUse)},
       true},
      {"an error without its message", {u"ERROR/Libs\\A\\bin\\a.dll"}, {"1 | WARNNUNG: a.dll - "}, true},
      {"only the first field tells an error",
       {u"COPY/Libs\\ERROR\\bin\\a.dll/C:\\Windows\\System32\\a.dll", u"error/Libs\\A\\bin\\b.dll/klein"},
       {"1 | Aktualisierung: a.dll", "2 | Aktualisierung: b.dll"},
       false},
  };
  for (const Case& c : cases) {
    frm_AppUpdateNeeded form;
    form.ACTIONS = c.actions;
    std::vector<std::string> shown;
    // Starts opposite to the expected value, so a handler that never ran fails the check.
    bool warning = !c.warning;
    QSize size;
    QStringList logged;
    ScriptedDialogHost host;
    host.add("frm_AppUpdateNeeded", [&](Form&) {
      shown = lines(form);
      warning = warningShown(form);
      size = form.size();
      EXPECT_EQ(form.Picture2->geometry().bottom(), form.height() - 1) << c.name;
      // The bar covers the warning area of a short window and stands 5 pixels below it otherwise.
      if (c.warning) {
        // With the warning the bar stands 5 pixels below the area's last row; without it the bar
        // moves up onto the area's top.
        EXPECT_EQ(form.Picture2->y(), form.frm_Usage->geometry().bottom() + 1 + 5) << c.name;
      } else {
        EXPECT_EQ(form.Picture2->y(), form.frm_Usage->y()) << c.name;
      }
    });
    {
      DialogHostScope scope(host);
      form.showModal();
    }
    EXPECT_EQ(shown, c.lines) << c.name;
    EXPECT_EQ(warning, c.warning) << c.name;
    // The window is 420 pixels high with the warning and 351 without.
    EXPECT_EQ(size, QSize(625, c.warning ? kTall : kShort)) << c.name;
    ASSERT_EQ(host.log().size(), 1u) << c.name;
    // The warning text is logged only while its area shows.
    EXPECT_EQ(host.log()[0].labels.contains(QString::fromUtf8(kUsage)), c.warning) << c.name;
    // Showing and answering by the host leave ACTIONS as they were.
    EXPECT_EQ(form.ACTIONS, c.actions) << c.name;
  }
}

TEST_F(AppUpdateNeededGui, EachButtonKeyAndTheCloseBox) {
  struct Case {
    const char* name;
    // With no error line the retry button is hidden.
    bool withError;  // the retry button shows only then
    std::function<void(frm_AppUpdateNeeded&)> act;
    bool retry;
    bool ok;
    bool emptied;
    // True when the action did not close the window, so the host logged "closed" as well.
    bool closedByHost;  // the window was still open after the action
  };
  const std::vector<Case> cases = {
      {"but_Retry", true, [](frm_AppUpdateNeeded& f) { f.but_Retry->click(); }, true, false, false, false},
      {"but_Ignore", false, [](frm_AppUpdateNeeded& f) { f.but_Ignore->click(); }, false, true, true, false},
      {"but_OK", false, [](frm_AppUpdateNeeded& f) { f.but_OK->click(); }, false, true, false, false},
      {"but_OK with warnings", true, [](frm_AppUpdateNeeded& f) { f.but_OK->click(); }, false, true, false,
       false},
      {"but_Abort", true, [](frm_AppUpdateNeeded& f) { f.but_Abort->click(); }, false, false, false, false},
      {"Enter chooses retry", true, [](frm_AppUpdateNeeded& f) { pressKey(f.lst_Actions, Qt::Key_Return); },
       true, false, false, false},
      {"Enter while retry is hidden", false,
       [](frm_AppUpdateNeeded& f) { pressKey(f.lst_Actions, Qt::Key_Return); }, false, false, false, true},
      {"Escape chooses abort", true, [](frm_AppUpdateNeeded& f) { pressKey(f.lst_Actions, Qt::Key_Escape); },
       false, false, false, false},
      {"Escape without warnings", false,
       [](frm_AppUpdateNeeded& f) { pressKey(f.lst_Actions, Qt::Key_Escape); }, false, false, false, false},
      {"close box", true, [](frm_AppUpdateNeeded& f) { f.close(); }, false, false, false, false},
  };
  for (const Case& c : cases) {
    frm_AppUpdateNeeded form;
    const std::vector<Text> actions =
        c.withError ? std::vector<Text>{kCopy, kInUseError} : std::vector<Text>{kCopy};
    form.ACTIONS = actions;
    const QStringList logged = show(form, c.act);
    EXPECT_EQ(form.RETRY, c.retry) << c.name;
    EXPECT_EQ(form.OK, c.ok) << c.name;
    // Only Ignore empties ACTIONS.
    EXPECT_EQ(form.ACTIONS, c.emptied ? std::vector<Text>{} : actions) << c.name;
    EXPECT_EQ(logged, c.closedByHost ? QStringList({"handled", "closed"}) : QStringList{"handled"}) << c.name;
    // Every action, or else the host, leaves the window hidden.
    EXPECT_FALSE(form.isVisible()) << c.name;
  }
}

TEST_F(AppUpdateNeededGui, AbortTakesBackAnEarlierChoice) {
  frm_AppUpdateNeeded form;
  form.ACTIONS = {kCopy};
  form.OK = true;
  // Abort clears OK even when it was set before showing.
  show(form, [](frm_AppUpdateNeeded& f) { f.but_Abort->click(); });
  EXPECT_FALSE(form.OK);
  EXPECT_FALSE(form.RETRY);
}

TEST_F(AppUpdateNeededGui, StarterWindowsShowANewWindowForEveryCall) {
  // An end that throws ProcessEnded, so any process end would leave the test with an exception.
  ProgramWindows windows([] { throw vix::testing::ProcessEnded{}; });
  struct Case {
    const char* name;
    std::vector<Text> actions;
    const char* answer;  // "" leaves the window to the host
    StarterWindows::UpdateChoice choice;
    std::vector<Text> after;
  };
  // One after the other through the same starter windows: a window left over from an earlier
  // call would bring its RETRY, OK and lines along.
  const std::vector<Case> cases = {
      {"retry",
       {kInUseError, kCopy},
       "frm_AppUpdateNeeded click but_Retry",
       {true, false},
       {kInUseError, kCopy}},
      {"install", {kCopy, kInstall}, "frm_AppUpdateNeeded click but_OK", {false, true}, {kCopy, kInstall}},
      {"closed", {kCopy}, "", {false, false}, {kCopy}},
      {"ignore", {kRegistry, kRightsError}, "frm_AppUpdateNeeded click but_Ignore", {false, true}, {}},
      {"abort", {kRightsError}, "frm_AppUpdateNeeded click but_Abort", {false, false}, {kRightsError}},
      {"retry while hidden", {kCopy}, "frm_AppUpdateNeeded click but_Retry", {false, false}, {kCopy}},
  };
  ScriptedDialogHost host;
  for (const Case& c : cases) {
    // An empty answer queues a handler that does nothing, leaving the window for the host to
    // close.
    if (*c.answer) {
      host.add(c.answer);
    } else {
      host.add("frm_AppUpdateNeeded", [](Form&) {});
    }
  }
  std::vector<std::string> shown;
  bool retryAtShowing = true;
  // Queued after the cases, so it answers the extra call below.
  host.add("frm_AppUpdateNeeded", [&](Form& f) {
    auto& form = static_cast<frm_AppUpdateNeeded&>(f);
    shown = lines(form);
    // A window reused from the calls before would show with RETRY or OK still set.
    retryAtShowing = form.RETRY || form.OK;
  });
  DialogHostScope scope(host);
  for (const Case& c : cases) {
    std::vector<Text> list = c.actions;
    const StarterWindows::UpdateChoice choice = windows.updateNeeded(list);
    EXPECT_EQ(choice.retry, c.choice.retry) << c.name;
    EXPECT_EQ(choice.ok, c.choice.ok) << c.name;
    // The list is passed by reference: Ignore empties it, every other answer leaves it as it was.
    EXPECT_EQ(list, c.after) << c.name;
  }
  std::vector<Text> last = {kRegistry};
  windows.updateNeeded(last);
  // A single line, numbered 1, proves the window did not keep the lines of the calls before.
  EXPECT_EQ(shown, std::vector<std::string>{"1 | Aktualisierung: settings.vbl"});
  EXPECT_FALSE(retryAtShowing);
  // One log entry per call, the extra one included.
  EXPECT_EQ(host.log().size(), cases.size() + 1);
}

TEST_F(AppUpdateNeededGui, EnvironmentScriptAnswersBothInstallationWindows) {
  make("run");
  const std::string script = folder_.at("run/answers.txt");
  const std::string log = folder_.at("run/dialogs.log");
  // The answers are used in order: the admin window first, then the two update windows.
  touch("run/answers.txt",
        "# the installation check\nfrm_AppAdmin click but_Ignore\nfrm_AppUpdateNeeded click but_OK\n"
        "frm_AppUpdateNeeded click but_Ignore\n");
  ::setenv("VIX_DIALOG_SCRIPT", script.c_str(), 1);
  ::setenv("VIX_DIALOG_LOG", log.c_str(), 1);
  // The variables are read when the host is made and unset right after, so later hosts do not see
  // them.
  std::unique_ptr<forms::DialogHost> host = forms::makeEnvironmentDialogHost();
  ::unsetenv("VIX_DIALOG_SCRIPT");
  ::unsetenv("VIX_DIALOG_LOG");
  DialogHostScope scope(*host);

  ProgramWindows windows([] { throw vix::testing::ProcessEnded{}; });
  windows.appAdmin();
  std::vector<Text> install = {kCopy, kInUseError};
  const StarterWindows::UpdateChoice installed = windows.updateNeeded(install);
  EXPECT_FALSE(installed.retry);
  EXPECT_TRUE(installed.ok);
  // Installing keeps the list, even with an error line in it.
  EXPECT_EQ(install, (std::vector<Text>{kCopy, kInUseError}));
  std::vector<Text> ignore = {kCopy};
  const StarterWindows::UpdateChoice ignored = windows.updateNeeded(ignore);
  EXPECT_TRUE(ignored.ok);
  // Ignoring empties the list.
  EXPECT_TRUE(ignore.empty());

  QFile file(QString::fromStdString(log));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // SkipEmptyParts drops the empty part after the last line feed.
  const QStringList logged = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(logged.size(), 3);
  EXPECT_EQ(
      logged[0].toStdString(),
      "frm_AppAdmin\tAktualisierung notwendig\tAktualisierung notwendig | Es liegen Aktualisierungen vor, "
      "die derzeit nicht installiert werden können, da die passenden Benutzerrechte fehlen. Bitte wählen Sie "
      "ein Vorgehen aus:\tclick but_Ignore");
  const std::string header =
      "frm_AppUpdateNeeded\tUpdate notwendig\tUpdate notwendig | Die folgenden Dateien können jetzt "
      "aktualisiert "
      "werden. | Dateien die aktualisiert werden  müssen";
  // The first update window had an error line, so the warning text is logged among its labels; the
  // second had none.
  EXPECT_EQ(logged[1].toStdString(), header + " | " + kUsage + "\tclick but_OK");
  EXPECT_EQ(logged[2].toStdString(), header + "\tclick but_Ignore");
}

}  // namespace
