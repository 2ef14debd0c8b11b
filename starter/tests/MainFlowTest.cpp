// The main flow from the suite root: the start record and its 1-to-300-second rule, the
// options that end the start, the splash window and its status lines, the commands and the
// chooser's lines.
#include <gtest/gtest.h>

#include <tuple>

#include "corelib/cls_Registry.h"
#include "starter/tests/MainFlowFixture.h"

using namespace vix;

using namespace vix::starter;
using vix::testing::MainFlowSandbox;

namespace {

constexpr const char16_t* kLastStart = u"Software\\Morvane\\Tools\\Starter\\LastStart";
constexpr const char16_t* kLastExec = u"Software\\Morvane\\Tools\\Starter\\LastExec";

// The tests use run, enter, program, database and the fakes windows_, splash_ and started_ from
// MainFlowSandbox, with no setup of their own.
class MainFlow : public MainFlowSandbox {};

// A start counts as quick when the previous recorded start lies more than 1 and less than 300
// seconds earlier; only then does UPDATEMODE become -1. An empty line, "SELECT" in capitals,
// -FORCECHECK or -UPDATECHECK in any case and position give 0, and -FULLUPDATE gives 1. Both
// bounds are exclusive. A stored time later than the run's time, or a text that is no time, also
// gives 0.
TEST_F(MainFlow, RecordsTheStartAndSkipsTheUpdateCheckOfAQuickSecondStart) {
  struct Case {
    const char* previous;  // LastStart before the run; nullptr: none stored
    // The command line handed to run; LastExec must hold it afterwards, character for character.
    const char* line;
    // The UPDATEMODE expected after the run.
    int32_t updateMode;
  };
  // Each stored time is measured against the run's own time, 12:00:00 of the same day. For
  // example, 11:59:58 lies 2 s earlier and falls inside the window, while 11:55:00 lies exactly
  // 300 s earlier and falls outside it.
  const Case cases[] = {
      {nullptr, "Fehlt", 0},
      {"2026-12-15 11:59:58", "Fehlt", -1},  // 2 s
      {"2026-12-15 11:55:01", "Fehlt", -1},  // 299 s
      {"2026-12-15 11:59:59", "Fehlt", 0},   // exactly 1 s
      {"2026-12-15 11:55:00", "Fehlt", 0},   // exactly 300 s
      {"2026-12-15 12:00:00", "Fehlt", 0},
      {"2026-12-15 12:00:30", "Fehlt", 0},  // a clock set back
      {"2026-12-15 11:59:58", "", 0},
      {"2026-12-15 11:59:58", "SELECT", 0},
      {"2026-12-15 11:59:58", "select", -1},
      {"2026-12-15 11:59:58", "-FORCECHECK Fehlt", 0},
      {"2026-12-15 11:59:58", "Fehlt -forcecheck", 0},
      {"2026-12-15 11:59:58", "-FULLUPDATE Fehlt", 1},
      {"2026-12-15 11:59:58", "-UPDATECHECK Fehlt", 0},
      {"kein Datum", "Fehlt", 0},
  };
  for (const Case& c : cases) {
    // The trace names the stored time and the line, so a failure shows which case broke.
    SCOPED_TRACE(std::string(c.previous ? c.previous : "(none)") + " / " + c.line);
    // Deleting the whole Starter key first stops a LastStart written by the previous case from
    // being measured in this one.
    REGISTRY().DEL().KEY(HKEY_CURRENT_USER, u"Software\\Morvane\\Tools\\Starter", false);
    if (c.previous) REGISTRY().STORE().STRINGVAL(HKEY_CURRENT_USER, kLastStart, fromUtf8(c.previous));
    run(c.line);
    EXPECT_EQ(starter_->UPDATEMODE, c.updateMode);
    // Whatever the mode, every run overwrites LastStart with its own time.
    EXPECT_EQ(toUtf8(REGISTRY().READ().STRINGVAL(HKEY_CURRENT_USER, kLastStart)), "2026-12-15 12:00:00");
    EXPECT_EQ(toUtf8(REGISTRY().READ().STRINGVAL(HKEY_CURRENT_USER, kLastExec)), c.line);
    // Puts the working directory back to the sandbox's cwd folder before the next case.
    enter("cwd");
  }
}

// An option the parser does not know makes run return false after one E072 error window. This
// happens before the splash window is shown or any program is started. LastExec still holds the
// full line, so the line is recorded before the options are checked.
TEST_F(MainFlow, AnUnknownOptionEndsBeforeTheSplashWindow) {
  EXPECT_FALSE(run("-NOUPDATE -DELAYPRE 5 Notizen"));
  ASSERT_EQ(windows_.shown.size(), 1u);
  EXPECT_EQ(
      windows_.shown[0],
      "error: Der Parameter 'DELAYPRE' wurde nicht verstanden. Benutzen Sie -? um die gültigen Parameter "
      "anzeigen zu lassen! [E072]");
  EXPECT_EQ(splash_.shows, 0);
  EXPECT_TRUE(started_.empty());
  EXPECT_EQ(toUtf8(REGISTRY().READ().STRINGVAL(HKEY_CURRENT_USER, kLastExec)),
            "-NOUPDATE -DELAYPRE 5 Notizen");
}

// Both the dash and the slash form of help end the run with one text window and no splash, even
// when a program name follows.
TEST_F(MainFlow, HelpShowsTheTextAndEnds) {
  for (const char* line : {"-?", "/HELP Notizen"}) {
    SCOPED_TRACE(line);
    windows_.shown.clear();
    EXPECT_FALSE(run(line));
    ASSERT_EQ(windows_.shown.size(), 1u);
    // rfind with position 0 is a prefix test; on failure the first 60 characters of the window are
    // printed.
    EXPECT_EQ(windows_.shown[0].rfind("text Info:: Vix Starter - Version ", 0), 0u)
        << windows_.shown[0].substr(0, 60);
    EXPECT_EQ(splash_.shows, 0);
    enter("cwd");
  }
}

// A normal start shows the splash once, fills the app and file lines, posts the start action and
// starts one process. With -SILENT the process is still started, but no splash line is set.
TEST_F(MainFlow, ShowsTheSplashUnlessSilent) {
  program("Apps/Notizen/Bin/Notizen.exe");
  run("Notizen");
  EXPECT_EQ(splash_.shows, 1);
  EXPECT_EQ(toUtf8(splash_.lines[StarterSplash::Line::app]), "Notizen");
  EXPECT_EQ(toUtf8(splash_.lines[StarterSplash::Line::file]), "Version Notizen");
  EXPECT_NE(std::find(splash_.actions.begin(), splash_.actions.end(), "Starte Programm..."),
            splash_.actions.end());
  ASSERT_EQ(started_.size(), 1u);

  enter("cwd");
  // A fresh FakeSplash resets the counters, so the silent run's shows and lines are counted from
  // zero.
  vix::testing::FakeSplash quiet;
  splash_ = quiet;
  run("-SILENT Notizen");
  EXPECT_EQ(splash_.shows, 0);
  EXPECT_TRUE(splash_.lines.empty());
  EXPECT_EQ(started_.size(), 2u);
}

// Six calls with three distinct texts give two event runs; a repeated text never adds one.
TEST_F(MainFlow, StatusLinesLetEventsRunOnlyForANewText) {
  cls_Starter starter(StarterTraits{}, windows_, &splash_);
  starter.SHOWACTION(u"Suche");
  starter.SHOWACTION(u"Suche");
  starter.SHOWFILE(u"a.exe");
  starter.SHOWFILE(u"a.exe");
  starter.SHOWAPP(u"Notizen");
  starter.SHOWAPP(u"Notizen");
  EXPECT_EQ(windows_.events, 2);
  EXPECT_EQ(splash_.shows, 0);  // a line loads the window itself

  // With SILENT set, the lines keep their old texts and no events run, so silent texts are dropped
  // rather than stored.
  starter.SILENT = true;
  starter.SHOWACTION(u"anders");
  starter.SHOWAPP(u"anders");
  EXPECT_EQ(toUtf8(splash_.lines[StarterSplash::Line::action]), "Suche");
  EXPECT_EQ(toUtf8(splash_.lines[StarterSplash::Line::app]), "Notizen");
  EXPECT_EQ(windows_.events, 2);
}

// STARTDELAY(n) posts one countdown text per second, from n down to 1, and waits n seconds in all.
TEST_F(MainFlow, StartDelayCountsDownOneSecondAtATime) {
  cls_Starter starter(StarterTraits{}, windows_, &splash_);
  starter.STARTDELAY(3);
  EXPECT_EQ(splash_.actions,
            (std::vector<std::string>{"Warte 3 Sekunden...", "Warte 2 Sekunden...", "Warte 1 Sekunden..."}));
  EXPECT_DOUBLE_EQ(windows_.waited, 3);

  // A zero or negative delay posts nothing and waits nothing.
  starter.STARTDELAY(0);
  starter.STARTDELAY(-4);
  EXPECT_EQ(splash_.actions.size(), 3u);
  EXPECT_DOUBLE_EQ(windows_.waited, 3);

  starter.SILENT = true;
  starter.STARTDELAY(2);
  EXPECT_EQ(splash_.actions.size(), 3u);
  // waited adds up across calls: the 3 earlier seconds plus the 2 silent ones give 5.
  EXPECT_DOUBLE_EQ(windows_.waited, 5);
}

TEST_F(MainFlow, CommandsThatEndWithoutAStart) {
  // The seconds waited: the installation check's closing half second, and UPDATE's own.
  // UPDATENOW runs the update check, which finds no update server set up here.
  const std::string noSource =
      "error: Beim Versuch Updates zu suchen ist ein Fehler aufgetreten. Die Update-Quelle scheint nicht "
      "korrekt "
      "zu sein [E076]";
  // Each case holds the line, the seconds expected in windows_.waited and the windows expected.
  // UPDATE waits 1.0, which is 0.5 plus 0.5, while -NOUPDATE alone waits only the check's 0.5.
  const std::tuple<const char*, double, std::vector<std::string>> cases[] = {
      {"UPDATE", 1.0, {}}, {"update", 1.0, {}}, {"UPDATENOW", 0, {noSource}}, {"-NOUPDATE", 0.5, {}}};
  for (const auto& [line, waited, shown] : cases) {
    SCOPED_TRACE(line);
    // waited and shown accumulate across runs, so they are reset for each case.
    windows_.waited = 0;
    windows_.shown.clear();
    EXPECT_FALSE(run(line));
    EXPECT_TRUE(started_.empty());
    EXPECT_EQ(windows_.shown, shown);
    EXPECT_DOUBLE_EQ(windows_.waited, waited);
    enter("cwd");
  }
  // After the loop, a lowercase update also sets the splash's app line to the installing text.
  run("update");
  EXPECT_EQ(toUtf8(splash_.lines[StarterSplash::Line::app]), "Updates werden installiert");
}

// In the alt variant, UPDATENOW is no command; it is looked up as a program, not found, and
// reported as E074 with the name written as "Updatenow".
TEST_F(MainFlow, VixStarterAltKnowsNoUpdateNow) {
  EXPECT_FALSE(run("UPDATENOW", StarterTraits{StarterVariant::alt}));
  ASSERT_EQ(windows_.shown.size(), 1u);
  EXPECT_EQ(windows_.shown[0],
            "error: Das gewünschte Programm 'Updatenow' wurde nicht gefunden. Wenden Sie sich an Ihren "
            "Administrator. [E074]");
}

// Database records reach the chooser in file order. Each line is the INFO.NAME text, 255 spaces
// and the record id. The arguments after SELECT are handed to the chooser.
TEST_F(MainFlow, ChooserListsTheDatabaseRecordsInOrder) {
  database(
      "[Notizen]\nINFO.NAME=Notizen und "
      "Listen\n[Kalender]\nINFO.NAME=Kalender\nSTART.FOLDER=Kalender\nSTART.PATTERN=*.exe\n");
  program("Apps/Kalender/Bin/Kalender.exe");
  windows_.choice = StarterWindows::AppChoice{u"Kalender", u"-neu", true};
  EXPECT_FALSE(run("SELECT -a b"));
  EXPECT_EQ(windows_.shown[0], "chooser: -a b");
  ASSERT_EQ(windows_.chooserLines.size(), 2u);
  EXPECT_EQ(windows_.chooserLines[0], u"Notizen und Listen" + Text(255, u' ') + u"Notizen");
  EXPECT_EQ(windows_.chooserLines[1], u"Kalender" + Text(255, u' ') + u"Kalender");
  EXPECT_EQ(toUtf8(splash_.lines[StarterSplash::Line::app]), "Kalender");
  // The chooser asked for a shortcut: no start.
  EXPECT_TRUE(started_.empty());
  // The shortcut written on the desktop is named after the chosen id.
  EXPECT_TRUE(std::filesystem::exists(folder_.at("desktop/Kalender.desktop")));
}

// With the library folder pointed at an empty folder, the chooser lists the folders below
// suite/Apps; names starting with "_" and plain files are left out.
TEST_F(MainFlow, ChooserListsTheApplicationFoldersWithoutTheDatabase) {
  libraryFolder_ = make("nolibrary");
  make("suite/Apps/Notizen/Bin");
  make("suite/Apps/_Intern");
  make("suite/Apps/Kalender");
  touch("suite/Apps/Datei.exe");
  windows_.choice = StarterWindows::AppChoice{u"", u"", false};
  EXPECT_FALSE(run("SELECT"));
  std::vector<Text> lines = windows_.chooserLines;
  // Sorting means only the set of lines is compared, not their order.
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(lines, (std::vector<Text>{u"Kalender", u"Notizen"}));
  // Closed without a choice: the empty id ends the process without a message.
  EXPECT_TRUE(started_.empty());
  EXPECT_EQ(windows_.shown, (std::vector<std::string>{"chooser: "}));
}

}  // namespace

namespace {

// ".VXN" matches the "vxn" type of Notizen regardless of case. Notizen is started: it is the first
// record listing the type and the only one with a program present. With no other arguments, the
// document is handed over after /LOAD.
TEST_F(MainFlow, AQuotedDocumentStartsTheApplicationThatClaimsIt) {
  database(
      "[Notizen]\nSTART.FOLDER=Notizen\nSTART.PATTERN=*.exe\nASSOCIATIONS.1=txt\nASSOCIATIONS.2=vxn\n"
      "[Brief]\nSTART.FOLDER=Brief\nSTART.PATTERN=*.exe\nASSOCIATIONS.1=VXN\n");
  program("Apps/Notizen/Bin/Notizen.exe");
  EXPECT_FALSE(run("\"D:\\Meine Daten\\Liste.VXN\""));
  ASSERT_EQ(started_.size(), 1u);
  EXPECT_EQ(started_[0].arguments, (std::vector<std::string>{"/LOAD", "D:\\Meine Daten\\Liste.VXN"}));
  EXPECT_EQ(toUtf8(splash_.lines[StarterSplash::Line::app]), "Datei wird geöffnet");

  enter("cwd");
  EXPECT_FALSE(run("-NOUPDATE \"D:\\a.txt\" -neu"));
  ASSERT_EQ(started_.size(), 2u);
  // Extra arguments on the line take the place of /LOAD, and the document path goes last.
  EXPECT_EQ(started_[1].arguments, (std::vector<std::string>{"-neu", "D:\\a.txt"}));

  // No application for the type: the message, and the flow returns instead of ending.
  enter("cwd");
  EXPECT_TRUE(run("\"D:\\Bild.png\""));
  EXPECT_EQ(windows_.shown, (std::vector<std::string>{
                                "error: Es wurde kein Programm gefunden, mit dem die Datei 'D:\\Bild.png' "
                                "geöffnet werden kann!"}));
  EXPECT_EQ(started_.size(), 2u);
}

// assign points ".vxn" at the class "Vix"+id+type, whose open command runs VixStarter.exe from the
// suite folder with the id and the quoted "%1". Unassign, accepted in mixed case, removes that
// binding. Neither command starts a program or shows a window.
TEST_F(MainFlow, AssignAndUnassignBindTheDocumentTypesAndEnd) {
  database("[Notizen]\nINFO.NAME=Notizen\nASSOCIATIONS.1=vxn\n");
  EXPECT_FALSE(run("assign"));
  EXPECT_EQ(toUtf8(REGISTRY().READ().STRINGVAL(HKEY_CLASSES_ROOT, u".vxn\\")), "VixNotizenvxn");
  EXPECT_EQ(toUtf8(REGISTRY().READ().STRINGVAL(HKEY_CLASSES_ROOT, u"VixNotizenvxn\\shell\\open\\command\\")),
            "\"" + toUtf8(win("suite")) + "\\VixStarter.exe\" Notizen \"%1\"");
  enter("cwd");
  EXPECT_FALSE(run("Unassign"));
  // The third argument is returned when the value is missing, so "(none)" proves the key is gone.
  EXPECT_EQ(toUtf8(REGISTRY().READ().STRINGVAL(HKEY_CLASSES_ROOT, u".vxn\\", u"(none)")), "(none)");
  EXPECT_TRUE(started_.empty());
  EXPECT_TRUE(windows_.shown.empty());
}

}  // namespace
