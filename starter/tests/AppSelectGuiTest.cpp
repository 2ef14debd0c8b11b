// The application chooser shown through the scripted dialog host: its controls and texts, the
// chosen id of database and folder lines, the three ways of confirming, the message for no
// choice, the members shown on opening and kept by the close box, help, the process end of
// abort and Escape, the starter windows' chooser, and a run answered from VIX_DIALOG_SCRIPT.
#include "starter/windows/frm_AppSelect.h"

#include <stdlib.h>

#include "starter/flow/HelpText.h"
#include "starter/tests/StarterFixture.h"
#include "starter/windows/ProgramWindows.h"
#include "winui/frm_DialogText.h"

#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>

#include "platform/forms/QtText.h"
#include "platform/forms/ScriptedDialogHost.h"
#include "testing/GuiApp.h"

using namespace vix;

using namespace vix::starter;
using forms::DialogHostScope;
using forms::Form;
using forms::ScriptedDialogHost;

namespace {

// A database line as the main flow writes it: the name, 255 blanks, the id.
Text dbLine(const Text& pName, const Text& pId) {
  // Gives the name, a run of 255 blanks, then the id; for dbLine(u"Notizen", u"NOTIZEN") the
  // chooser is expected to yield "NOTIZEN", while a line without such a run is yielded as it
  // stands, trimmed.
  return pName + Text(255, u' ') + pId;
}

// Each test builds its own chooser on a sandbox with a GUI application, and hands the form end_ so
// that an abort only counts instead of ending the test process.
class AppSelectGui : public vix::testing::StarterSandbox {
 protected:
  void SetUp() override {
    useGuiApp();
    StarterSandbox::SetUp();
  }

  void fill(frm_AppSelect& pForm, const std::vector<Text>& pLines) {
    // Rows keep the order of pLines, so row i of the list is pLines[i] exactly as given, blanks
    // included.
    for (const Text& line : pLines) pForm.lst_App->addItem(toQString(line));
  }
  // Shows the form modally; pDrive runs while it is open.
  void show(frm_AppSelect& pForm, std::function<void(frm_AppSelect&)> pDrive,
            const std::vector<QString>& pFollowing = {}) {
    // A new host for every showing: host_->log() afterwards holds only this showing, which the
    // log-size checks and chooserActions rely on.
    host_ = std::make_unique<ScriptedDialogHost>();
    // The host hands the form over as Form&; the cast back is sound because the entry is keyed to
    // frm_AppSelect.
    host_->add("frm_AppSelect", [pDrive](Form& f) { pDrive(static_cast<frm_AppSelect&>(f)); });
    // Lines queued after the chooser's entry answer dialogs the chooser opens while pDrive runs,
    // such as the message for no choice.
    for (const QString& line : pFollowing) host_->add(line);
    // While the scope lives, showModal is answered by host_ instead of waiting for a person.
    DialogHostScope scope(*host_);
    pForm.showModal();
  }
  // The actions logged for the chooser ("handled", then "closed" when the host closed it).
  QStringList chooserActions() const {
    // Entries of other forms, such as the message box, are skipped; a chooser that was never
    // logged yields an empty list.
    for (const forms::DialogLogEntry& entry : host_->log())
      if (entry.form == "frm_AppSelect") return entry.actions;
    return {};
  }

  // Counts the calls of end_, the process end handed to each form, so a test sees an abort without
  // the process ending.
  int ended_ = 0;
  std::function<void()> end_ = [this] { ++ended_; };
  std::unique_ptr<ScriptedDialogHost> host_;
};

TEST_F(AppSelectGui, ControlsCaptionsAndTexts) {
  frm_AppSelect form(end_);
  // load() builds the controls without showing the form, so no host is needed for these checks.
  form.load();
  EXPECT_EQ(form.formName(), "frm_AppSelect");
  EXPECT_EQ(form.windowTitle().toStdString(), "Applikation wählen");
  EXPECT_EQ(form.size(), QSize(434, 429));
  // Masking keeps only the window type, so the close, minimise and maximise hints are checked
  // apart below.
  EXPECT_EQ(form.windowFlags() & Qt::WindowType_Mask, Qt::Tool);
  EXPECT_TRUE(form.windowFlags().testFlag(Qt::WindowCloseButtonHint));
  EXPECT_FALSE(form.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
  EXPECT_FALSE(form.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
  const std::vector<std::pair<forms::Label*, const char*>> labels = {
      {form.lab_Title, "Applikation wählen"},
      {form.Label4, "Wählen Sie aus, welches Programm Sie starten wollen."},
      {form.Label2, "Gewünschte Applikation:"},
      {form.Label3, "Aufrufparameter:"},
  };
  for (const auto& [label, text] : labels) {
    EXPECT_EQ(label->text().toStdString(), text);
    // textSize(width) measures the text wrapped at the label's width; both bounds together mean no
    // part of the text is cut off.
    EXPECT_LE(label->textSize(label->width()).width(), label->width()) << text;
    EXPECT_LE(label->textSize(label->width()).height(), label->height()) << text;
  }
  const std::vector<std::pair<forms::Button*, const char*>> buttons = {
      {form.but_Abort, "&Abbruch"}, {form.but_Help, "&Hilfe"}, {form.but_OK, "&Starten"}};
  for (const auto& [button, caption] : buttons) {
    EXPECT_EQ(button->caption().toStdString(), caption);
    // Picture2 is the bar at the bottom of the window that holds all three buttons.
    EXPECT_EQ(button->parentWidget(), form.Picture2) << caption;
  }
  EXPECT_LT(form.but_Abort->x(), form.but_Help->x());
  EXPECT_LT(form.but_Help->x(), form.but_OK->x());
  // The default and cancel buttons are what Return and Escape reach; the confirm and abort tests
  // below press those keys.
  EXPECT_EQ(form.defaultButton(), form.but_OK);
  EXPECT_EQ(form.cancelButton(), form.but_Abort);
  EXPECT_EQ(form.opt_CreateLink->text().toStdString(), "Desktopverknüpfung anlegen");
  // QRect::bottom() is y + height - 1, so equality with height - 1 means the bar reaches the
  // window's last pixel row.
  EXPECT_EQ(form.Picture2->geometry().bottom(), form.height() - 1);
  ASSERT_TRUE(form.pic_Header->picture());
  EXPECT_FALSE(form.pic_Header->picture()->isEmpty());
  for (const char* name :
       {"pic_Header", "lab_Title", "Label4", "Label2", "lst_App", "Label3", "txt_Parameters",
        "opt_CreateLink", "Picture2", "but_Help", "but_OK", "but_Abort"}) {
    // control(name) finds the control by its name; each of the twelve names must resolve.
    EXPECT_NE(form.control(name), nullptr) << name;
  }
}

TEST_F(AppSelectGui, EachWayOfConfirmingYieldsTheLinesId) {
  // With " Pro" the name is 124 characters long, so the id stands far right beyond the blanks.
  const Text longName(120, u'N');
  const std::vector<Text> lines = {dbLine(u"Notizen", u"NOTIZEN"), dbLine(longName + u" Pro", u"LONGAPP"),
                                   u"Kalender", u"  Mit Blanken  "};
  struct Line {
    int row;
    const char* id;
  };
  // Database lines yield the id after the blanks, the folder line yields itself, and the padded
  // line yields "Mit Blanken" without its outer blanks.
  const std::vector<Line> rows = {{0, "NOTIZEN"}, {1, "LONGAPP"}, {2, "Kalender"}, {3, "Mit Blanken"}};
  using Way = std::function<void(frm_AppSelect&, int)>;
  const std::vector<std::pair<const char*, Way>> ways = {
      {"but_OK", [](frm_AppSelect& f, int) { f.but_OK->click(); }},
      {"Enter", [](frm_AppSelect& f, int) { pressKey(f.lst_App, Qt::Key_Return); }},
      {"Enter in the text box", [](frm_AppSelect& f, int) { pressKey(f.txt_Parameters, Qt::Key_Enter); }},
      {"double click",
       [](frm_AppSelect& f, int row) {
         // A person's double click: the first click, then the second press that makes it double.
         const QPoint at(20, f.lst_App->visualItemRect(f.lst_App->item(row)).center().y());
         // x = 20 lies within the row and y is the row's own centre, so both clicks land on that
         // row.
         QTest::mouseClick(f.lst_App->viewport(), Qt::LeftButton, {}, at);
         QTest::mouseDClick(f.lst_App->viewport(), Qt::LeftButton, {}, at);
       }},
  };
  for (const auto& [way, confirm] : ways) {
    for (const Line& row : rows) {
      // A fresh form for every way and row, so no choice of an earlier round carries over.
      frm_AppSelect form(end_);
      fill(form, lines);
      show(form, [&](frm_AppSelect& f) {
        f.lst_App->setListIndex(row.row);
        f.txt_Parameters->setText(QStringLiteral("-WAIT"));
        // Row 0 gets 1 (ticked) and row 1 gets 2 (greyed); LINK must come out true for both.
        f.opt_CreateLink->setValue(row.row % 2 ? 2 : 1);  // greyed counts as ticked
        confirm(f, row.row);
      });
      const std::string name = std::string(way) + " row " + std::to_string(row.row);
      EXPECT_EQ(toUtf8(form.SELECTION), row.id) << name;
      EXPECT_EQ(form.PARAMETER, u"-WAIT") << name;
      EXPECT_TRUE(form.LINK) << name;
      // Only "handled" and no "closed": the confirm itself closed the window before the host had
      // to.
      EXPECT_EQ(chooserActions(), QStringList{"handled"}) << name << ": the confirm closed the window";
      // A single entry: confirming with a choice opened no further dialog.
      EXPECT_EQ(host_->log().size(), 1u) << name;
    }
  }
}

TEST_F(AppSelectGui, ConfirmingWithoutAChoiceShowsTheMessageAndKeepsTheWindow) {
  const std::vector<std::pair<const char*, std::function<void(frm_AppSelect&)>>> cases = {
      {"nothing", [](frm_AppSelect&) {}},
      {"focus mark only",
       [](frm_AppSelect& f) {
         // NoUpdate moves only the focus mark to row 1 without selecting it; the chooser must
         // treat that as no choice.
         f.lst_App->selectionModel()->setCurrentIndex(f.lst_App->model()->index(1, 0),
                                                      QItemSelectionModel::NoUpdate);
       }},
  };
  for (const auto& [name, prepare] : cases) {
    frm_AppSelect form(end_);
    // Preset so that the check below shows SELECTION emptied rather than merely left alone.
    form.SELECTION = u"ALT";
    fill(form, {dbLine(u"Notizen", u"NOTIZEN"), u"Kalender"});
    bool stayed = false;
    show(form,
         [&](frm_AppSelect& f) {
           prepare(f);
           f.txt_Parameters->setText(QStringLiteral("-X"));
           f.opt_CreateLink->setValue(1);
           f.but_OK->click();
           // Read right after the click, whose message has already been answered, so it shows the
           // chooser stayed open.
           stayed = f.isVisible();
         },
         {QStringLiteral("frm_DialogMessage click but_Sel(0)")});
    EXPECT_TRUE(stayed) << name;
    // The message is logged first, since its entry ends inside the chooser's, which ends only when
    // the host closes it.
    ASSERT_EQ(host_->log().size(), 2u) << name;
    EXPECT_EQ(
        host_->log()[0].line().toStdString(),
        "frm_DialogMessage\tFehler!\tWählen Sie erst die gewünschte Applikatin aus der Liste aus!\tclick "
        "but_Sel(0)")
        << name;
    // "closed" means the host had to close the chooser after pDrive returned.
    EXPECT_EQ(chooserActions(), (QStringList{"handled", "closed"})) << name;
    EXPECT_EQ(form.SELECTION, u"") << name;
    // The parameter and the link are taken from the controls even when no line was chosen.
    EXPECT_EQ(form.PARAMETER, u"-X") << name;
    EXPECT_TRUE(form.LINK) << name;
  }
}

TEST_F(AppSelectGui, OpeningShowsParameterAndLinkEveryTime) {
  frm_AppSelect form(end_);
  fill(form, {u"Kalender"});
  // One form shown three times: each opening must fill the controls from PARAMETER and LINK again.
  for (const auto& [parameter, link] :
       {std::pair{u"-WAIT", true}, std::pair{u"", false}, std::pair{u"/X", true}}) {
    form.PARAMETER = parameter;
    form.LINK = link;
    QString shownText;
    int shownValue = -1;
    show(form, [&](frm_AppSelect& f) {
      shownText = f.txt_Parameters->text();
      shownValue = f.opt_CreateLink->value();
      // Changes that the close box throws away.
      f.txt_Parameters->setText(QStringLiteral("weg"));
      f.opt_CreateLink->setValue(link ? 0 : 1);
    });
    // Round two expects the empty text, so the "weg" left from round one must not show.
    EXPECT_EQ(toText(shownText), Text(parameter));
    // LINK true shows as 1, false as 0.
    EXPECT_EQ(shownValue, link ? 1 : 0);
  }
}

// The close box leaves all three members as they were, even after a row was chosen and the
// controls edited, and does not end the process.
TEST_F(AppSelectGui, CloseBoxKeepsTheMembers) {
  frm_AppSelect form(end_);
  form.SELECTION = u"ALT";
  form.PARAMETER = u"-P";
  form.LINK = true;
  fill(form, {dbLine(u"Notizen", u"NOTIZEN")});
  show(form, [](frm_AppSelect& f) {
    f.lst_App->setListIndex(0);
    f.txt_Parameters->setText(QStringLiteral("anders"));
    f.opt_CreateLink->setValue(0);
    f.close();
  });
  EXPECT_EQ(form.SELECTION, u"ALT");
  EXPECT_EQ(form.PARAMETER, u"-P");
  EXPECT_TRUE(form.LINK);
  // Only "handled": f.close() closed the window itself.
  EXPECT_EQ(chooserActions(), QStringList{"handled"});
  EXPECT_EQ(ended_, 0);
}

TEST_F(AppSelectGui, AbortAndEscapeEndTheProcess) {
  const std::vector<std::pair<const char*, std::function<void(frm_AppSelect&)>>> cases = {
      {"but_Abort", [](frm_AppSelect& f) { f.but_Abort->click(); }},
      {"Escape in the list", [](frm_AppSelect& f) { pressKey(f.lst_App, Qt::Key_Escape); }},
      {"Escape in the text box", [](frm_AppSelect& f) { pressKey(f.txt_Parameters, Qt::Key_Escape); }},
  };
  for (const auto& [name, abort] : cases) {
    // Reset because end_ and ended_ are shared by all three cases.
    ended_ = 0;
    frm_AppSelect form(end_);
    form.PARAMETER = u"-P";
    fill(form, {u"Kalender"});
    show(form, [&](frm_AppSelect& f) {
      f.lst_App->setListIndex(0);
      abort(f);
    });
    EXPECT_EQ(ended_, 1) << name;
    // Emptied although row 0 was selected before the abort.
    EXPECT_EQ(form.SELECTION, u"") << name;
    // Still "-P": aborting takes over nothing from the controls.
    EXPECT_EQ(form.PARAMETER, u"-P") << name;
  }
}

TEST_F(AppSelectGui, HelpShowsTheHelpTextAndTheWindowStays) {
  frm_AppSelect form(end_);
  fill(form, {u"Kalender"});
  QString text;
  bool stayed = false;
  // Built here rather than through show because a second form, the text dialog, needs a handler of
  // its own.
  host_ = std::make_unique<ScriptedDialogHost>();
  host_->add("frm_AppSelect", [&](Form& f) {
    auto& chooser = static_cast<frm_AppSelect&>(f);
    chooser.but_Help->click();
    stayed = chooser.isVisible();
  });
  host_->add("frm_DialogText", [&](Form& f) {
    auto& dialog = static_cast<frm_DialogText&>(f);
    text = dialog.txt_Text->toPlainText();
    dialog.but_OK->click();
  });
  {
    DialogHostScope scope(*host_);
    form.showModal();
  }
  EXPECT_TRUE(stayed);
  // The text dialog is logged first, since it is closed inside the chooser's handling.
  ASSERT_EQ(host_->log().size(), 2u);
  EXPECT_EQ(host_->log()[0].form.toStdString(), "frm_DialogText");
  EXPECT_EQ(host_->log()[0].caption.toStdString(), "Info:");
  QString expected = toQString(HelpText::build());
  // The dialog's plain text holds bare line feeds, so any CR LF in the built help text is turned
  // into LF before comparing.
  expected.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  EXPECT_EQ(text.toStdString(), expected.toStdString());
  // Help chooses nothing.
  EXPECT_EQ(form.SELECTION, u"");
}

TEST_F(AppSelectGui, StarterWindowsKeepTheOneChooserAndItsMembers) {
  // An end that throws ProcessEnded: any abort would leave the test with an exception instead of
  // ending the process.
  ProgramWindows windows([] { throw vix::testing::ProcessEnded{}; });
  ScriptedDialogHost host;
  // Picks the line by its shown name, types the parameter, ticks the box and confirms.
  host.add(
      "frm_AppSelect select lst_App Notizen; type txt_Parameters -WAIT; click opt_CreateLink; click but_OK");
  host.add("frm_AppSelect");  // closed: the members of the first choice stay
  host.add("frm_AppSelect select lst_App Kalender; click but_OK");
  DialogHostScope scope(host);

  StarterWindows::AppChoice choice;
  choice.parameter = u"-A";
  // The parameter goes in as "-A" and comes back as the typed "-WAIT".
  windows.appSelect({dbLine(u"Notizen", u"NOTIZEN"), u"Kalender"}, choice);
  EXPECT_EQ(choice.selection, u"NOTIZEN");
  EXPECT_EQ(choice.parameter, u"-WAIT");
  EXPECT_TRUE(choice.link);

  StarterWindows::AppChoice second;
  second.parameter = u"-B";
  windows.appSelect({u"Kalender"}, second);
  // The selection of the first call remains, although the list now holds only Kalender: the same
  // chooser is reused and the closed window keeps its members.
  EXPECT_EQ(second.selection, u"NOTIZEN");
  // Parameter and link are those passed in with this call, kept by the close box.
  EXPECT_EQ(second.parameter, u"-B");
  EXPECT_FALSE(second.link);

  StarterWindows::AppChoice third;
  third.link = true;
  // The lines come in another order; Kalender is still found by name, and the link passed in stays
  // set without a click.
  windows.appSelect({u"Kalender", dbLine(u"Notizen", u"NOTIZEN")}, third);
  EXPECT_EQ(third.selection, u"Kalender");
  EXPECT_TRUE(third.link);
  ASSERT_EQ(host.log().size(), 3u);
  // All three script lines were used, one per call.
  EXPECT_EQ(host.pending(), 0);
}

// The real process end, in a child process of its own: the starter windows' end runs first,
// then the process ends with code 0; the chooser's own default ends it the same way.
TEST_F(AppSelectGui, AbortEndsTheProcess) {
  // The threadsafe style runs the test binary again in the child, up to the death statement,
  // rather than forking the current process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The ProgramWindows end writes to stderr, and the regex requires that text, so its end must run
  // before the exit with code 0.
  EXPECT_EXIT(
      {
        ProgramWindows windows([] { std::fputs("the starter windows end\n", stderr); });
        ScriptedDialogHost host;
        host.add("frm_AppSelect click but_Abort");
        DialogHostScope scope(host);
        StarterWindows::AppChoice choice;
        windows.appSelect({u"Kalender"}, choice);
      },
      ::testing::ExitedWithCode(0), "the starter windows end");
  // std::exit(3) after showModal would give code 3, so code 0 proves the abort ended the process
  // inside showModal.
  EXPECT_EXIT(
      {
        frm_AppSelect form;
        ScriptedDialogHost host;
        host.add("frm_AppSelect click but_Abort");
        DialogHostScope scope(host);
        form.showModal();
        std::fputs("still running\n", stderr);
        std::exit(3);
      },
      ::testing::ExitedWithCode(0), "");
}

// The chooser's line reaches the dialog log although its Abbruch ends the process.
TEST_F(AppSelectGui, AbortWritesTheChoosersLogLineFirst) {
  // Named by the first run, so that the death test's own run of this test writes there too.
  static QTemporaryDir dir;
  // Set only in the first run; the child rerun inherits it and so writes to the file this run
  // reads afterwards.
  if (!::getenv("VIX_TEST_CHOOSER_LOG"))
    ::setenv("VIX_TEST_CHOOSER_LOG", dir.filePath("dialogs.log").toLocal8Bit().constData(), 1);
  const QString log = QString::fromLocal8Bit(::getenv("VIX_TEST_CHOOSER_LOG"));
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // ProgramWindows without an end of its own ends the process with its default.
  EXPECT_EXIT(
      {
        ProgramWindows windows;
        ScriptedDialogHost host;
        host.setLogFile(log);
        host.add("frm_AppSelect click but_Abort");
        DialogHostScope scope(host);
        StarterWindows::AppChoice choice;
        windows.appSelect({u"Kalender"}, choice);
      },
      ::testing::ExitedWithCode(0), "");
  // Read in the parent after the child ended, so the line was written before the exit.
  QFile file(log);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QString logged = QString::fromUtf8(file.readAll());
  EXPECT_TRUE(logged.startsWith("frm_AppSelect\tApplikation wählen\t")) << logged.toStdString();
  EXPECT_TRUE(logged.endsWith("\tclick but_Abort\n")) << logged.toStdString();
  // Exactly one line: the chooser's entry and nothing else.
  EXPECT_EQ(logged.count('\n'), 1) << logged.toStdString();
}

TEST_F(AppSelectGui, EnvironmentScriptAnswersTheChooser) {
  // The run folder holds the script and the log; both are rewritten or removed for each case.
  make("run");
  const std::string script = folder_.at("run/answers.txt");
  const std::string log = folder_.at("run/dialogs.log");
  struct Case {
    const char* line;
    const char* selection;
  };
  const std::vector<Case> cases = {
      {"frm_AppSelect select lst_App Notizen; click but_OK", "NOTIZEN"},    // the name it shows
      {"frm_AppSelect select lst_App notizen; click but_OK", "NOTIZEN"},    // without regard to case
      {"frm_AppSelect select lst_App LANGNAME; click but_OK", "LANGNAME"},  // the id
      {"frm_AppSelect select lst_App Kalender; click but_OK", "Kalender"},  // a folder line
      {"frm_AppSelect select lst_App Unbekannt; click but_OK", ""},         // not listed: closed
  };
  const std::vector<Text> lines = {dbLine(u"Notizen", u"NOTIZEN"), dbLine(Text(200, u'L'), u"LANGNAME"),
                                   u"Kalender"};
  for (const Case& c : cases) {
    // Each case replaces the script with a comment line and a single answer for the chooser.
    touch("run/answers.txt", std::string("# chooser\n") + c.line + "\n");
    // Removed so that the log holds only this case's run.
    std::filesystem::remove(log);
    ::setenv("VIX_DIALOG_SCRIPT", script.c_str(), 1);
    ::setenv("VIX_DIALOG_LOG", log.c_str(), 1);
    // The variables are read when the host is made; they are unset right after, so later hosts of
    // the suite do not see them.
    std::unique_ptr<forms::DialogHost> host = forms::makeEnvironmentDialogHost();
    ::unsetenv("VIX_DIALOG_SCRIPT");
    ::unsetenv("VIX_DIALOG_LOG");
    DialogHostScope scope(*host);
    frm_AppSelect form(end_);
    fill(form, lines);
    form.showModal();
    // "Unbekannt" matches no line, so nothing is chosen and SELECTION stays empty.
    EXPECT_EQ(toUtf8(form.SELECTION), c.selection) << c.line;
    QFile file(QString::fromStdString(log));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << c.line;
    const QString logged = QString::fromUtf8(file.readAll());
    // After the form name and title, the labels' texts follow, joined by " | ".
    EXPECT_TRUE(logged.startsWith("frm_AppSelect\tApplikation wählen\tApplikation wählen | "))
        << logged.toStdString();
    // *c.selection == 0 holds only for the empty expected selection: that case must log "\tclosed"
    // or an "error:", every other case neither.
    EXPECT_EQ(logged.contains("\tclosed") || logged.contains("error:"), *c.selection == 0)
        << logged.toStdString();
    // No answer in the script aborts, so the process end is never called.
    EXPECT_EQ(ended_, 0);
  }
}

}  // namespace
