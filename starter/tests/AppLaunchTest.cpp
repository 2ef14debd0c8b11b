// The launch: the newest executable, the record's start values, the "-SERVER" rule, the
// cache copy, the questions, the shortcut and the start itself.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/os/TemporaryBeside.h"
#include "starter/flow/AppLaunch.h"
#include "starter/tests/MainFlowFixture.h"
#include "testing/MidFileKill.h"

using namespace vix;

using namespace vix::starter;
using vix::testing::MainFlowSandbox;
using vix::testing::readFile;

namespace {

class Launch : public MainFlowSandbox {
 protected:
  std::string e074(const std::string& pId) {
    return "error: Das gewünschte Programm '" + pId +
           "' wurde nicht gefunden. Wenden Sie sich an Ihren Administrator. [E074]";
  }
  std::vector<std::string> args(std::initializer_list<const char*> pList) {
    return {pList.begin(), pList.end()};
  }
};

TEST_F(Launch, StartsTheNewestExecutableFromItsCacheCopyInItsBinFolder) {
  program("Apps/Notizen/Bin/a.exe", 0, "a");
  program("Apps/Notizen/Bin/b.exe", 10, "b");
  program("Apps/Notizen/Bin/c.exe", 10, "c");  // the same time: the first listed stays
  program("Apps/Notizen/Bin/d.dll", 20, "d");
  EXPECT_FALSE(run("notizen -x \"zwei Worte\""));
  ASSERT_EQ(started_.size(), 1u);
  EXPECT_EQ(started_[0].program, cacheFile("Vix_Notizen.exe"));
  EXPECT_EQ(started_[0].arguments, args({"-x", "zwei Worte"}));
  EXPECT_EQ(started_[0].folder, folder_.at("suite/Apps/Notizen/Bin"));
  EXPECT_FALSE(started_[0].wait);
  EXPECT_EQ(readFile(cacheFile("Vix_Notizen.exe")), "b");
  EXPECT_EQ(std::filesystem::current_path(), folder_.at("suite/Apps/Notizen/Bin"));
  EXPECT_EQ(toUtf8(splash_.lines[StarterSplash::Line::file]), "Version b");
  EXPECT_TRUE(windows_.shown.empty());
}

TEST_F(Launch, TheRecordNamesFolderPatternAndParameters) {
  database(
      "[Notizen]\nSTART.FOLDER=NotizApp\nSTART.PATTERN=Notiz*.exe\nSTART.PARAMETERS=-db \"D:\\Daten\"\n"
      "[Darvel]\nSTART.FOLDER=Darvel\nSTART.PATTERN=*.exe\n"
      "[DARVELSERVER]\nSTART.FOLDER=DarvelSrv\nSTART.PATTERN=*.exe\nSTART.PARAMETERS=-port 4\n"
      "[Leer]\nSTART.FOLDER=Leer\nSTART.PATTERN=\n");
  program("Apps/NotizApp/Bin/Notizen.exe", 0, "notiz");
  program("Apps/NotizApp/Bin/Other.exe", 50, "other");
  program("Apps/Darvel/Bin/Darvel.exe");
  program("Apps/DarvelSrv/Bin/Server.exe");
  program("Apps/Leer/Bin/Leer.exe");

  struct Case {
    const char* line;
    const char* program;
    std::vector<std::string> arguments;
    const char* folder;
  };
  const Case cases[] = {
      {"Notizen  -user 1 ", "Vix_Notizen.exe", {"-user", "1", "-db", "D:\\Daten"}, "NotizApp"},
      {"Notizen", "Vix_Notizen.exe", {"-db", "D:\\Daten"}, "NotizApp"},
      {"darvel -SERVER", "Vix_DARVELSERVER.exe", {"-SERVER", "-port", "4"}, "DarvelSrv"},
      {"darvel -server", "Vix_Darvel.exe", {"-server"}, "Darvel"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    started_.clear();
    EXPECT_FALSE(run(c.line));
    ASSERT_EQ(started_.size(), 1u);
    EXPECT_EQ(started_[0].program, cacheFile(c.program));
    EXPECT_EQ(started_[0].arguments, c.arguments);
    EXPECT_EQ(started_[0].folder, folder_.at(std::string("suite/Apps/") + c.folder + "/Bin"));
    enter("cwd");
  }
  EXPECT_EQ(readFile(cacheFile("Vix_Notizen.exe")), "notiz");

  // An empty pattern matches nothing.
  windows_.shown.clear();
  started_.clear();
  EXPECT_FALSE(run("Leer"));
  EXPECT_TRUE(started_.empty());
  EXPECT_EQ(windows_.shown, std::vector<std::string>{e074("Leer")});
}

TEST_F(Launch, WithoutTheDatabaseClassTheIdNamesTheFolder) {
  libraryFolder_ = make("nolibrary");
  database("[Notizen]\nSTART.FOLDER=NotizApp\nSTART.PARAMETERS=-db\n");
  program("Apps/Notizen/Bin/Notizen.exe");
  program("Apps/Darvel/Bin/Darvel.exe");
  EXPECT_FALSE(run("Notizen a"));
  EXPECT_FALSE(run("Darvel -SERVER"));
  ASSERT_EQ(started_.size(), 2u);
  EXPECT_EQ(started_[0].arguments, args({"a"}));
  EXPECT_EQ(started_[1].program, cacheFile("Vix_Darvel.exe"));
}

TEST_F(Launch, AForcedExecutableComesFromTheIdsOwnFolder) {
  database("[Notizen]\nSTART.FOLDER=NotizApp\nSTART.PATTERN=*.exe\n");
  program("Apps/Notizen/Bin/alt.exe", 0, "alt");
  program("Apps/NotizApp/Bin/alt.exe", 10, "record");
  EXPECT_FALSE(run("-FORCE alt.exe Notizen"));
  ASSERT_EQ(started_.size(), 1u);
  EXPECT_EQ(readFile(cacheFile("Vix_Notizen.exe")), "alt");
  EXPECT_EQ(started_[0].folder, folder_.at("suite/Apps/Notizen/Bin"));

  EXPECT_FALSE(run("-FORCE fehlt.exe Notizen"));
  EXPECT_EQ(windows_.shown, std::vector<std::string>{e074("Notizen")});
  EXPECT_EQ(started_.size(), 1u);
}

TEST_F(Launch, NotFoundUnsafeAndEmptyIds) {
  make("suite/Apps/Starter/Bin");
  program("Apps/Notizen/Bin/Notizen.exe");
  program("Programm.exe");
  struct Case {
    const char* line;
    const char* shownId;  // nullptr: ends without a message
  };
  const Case cases[] = {
      {"Fehlt", "Fehlt"},  {"Starter", "Starter"},
      {"..", ".."},        {"...", "..."},
      {".", "."},          {"apps\\notizen", "Apps\\notizen"},
      {"a/b", "A/b"},      {"Z:x", "Z:x"},
      {"-FORCE", nullptr}, {"-NOUPDATE", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    windows_.shown.clear();
    EXPECT_FALSE(run(c.line));
    EXPECT_EQ(windows_.shown,
              c.shownId ? std::vector<std::string>{e074(c.shownId)} : std::vector<std::string>{});
    enter("cwd");
  }
  EXPECT_TRUE(started_.empty());
  EXPECT_FALSE(std::filesystem::exists(folder_.at("data/vix/common/Morvane")));
}

TEST_F(Launch, TheCacheCopyIsRefreshedOnlyWhenTheExecutableIsNewer) {
  const std::string exe = program("Apps/Notizen/Bin/Notizen.exe", 100, "neu");
  const std::string cache = cacheFile("Vix_Notizen.exe");

  // Missing: made, with the executable's time and permissions.
  run("Notizen");
  EXPECT_EQ(readFile(cache), "neu");
  EXPECT_EQ(std::filesystem::last_write_time(cache), std::filesystem::last_write_time(exe));
  EXPECT_EQ(std::filesystem::status(cache).permissions(), std::filesystem::status(exe).permissions());
  EXPECT_NE(std::find(splash_.actions.begin(), splash_.actions.end(), "Aktualisiere lokale Kopie..."),
            splash_.actions.end());

  // Older: replaced. The running copy (an open file here) keeps what it runs.
  enter("cwd");
  touch("data/vix/common/Morvane/BinCache/Vix_Notizen.exe", "alt");
  setTime(cache, 50);
  const int running = ::open(cache.c_str(), O_RDONLY);
  ASSERT_GE(running, 0);
  run("Notizen");
  EXPECT_EQ(readFile(cache), "neu");
  char seen[8] = {};
  EXPECT_EQ(::pread(running, seen, sizeof seen, 0), 3);
  EXPECT_EQ(std::string(seen), "alt");
  ::close(running);

  // Newer (after a forced older executable, say): kept, and it is what starts.
  enter("cwd");
  touch("data/vix/common/Morvane/BinCache/Vix_Notizen.exe", "neuer");
  setTime(cache, 200);
  splash_.actions.clear();
  run("Notizen");
  EXPECT_EQ(readFile(cache), "neuer");
  EXPECT_EQ(started_.back().program, cache);
  EXPECT_EQ(std::find(splash_.actions.begin(), splash_.actions.end(), "Aktualisiere lokale Kopie..."),
            splash_.actions.end());
  for (const auto& entry :
       std::filesystem::directory_iterator(folder_.at("data/vix/common/Morvane/BinCache"))) {
    EXPECT_EQ(entry.path().filename(), "Vix_Notizen.exe");  // no temporary left behind
  }
}

TEST_F(Launch, TheCacheCopyOfAKilledStartIsClearedByTheNextStart) {
  program("Apps/Notizen/Bin/Notizen.exe", 100, std::string(1 << 20, 'n'));
  const std::string cache = folder_.at("data/vix/common/Morvane/BinCache");
  const auto names = [&] {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(cache))
      found.push_back(entry.path().filename());
    return found;
  };
  // Killed in the middle of the copy: its temporary stays, locked while the start is under way.
  const bool caught = vix::testing::killMidFile([&] { run("Notizen"); }, 256 * 1024,
                                                [&] {
                                                  ASSERT_EQ(names().size(), 1u);
                                                  EXPECT_EQ(os::sweepTemporaries(cache), 0u);
                                                });
  ASSERT_TRUE(caught);
  ASSERT_EQ(names().size(), 1u);
  EXPECT_EQ(names()[0].rfind(".Vix_Notizen.exe.~vixcopy-", 0), 0u) << names()[0];

  run("Notizen");
  EXPECT_EQ(readFile(cacheFile("Vix_Notizen.exe")), std::string(1 << 20, 'n'));
  EXPECT_EQ(names(), std::vector<std::string>{"Vix_Notizen.exe"});
}

TEST_F(Launch, ACacheThatCannotBeWrittenStartsFromTheBinFolder) {
  program("Apps/Notizen/Bin/Notizen.exe");
  make("data/vix/common");
  touch("data/vix/common/Morvane", "a file where the folder belongs");
  EXPECT_FALSE(run("Notizen x"));
  ASSERT_EQ(started_.size(), 1u);
  EXPECT_EQ(started_[0].program, folder_.at("suite/Apps/Notizen/Bin/Notizen.exe"));
  EXPECT_EQ(started_[0].arguments, args({"x"}));
  EXPECT_NE(
      std::find(splash_.actions.begin(), splash_.actions.end(), "Aktualisiere lokale Kopie (Versuch 2)..."),
      splash_.actions.end());
}

TEST_F(Launch, AnIdWithBlanksNamesItsCacheWithoutThem) {
  program("Apps/Mein Programm/Bin/p.exe");
  EXPECT_FALSE(run("-FORCE p.exe \"x\""));  // a quoted document is no id
  started_.clear();
  database("[Mein Programm]\nSTART.FOLDER=Mein Programm\nSTART.PATTERN=*.exe\n");
  windows_.choice = StarterWindows::AppChoice{u"Mein Programm", u"", false};
  EXPECT_FALSE(run("SELECT"));
  ASSERT_EQ(started_.size(), 1u);
  EXPECT_EQ(started_[0].program, cacheFile("Vix_MeinProgramm.exe"));
}

TEST_F(Launch, ExtraParametersAndTheQuestion) {
  program("Apps/Notizen/Bin/Notizen.exe");
  const std::string extraQuestion =
      "input: Geben Sie für den Start von Notizen falls gewünscht weitere Kommandozeilenparameter ein. Mit "
      "'ABORT' können Sie die Ausführung abbrechen!";
  const std::string confirmQuestion =
      "confirm: Sind Sie sicher, daß Sie die Anwendung 'Notizen' ausführen möchten?";

  struct Case {
    const char* line;
    std::vector<Text> inputs;
    std::vector<int32_t> confirms;
    std::vector<std::string> shown;
    bool starts;
    std::vector<std::string> arguments;
  };
  const Case cases[] = {
      {"-EXTRA Notizen a", {u"-k \"2 3\""}, {}, {extraQuestion}, true, {"a", "-k", "2 3"}},
      {"-EXTRA Notizen a", {u""}, {}, {extraQuestion}, true, {"a"}},
      {"-EXTRA Notizen a", {u"abort"}, {}, {extraQuestion}, false, {}},
      {"-PROMPT Notizen", {}, {7}, {confirmQuestion}, false, {}},
      {"-PROMPT Notizen", {}, {6}, {confirmQuestion}, true, {}},
      {"-PROMPT -EXTRA Notizen", {u"x"}, {6}, {extraQuestion, confirmQuestion}, true, {"x"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    windows_.shown.clear();
    windows_.inputs.assign(c.inputs.begin(), c.inputs.end());
    windows_.confirms.assign(c.confirms.begin(), c.confirms.end());
    started_.clear();
    run(c.line);
    EXPECT_EQ(windows_.shown, c.shown);
    ASSERT_EQ(started_.size(), c.starts ? 1u : 0u);
    if (c.starts) {
      EXPECT_EQ(started_[0].arguments, c.arguments);
    }
    enter("cwd");
  }
}

TEST_F(Launch, AShortcutInsteadOfAStart) {
  program("Apps/Notizen/Bin/Notizen.exe");
  EXPECT_FALSE(run("-LINK -EXTRA Notizen -a \"b c\""));
  EXPECT_TRUE(started_.empty());
  const std::string entry = readFile(folder_.at("desktop/Notizen.desktop"));
  EXPECT_NE(entry.find("Name=Notizen\n"), std::string::npos) << entry;
  const std::string root = folder_.at("suite/VixStarter.exe");
  // A program path that needs no quotes has none (xdg-utils reads the word as it stands).
  EXPECT_NE(entry.find("Exec=" + root + " \"Notizen\" \"-a\" \"b c\"\n"), std::string::npos) << entry << root;
  EXPECT_NE(std::find(splash_.actions.begin(), splash_.actions.end(), "Erstelle Desktop-Verknüpfung"),
            splash_.actions.end());

  // Only once the executable has been found.
  std::filesystem::remove(folder_.at("desktop/Notizen.desktop"));
  enter("cwd");
  run("-LINK Fehlt");
  EXPECT_FALSE(std::filesystem::exists(folder_.at("desktop/Fehlt.desktop")));
}

TEST_F(Launch, AShortcutThatCannotBeWrittenIsSaid) {
  program("Apps/Notizen/Bin/Notizen.exe");
  // A desktop that does not exist yet, as on a fresh account, is made by the shortcut.
  std::filesystem::remove_all(folder_.at("desktop"));
  windows_.shown.clear();
  run("-LINK Notizen");
  EXPECT_TRUE(std::filesystem::exists(folder_.at("desktop/Notizen.desktop")));
  EXPECT_EQ(windows_.shown, std::vector<std::string>{});
  // A desktop that cannot be made: the error dialog, and still no start.
  std::filesystem::remove_all(folder_.at("desktop"));
  touch("desktop", "a file where the desktop belongs");
  enter("cwd");
  started_.clear();
  run("-LINK Notizen");
  EXPECT_TRUE(started_.empty());
  EXPECT_EQ(
      windows_.shown,
      std::vector<std::string>{"error: Die Desktop-Verknüpfung für 'Notizen' konnte nicht erstellt werden."});
}

TEST_F(Launch, WaitAndStartDelay) {
  program("Apps/Notizen/Bin/Notizen.exe");
  run("-WAIT Notizen -PREDELAY 2.5");
  ASSERT_EQ(started_.size(), 1u);
  EXPECT_TRUE(started_[0].wait);
  EXPECT_TRUE(started_[0].arguments.empty());
  EXPECT_DOUBLE_EQ(windows_.waited, 0.5 + 2);  // the installation check's closing wait; 2.5 rounds to 2
  const std::vector<std::string> tail(splash_.actions.end() - 5, splash_.actions.end());
  EXPECT_EQ(tail,
            (std::vector<std::string>{"Warte 2 Sekunden...", "Warte 1 Sekunden...", "Starte Programm...",
                                      "Aktualisiere lokale Kopie...", "Warte auf Beendigung von Notizen"}));
}

TEST_F(Launch, TheRealStartRunsTheProgramWithoutAShell) {
  // A file without the execute permission is never started.
  program("Apps/Notizen/Bin/Notizen.exe", 0, "not a program");
  ::chmod(folder_.at("suite/Apps/Notizen/Bin/Notizen.exe").c_str(), 0644);
  EXPECT_THROW(AppLaunch::runProgram(folder_.at("suite/Apps/Notizen/Bin/Notizen.exe"), {}, "", false),
               VixError);
}

}  // namespace
