/*
 * Tests the dialog host that answers modal windows by script. It covers parsing of script lines;
 * answering forms by form and control names; one tab-separated log line for each window, with its
 * title, its label text and the actions taken; masking of secret input; the lines of windows still
 * open when the process ends; function answers; the host built from environment variables; and the
 * system box's button sets and Escape key.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "platform/forms/Button.h"
#include "platform/forms/Controls.h"
#include "platform/forms/DialogLog.h"
#include "platform/forms/Form.h"
#include "platform/forms/Label.h"
#include "platform/forms/ListControls.h"
#include "platform/forms/ScriptedDialogHost.h"
#include "platform/forms/SystemMessageBox.h"
#include "platform/forms/TextBox.h"
#include "testing/GuiApp.h"

using namespace vix::forms;

namespace {

// A form with each kind of control a script can drive, in a control array.
class AskForm : public Form {
 public:
  // Each button records choice 1 or 2 and the typed text before unloading, so a window closed
  // without a button leaves choice at 0.
  explicit AskForm(bool masked = false) : Form("frm_Ask") {
    setWindowTitle("Frage");
    setClientSize(300, 120);
    auto* label = new Label(this);
    label->setGeometry(0, 0, 200, 20);
    label->setText("Zeile eins\nZeile zwei");
    input = new TextBox(this);
    input->setMasked(masked);
    nameControl(*input, "txt_Input");
    list = new DropDownList(this);
    list->addItem("Alpha");
    list->addItem("Beta");
    nameControl(*list, "list_Filter");
    for (int i = 0; i < 2; ++i) {
      auto* b = new Button(i ? "&Nein" : "&Ja", this);
      b->setGeometry(10 + 90 * i, 80, 80, 25);
      // The buttons form the control array but_Sel(0) for Ja and but_Sel(1) for Nein, the names a
      // script clicks.
      nameControl(*b, "but_Sel", i);
      connect(b, &Button::clicked, this, [this, i] {
        choice = i + 1;
        typed = input->text();
        unload();
      });
    }
  }
  TextBox* input;
  DropDownList* list;
  int choice = 0;
  QString typed;
};

// A form whose button ends the process after a closing question, as the chooser's Abbruch
// and the installer's "Jetzt beenden?" do.
class EndingForm : public Form {
 public:
  explicit EndingForm(std::function<void()> end) : Form("frm_End") {
    setWindowTitle("Ende");
    setClientSize(200, 80);
    auto* label = new Label(this);
    label->setGeometry(0, 0, 180, 20);
    label->setText("Wirklich?");
    auto* b = new Button("&Abbruch", this);
    b->setGeometry(10, 40, 80, 25);
    nameControl(*b, "but_Abort");
    // The system box is shown and answered inside the click handler, so frm_End is still open when
    // end() runs.
    connect(b, &Button::clicked, this, [end] {
      systemMessageBox("Vorgang abgeschlossen. Jetzt beenden?", "Fertig", SystemButtons::YesNo,
                       SystemIcon::Question);
      end();
    });
  }
};

QString readFile(const QString& path) {
  QFile f(path);
  // A file that cannot be opened reads as empty, so a missing log fails the comparisons.
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(f.readAll());
}

}  // namespace

TEST(ScriptParse, LinesOfActions) {
  // Actions split at semicolons with or without a space, and a type argument keeps its inner
  // double space.
  ScriptAnswer a = parseScriptLine(
      "frm_DialogInput type txt_Input hallo  welt; select list_Filter Text(*.txt);click but_OK");
  ASSERT_TRUE(a.error.isEmpty()) << a.error.toStdString();
  EXPECT_EQ(a.form, "frm_DialogInput");
  ASSERT_EQ(a.actions.size(), 3u);
  EXPECT_EQ(a.actions[0].kind, ScriptAction::Kind::Type);
  EXPECT_EQ(a.actions[0].control, "txt_Input");
  EXPECT_EQ(a.actions[0].argument, "hallo  welt");
  EXPECT_EQ(a.actions[1].kind, ScriptAction::Kind::Select);
  EXPECT_EQ(a.actions[1].argument, "Text(*.txt)");
  EXPECT_EQ(a.actions[2].control, "but_OK");

  EXPECT_EQ(parseScriptLine("system click Ja").actions[0].control, "Ja");
  EXPECT_TRUE(parseScriptLine("* ").actions.empty());
  EXPECT_TRUE(parseScriptLine("* ").error.isEmpty());
  // The first word is always the form, so a line beginning with an action word has no actions.
  EXPECT_EQ(parseScriptLine("type txt_Input x").actions.size(), 0u);  // "type" taken as the form
  for (const char* bad : {"frm_X press but_OK", "frm_X click", "frm_X select list_Filter"})
    EXPECT_FALSE(parseScriptLine(bad).error.isEmpty()) << bad;
}

TEST(ScriptedHostGui, AnswersByFormAndControlNamesAndLogs) {
  useGuiApp();
  ScriptedDialogHost host;
  // The form name and the list item match without regard to case: FRM_ASK answers frm_Ask, and
  // "beta" selects Beta at index 1.
  host.add("FRM_ASK type txt_Input abc def; select list_Filter beta; click but_Sel(1)");
  DialogHostScope scope(host);
  AskForm form;
  form.showModal();
  EXPECT_EQ(form.choice, 2);
  EXPECT_EQ(form.typed, "abc def");
  EXPECT_EQ(form.list->listIndex(), 1);
  ASSERT_EQ(host.log().size(), 1u);
  // Fields are the form name, title, label text with its line break written as \n, and the
  // script's actions.
  EXPECT_EQ(host.log()[0].line(),
            "frm_Ask\tFrage\tZeile eins\\nZeile zwei\ttype txt_Input abc def; select list_Filter beta; click "
            "but_Sel(1)");
  EXPECT_EQ(host.pending(), 0);
}

TEST(ScriptedHostGui, MismatchAndEmptyScriptCloseWithoutAButton) {
  useGuiApp();
  ScriptedDialogHost host;
  host.add("frm_Other click but_OK");
  DialogHostScope scope(host);
  AskForm first;
  // A line for another form is not used: the window closes with choice 0, is logged as closed, and
  // the line stays pending.
  first.showModal();
  EXPECT_EQ(first.choice, 0);
  EXPECT_FALSE(first.isVisible());
  EXPECT_EQ(host.pending(), 1);  // the line waits for its window
  EXPECT_EQ(host.log().back().actions, QStringList{"closed"});

  ScriptedDialogHost empty;
  // The inner scope's empty host answers while it lives, closing the window as well.
  DialogHostScope inner(empty);
  AskForm second;
  second.showModal();
  EXPECT_EQ(second.choice, 0);
  EXPECT_EQ(empty.log().back().actions, QStringList{"closed"});
}

TEST(ScriptedHostGui, FailingActionsAreLoggedAndTheWindowCloses) {
  useGuiApp();
  ScriptedDialogHost host;
  // The failing first action stops the line, so the later click never happens and choice stays 0.
  host.add("* click but_Missing; click but_Sel(0)");
  host.add("frm_Ask select list_Filter Gamma");
  host.add("frm_Ask jump but_Sel(0)");
  DialogHostScope scope(host);
  // The three lines are used in order by three windows in turn.
  for (int i = 0; i < 3; ++i) {
    AskForm form;
    form.showModal();
    EXPECT_EQ(form.choice, 0);
  }
  EXPECT_EQ(host.log()[0].actions, (QStringList{"error: no control but_Missing", "closed"}));
  EXPECT_EQ(host.log()[1].actions, (QStringList{"error: cannot select list_Filter Gamma", "closed"}));
  EXPECT_EQ(host.log()[2].actions, (QStringList{"error: unknown action \"jump\"", "closed"}));
}

TEST(ScriptedHostGui, MaskedTextNeverReachesTheLog) {
  useGuiApp();
  QTemporaryDir dir;
  const QString logPath = dir.filePath("dialogs.log");
  ScriptedDialogHost host;
  host.setLogFile(logPath);
  host.add("frm_Ask type txt_Input Geheim123; click but_Sel(0)");
  DialogHostScope scope(host);
  AskForm form(true);
  form.showModal();
  EXPECT_EQ(form.typed, "Geheim123");
  EXPECT_FALSE(readFile(logPath).contains("Geheim123"));
  // The form receives the real text, while the log shows "(masked)" in its place.
  EXPECT_TRUE(readFile(logPath).contains("type txt_Input (masked); click but_Sel(0)"));
}

TEST(ScriptedHostGui, WindowsOpenWhenTheProcessEndsKeepTheirLogLines) {
  useGuiApp();
  // Named by the first run, so that the death test's own run of this test writes there too.
  static QTemporaryDir dir;
  if (!getenv("VIX_TEST_ENDING_LOG"))
    setenv("VIX_TEST_ENDING_LOG", dir.filePath("log.txt").toLocal8Bit().constData(), 1);
  const QString log = QString::fromLocal8Bit(getenv("VIX_TEST_ENDING_LOG"));
  const auto showEnding = [&](const std::function<void()>& end) {
    ScriptedDialogHost host;
    host.setLogFile(log);
    host.add("frm_End click but_Abort");
    host.add("system click Ja");
    DialogHostScope scope(host);
    EndingForm form(end);
    form.showModal();
  };
  // A window's line is written when the window closes, so the box answered inside frm_End's click
  // comes first and frm_End follows.
  const QString expected =
      "system\tFertig\tVorgang abgeschlossen. Jetzt beenden?\tclick Ja\n"
      "frm_End\tEnde\tWirklich?\tclick but_Abort\n";
  // The threadsafe style runs this test again in a child process; the child finds the variable
  // already set and writes to the parent's file.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // _exit skips exit handlers, so only the explicit writePendingWindowLines puts frm_End's line in
  // the file.
  EXPECT_EXIT(showEnding([] {
                writePendingWindowLines();
                _exit(3);
              }),
              ::testing::ExitedWithCode(3), "");
  EXPECT_EQ(readFile(log), expected);
  // A process that ends through exit() writes them by itself.
  QFile::remove(log);
  EXPECT_EXIT(showEnding([] { std::exit(4); }), ::testing::ExitedWithCode(4), "");
  EXPECT_EQ(readFile(log), expected);
  // A window whose line went ahead and which then stays open after all is not logged twice.
  QFile::remove(log);
  showEnding([] { writePendingWindowLines(); });
  EXPECT_EQ(readFile(log), expected);
}

TEST(ScriptedHostGui, FunctionAnswersDriveTheShownFormWithInput) {
  useGuiApp();
  ScriptedDialogHost host;
  // A function answer drives the form itself and is logged as "handled".
  host.add("frm_Ask", [](Form& form) {
    QTest::keyClicks(form.control("txt_Input"), "xy");
    static_cast<QAbstractButton*>(form.control("but_Sel(0)"))->click();
  });
  DialogHostScope scope(host);
  AskForm form;
  form.showModal();
  EXPECT_EQ(form.typed, "xy");
  EXPECT_EQ(host.log()[0].actions, QStringList{"handled"});
}

TEST(EnvironmentHostGui, ScriptFileAnswersLogsAndClosesWhenItRunsOut) {
  useGuiApp();
  QTemporaryDir dir;
  const QString script = dir.filePath("script.txt"), log = dir.filePath("log.txt");
  {
    QFile f(script);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // A comment line, a blank line, and the spaces around an answer are all passed over.
    f.write("# answers\n\nfrm_Ask click but_Sel(0)\n  system click Nein  \n");
  }
  setenv("VIX_DIALOG_SCRIPT", script.toLocal8Bit().constData(), 1);
  setenv("VIX_DIALOG_LOG", log.toLocal8Bit().constData(), 1);
  // The variables are read when the host is made, so unsetting them afterwards does not change it.
  auto host = makeEnvironmentDialogHost();
  unsetenv("VIX_DIALOG_SCRIPT");
  unsetenv("VIX_DIALOG_LOG");
  DialogHostScope scope(*host);

  AskForm form;
  form.showModal();
  EXPECT_EQ(form.choice, 1);
  EXPECT_EQ(systemMessageBox("Weiter?", "Fertig", SystemButtons::YesNo, SystemIcon::Question),
            systemResult::kNo);
  AskForm late;
  late.showModal();
  // The script is used up, so the third window is closed without a button.
  EXPECT_EQ(late.choice, 0);
  EXPECT_EQ(readFile(log),
            "frm_Ask\tFrage\tZeile eins\\nZeile zwei\tclick but_Sel(0)\n"
            "system\tFertig\tWeiter?\tclick Nein\n"
            "frm_Ask\tFrage\tZeile eins\\nZeile zwei\tclosed\n");

  // A script file that cannot be read still yields a host, and that host closes the window.
  setenv("VIX_DIALOG_SCRIPT", dir.filePath("missing.txt").toLocal8Bit().constData(), 1);
  auto unread = makeEnvironmentDialogHost();
  unsetenv("VIX_DIALOG_SCRIPT");
  DialogHostScope inner(*unread);
  AskForm lost;
  lost.showModal();
  EXPECT_EQ(lost.choice, 0);
}

TEST(SystemMessageBoxGui, ButtonSetsKeysAndClosing) {
  useGuiApp();
  struct Case {
    SystemButtons buttons;
    const char* script;
    int result;
  };
  // Button captions match without regard to case. A line with no action closes the box: YesNo
  // gives kNone, OkCancel gives kCancel, and OK alone gives kOk.
  for (const Case& c :
       {Case{SystemButtons::YesNo, "system click Ja", systemResult::kYes},
        Case{SystemButtons::AbortRetryIgnore, "system click ignorieren", systemResult::kIgnore},
        Case{SystemButtons::AbortRetryIgnore, "system click Wiederholen", systemResult::kRetry},
        Case{SystemButtons::YesNo, "system", systemResult::kNone},
        Case{SystemButtons::OkCancel, "system", systemResult::kCancel},
        Case{SystemButtons::Ok, "system", systemResult::kOk}}) {
    ScriptedDialogHost host;
    host.add(c.script);
    DialogHostScope scope(host);
    EXPECT_EQ(systemMessageBox("Text", "Titel", c.buttons, SystemIcon::Critical), c.result) << c.script;
  }
  // Escape answers with a cancel button only.
  for (auto [buttons, result] : {std::pair{SystemButtons::YesNoCancel, systemResult::kCancel},
                                 std::pair{SystemButtons::YesNo, systemResult::kNone}}) {
    ScriptedDialogHost host;
    // Escape answers YesNoCancel with cancel, but gives no answer on YesNo, whose result stays
    // kNone.
    host.add("system", [](Form& form) { pressKey(&form, Qt::Key_Escape); });
    DialogHostScope scope(host);
    EXPECT_EQ(systemMessageBox("Text", "Titel", buttons, SystemIcon::None), result);
  }
}
