// The launch: the newest executable, the record's start values, the "-SERVER" rule, the
// cache copy, the questions, the shortcut and the start itself.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "corelib/cls_Registry.h"
#include "platform/os/TemporaryBeside.h"
#include "platform/winpath/WinPath.h"
#include "starter/flow/AppLaunch.h"
#include "starter/tests/MainFlowFixture.h"
#include "testing/MidFileKill.h"
#include "testing/OtherUser.h"

using namespace vix;

using namespace vix::starter;
using vix::testing::MainFlowSandbox;
using vix::testing::readFile;

namespace {

class Launch : public MainFlowSandbox {
 protected:
  // Builds the exact E074 dialog text that windows_.shown is compared against. The id goes in as
  // the starter shows it, which can differ from what was typed: "a/b" is shown as "A/b".
  std::string e074(const std::string& pId) {
    return "error: Das gewünschte Programm '" + pId +
           "' wurde nicht gefunden. Wenden Sie sich an Ihren Administrator. [E074]";
  }
  // Turns a brace list of C strings into the std::vector<std::string> that started_ entries hold
  // as arguments, so EXPECT_EQ compares like with like.
  std::vector<std::string> args(std::initializer_list<const char*> pList) {
    return {pList.begin(), pList.end()};
  }
};

// Only .exe files in the id's own Bin folder compete. d.dll is the newest at 20 but is ignored. b
// and c tie at 10, and b, listed first, wins. So the cache copy holds "b" and the splash file line
// reads "Version b".
TEST_F(Launch, StartsTheNewestExecutableFromItsCacheCopyInItsBinFolder) {
  program("Apps/Notizen/Bin/a.exe", 0, "a");
  program("Apps/Notizen/Bin/b.exe", 10, "b");
  program("Apps/Notizen/Bin/c.exe", 10, "c");  // the same time: the first listed stays
  program("Apps/Notizen/Bin/d.dll", 20, "d");
  // The quoted "zwei Worte" arrives as a single argument without its quotes, and run returns false
  // on this ordinary start.
  EXPECT_FALSE(run("notizen -x \"zwei Worte\""));
  ASSERT_EQ(started_.size(), 1u);
  EXPECT_EQ(started_[0].program, cacheFile("Vix_Notizen.exe"));
  EXPECT_EQ(started_[0].arguments, args({"-x", "zwei Worte"}));
  // The program starts in its Bin folder, not in the cache folder, and the starter's own current
  // path is switched there too, as the check on current_path shows.
  EXPECT_EQ(started_[0].folder, folder_.at("suite/Apps/Notizen/Bin"));
  EXPECT_FALSE(started_[0].wait);
  EXPECT_EQ(readFile(cacheFile("Vix_Notizen.exe")), "b");
  EXPECT_EQ(std::filesystem::current_path(), folder_.at("suite/Apps/Notizen/Bin"));
  EXPECT_EQ(toUtf8(splash_.lines[StarterSplash::Line::file]), "Version b");
  EXPECT_TRUE(windows_.shown.empty());
}

TEST_F(Launch, TheRecordNamesFolderPatternAndParameters) {
  // Each record section names the folder below Apps, a file pattern for the executable, and
  // parameters that follow the typed arguments. Leer's empty pattern is tested after the loop.
  database(
      "[Notizen]\nSTART.FOLDER=NotizApp\nSTART.PATTERN=Notiz*.exe\nSTART.PARAMETERS=-db \"D:\\Daten\"\n"
      "[Darvel]\nSTART.FOLDER=Darvel\nSTART.PATTERN=*.exe\n"
      "[DARVELSERVER]\nSTART.FOLDER=DarvelSrv\nSTART.PATTERN=*.exe\nSTART.PARAMETERS=-port 4\n"
      "[Leer]\nSTART.FOLDER=Leer\nSTART.PATTERN=\n");
  program("Apps/NotizApp/Bin/Notizen.exe", 0, "notiz");
  // Other.exe is newer but does not match Notiz*.exe, so Notizen.exe wins. The final readFile
  // check, which expects "notiz", proves it.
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
  // Blanks around the line are dropped. Record parameters come after the typed ones. An uppercase
  // "-SERVER" switches to the DARVELSERVER record and its cache name yet stays among the
  // arguments, while a lowercase "-server" is only an argument.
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
    // Re-enters "cwd" after each start, because a start leaves the process inside the program's
    // Bin folder and the next case must not begin there.
    enter("cwd");
  }
  EXPECT_EQ(readFile(cacheFile("Vix_Notizen.exe")), "notiz");

  // An empty pattern matches nothing.
  windows_.shown.clear();
  started_.clear();
  // Leer.exe exists, but nothing can match an empty pattern, so the outcome is E074 with no start.
  EXPECT_FALSE(run("Leer"));
  EXPECT_TRUE(started_.empty());
  EXPECT_EQ(windows_.shown, std::vector<std::string>{e074("Leer")});
}

TEST_F(Launch, WithoutTheDatabaseClassTheIdNamesTheFolder) {
  // With the library folder pointed at a fresh folder, the record is not consulted. Notizen is
  // found in Apps/Notizen, "-db" is not appended, and "-SERVER" picks no server record, so the
  // cache name stays Vix_Darvel.exe.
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
  // -FORCE names the file to start. It is taken from Apps/<id>/Bin, not from the record's
  // START.FOLDER, even though the record folder's alt.exe is newer.
  EXPECT_FALSE(run("-FORCE alt.exe Notizen"));
  ASSERT_EQ(started_.size(), 1u);
  EXPECT_EQ(readFile(cacheFile("Vix_Notizen.exe")), "alt");
  EXPECT_EQ(started_[0].folder, folder_.at("suite/Apps/Notizen/Bin"));

  // A forced name that does not exist gives E074 and adds no start, so started_ keeps its single
  // entry.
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
  // "Starter" is refused although its Bin folder exists. Ids made of dots, path separators or a
  // drive prefix are refused. The shown id gets an uppercase first letter. A switch with no id
  // after it ends silently.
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
  // None of these lines reaches the copy step, so the cache root is never created.
  EXPECT_FALSE(std::filesystem::exists(folder_.at("data/vix/common/Morvane")));
}

TEST_F(Launch, TheCacheCopyIsRefreshedOnlyWhenTheExecutableIsNewer) {
  const std::string exe = program("Apps/Notizen/Bin/Notizen.exe", 100, "neu");
  const std::string cache = cacheFile("Vix_Notizen.exe");

  // Missing: made, with the executable's time and permissions.
  run("Notizen");
  EXPECT_EQ(readFile(cache), "neu");
  // The copy carries the executable's time, so the next run finds the two times equal and sees
  // nothing newer to copy.
  EXPECT_EQ(std::filesystem::last_write_time(cache), std::filesystem::last_write_time(exe));
  EXPECT_EQ(std::filesystem::status(cache).permissions(), std::filesystem::status(exe).permissions());
  EXPECT_NE(std::find(splash_.actions.begin(), splash_.actions.end(), "Aktualisiere lokale Kopie..."),
            splash_.actions.end());

  // Older: replaced. The running copy (an open file here) keeps what it runs.
  enter("cwd");
  touch("data/vix/common/Morvane/BinCache/Vix_Notizen.exe", "alt");
  // Dating the planted copy at 50, older than the executable's 100, forces a refresh.
  setTime(cache, 50);
  // This descriptor is opened before the refresh. Afterwards it still reads "alt" while the path
  // reads "neu", so the refresh puts a new file in place instead of writing into the old one.
  const int running = ::open(cache.c_str(), O_RDONLY);
  ASSERT_GE(running, 0);
  run("Notizen");
  EXPECT_EQ(readFile(cache), "neu");
  char seen[8] = {};
  // Asks for 8 bytes but gets 3, the length of "alt".
  EXPECT_EQ(::pread(running, seen, sizeof seen, 0), 3);
  EXPECT_EQ(std::string(seen), "alt");
  ::close(running);

  // Newer (after a forced older executable, say): kept, and it is what starts.
  enter("cwd");
  touch("data/vix/common/Morvane/BinCache/Vix_Notizen.exe", "neuer");
  // A copy dated 200 is newer than the executable's 100. It is kept untouched and started, and no
  // copy action appears on the splash.
  setTime(cache, 200);
  splash_.actions.clear();
  run("Notizen");
  EXPECT_EQ(readFile(cache), "neuer");
  EXPECT_EQ(started_.back().program, cache);
  EXPECT_EQ(std::find(splash_.actions.begin(), splash_.actions.end(), "Aktualisiere lokale Kopie..."),
            splash_.actions.end());
  // Exactly one entry may remain: a copy written under a temporary name must have been renamed,
  // not left beside the target.
  for (const auto& entry :
       std::filesystem::directory_iterator(folder_.at("data/vix/common/Morvane/BinCache"))) {
    EXPECT_EQ(entry.path().filename(), "Vix_Notizen.exe");  // no temporary left behind
  }
}

TEST_F(Launch, TheCacheCopyOfAKilledStartIsClearedByTheNextStart) {
  // A 1 MiB executable ensures that the kill at 256 KiB lands in the middle of the copy.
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
  // The temporary sits beside its target under a name that starts with a dot, the target's name
  // and "~vixcopy-".
  EXPECT_EQ(names()[0].rfind(".Vix_Notizen.exe.~vixcopy-", 0), 0u) << names()[0];

  // The next start clears the stale temporary and finishes the full copy, leaving only
  // Vix_Notizen.exe.
  run("Notizen");
  EXPECT_EQ(readFile(cacheFile("Vix_Notizen.exe")), std::string(1 << 20, 'n'));
  EXPECT_EQ(names(), std::vector<std::string>{"Vix_Notizen.exe"});
}

TEST_F(Launch, ACacheThatCannotBeWrittenStartsFromTheBinFolder) {
  program("Apps/Notizen/Bin/Notizen.exe");
  make("data/vix/common");
  // A plain file named Morvane blocks the cache folder. After the second attempt fails, the start
  // falls back to the executable in the Bin folder, with its arguments intact.
  touch("data/vix/common/Morvane", "a file where the folder belongs");
  EXPECT_FALSE(run("Notizen x"));
  ASSERT_EQ(started_.size(), 1u);
  EXPECT_EQ(started_[0].program, folder_.at("suite/Apps/Notizen/Bin/Notizen.exe"));
  EXPECT_EQ(started_[0].arguments, args({"x"}));
  EXPECT_NE(
      std::find(splash_.actions.begin(), splash_.actions.end(), "Aktualisiere lokale Kopie (Versuch 2)..."),
      splash_.actions.end());
}

// A cache copy runs only what its user or root made: user A's file (here dated into the
// future, so that no refresh would touch it) is replaced where this user may, else the program
// starts from the suite with one line on standard error. This process is root, the user here.
TEST_F(Launch, ACacheCopyRunsOnlyWhatItsUserOrRootMade) {
  if (!vix::testing::canSwitchUsers()) GTEST_SKIP() << "needs root to plant files as another account";
  const std::string exe = program("Apps/Notizen/Bin/Notizen.exe", 100, "echt");
  const std::string folder = folder_.at("data/vix/common/Morvane/BinCache");
  const std::string cache = cacheFile("Vix_Notizen.exe");
  struct Case {
    const char* name;
    uid_t folderOwner;
    mode_t folderMode;
    uid_t fileOwner;
    mode_t fileMode;
    bool fromCache;       // else from the Bin folder
    const char* content;  // of the cache copy afterwards
    const char* said;     // on standard error; "" for nothing
  };
  // The copy is dated 1000, newer than the executable, so only the ownership rules can replace it.
  // In a root-owned 0755 folder, A's copy or a world-writable copy is replaced by "echt". An
  // A-owned folder, or a 0777 folder without the sticky bit, leaves the copy as it is and starts
  // the executable.
  const Case cases[] = {
      {"the user's own copy", 0, 0755, 0, 0755, true, "geplant", ""},
      {"A's copy in the user's folder: replaced", 0, 0755, vix::testing::kUserA, 0755, true, "echt", ""},
      {"the user's copy that others may write: replaced", 0, 0755, 0, 0777, true, "echt", ""},
      {"A's copy in an open sticky folder: replaced by its owner", 0, 01777, vix::testing::kUserA, 0755, true,
       "echt", ""},
      {"a folder that A made", vix::testing::kUserA, 0755, vix::testing::kUserA, 0755, false, "geplant",
       "BinCache belongs to uid 60401"},
      {"an open folder without the sticky bit", 0, 0777, vix::testing::kUserA, 0755, false, "geplant",
       "BinCache is a folder that group or others may write without the sticky bit (mode 0777)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::create_directories(folder);
    touch("data/vix/common/Morvane/BinCache/Vix_Notizen.exe", "geplant");
    setTime(cache, 1000);
    // Sets both owner and group to the case's file owner, and the folder likewise two lines below.
    ASSERT_EQ(::chown(cache.c_str(), c.fileOwner, c.fileOwner), 0);
    ASSERT_EQ(::chmod(cache.c_str(), c.fileMode), 0);
    ASSERT_EQ(::chown(folder.c_str(), c.folderOwner, c.folderOwner), 0);
    ASSERT_EQ(::chmod(folder.c_str(), c.folderMode), 0);
    started_.clear();
    enter("cwd");
    ::testing::internal::CaptureStderr();
    run("Notizen");
    const std::string said = ::testing::internal::GetCapturedStderr();
    ASSERT_EQ(started_.size(), 1u);
    EXPECT_EQ(started_[0].program, c.fromCache ? cache : exe);
    EXPECT_EQ(readFile(cache), c.content);
    // A non-empty expectation needs two stderr phrases: why the copy is refused, and which
    // executable starts instead. An empty one means no "VixStarter:" line at all.
    if (*c.said) {
      EXPECT_NE(said.find("VixStarter: the cache copy " + cache + " is not run, " +
                          folder_.at("data/vix/common/") + "Morvane/" + c.said),
                std::string::npos)
          << said;
      EXPECT_NE(said.find("starting " + exe + " instead"), std::string::npos) << said;
    } else {
      EXPECT_EQ(said.find("VixStarter:"), std::string::npos) << said;
    }
    // Removed after each case so that create_directories rebuilds the folder with the next case's
    // owner and mode.
    std::filesystem::remove_all(folder);
  }
}

// "Common AppData" stored as a native path holds the cache below that folder, not below
// folders named "\\" in the current one.
TEST_F(Launch, ANativeCommonAppDataHoldsTheCache) {
  program("Apps/Notizen/Bin/Notizen.exe", 100, "echt");
  const std::string shared = make("shared");
  // The stored value is a native path with a trailing slash. The cache must land in
  // shared/Morvane/BinCache, and the recursive scan checks that no name anywhere in the sandbox
  // contains a backslash.
  ASSERT_TRUE(REGISTRY().STORE().STRINGVAL(
      HKEY_LOCAL_MACHINE,
      u"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders\\Common AppData",
      fromUtf8(shared + "/")));
  run("Notizen");
  ASSERT_EQ(started_.size(), 1u);
  EXPECT_EQ(started_[0].program, shared + "/Morvane/BinCache/Vix_Notizen.exe");
  EXPECT_EQ(readFile(started_[0].program), "echt");
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder_.path()))
    EXPECT_EQ(entry.path().filename().string().find('\\'), std::string::npos) << entry.path();
}

// A fresh copy of a program that its group may write keeps no write right for group or others.
TEST_F(Launch, AFreshCopyIsNeverWritableByOthers) {
  const std::string exe = program("Apps/Notizen/Bin/Notizen.exe", 100, "echt");
  // The executable is group-writable (0775). The copy must come out 0755, dropping write for group
  // and others while keeping the rest.
  ASSERT_EQ(::chmod(exe.c_str(), 0775), 0);
  run("Notizen");
  ASSERT_EQ(started_.size(), 1u);
  EXPECT_EQ(started_[0].program, cacheFile("Vix_Notizen.exe"));
  struct stat st {};
  ASSERT_EQ(::stat(cacheFile("Vix_Notizen.exe").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755u);
}

// Two accounts on a "Common AppData" that the administrator shares (root's, 1777): user A
// plants a copy dated into the future; user B's starter never runs it, and cannot replace it
// in the sticky folder, so B's program starts from the suite. B's own copy runs as before.
TEST_F(Launch, AsTwoAccountsOnASharedCommonAppData) {
  if (!vix::testing::canSwitchUsers()) GTEST_SKIP() << "needs root to act as two other accounts";
  const std::string exe = program("Apps/Notizen/Bin/Notizen.exe", 100, "echt");
  const std::string shared = make("shared");
  ASSERT_TRUE(REGISTRY().STORE().STRINGVAL(
      HKEY_LOCAL_MACHINE,
      u"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders\\Common AppData",
      fromUtf8(shared + "/")));  // native, as an administrator here types it
  make("shared/Morvane/BinCache");
  // Every level of the shared path is 01777, so anyone may create entries there, but only an
  // entry's owner may replace or remove it.
  for (const char* level : {"shared", "shared/Morvane", "shared/Morvane/BinCache"})
    ASSERT_EQ(::chmod(folder_.at(level).c_str(), 01777), 0);
  // B reaches the suite, its data and the stores; the machine store stays root's.
  ASSERT_EQ(::chmod(folder_.path().c_str(), 0755), 0);
  // Everything outside the shared tree, except machine.db, is handed to B. lchown changes links
  // themselves rather than their targets.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder_.path())) {
    if (entry.path().string().rfind(shared, 0) == 0) continue;
    if (entry.path().filename() == "machine.db") continue;
    ASSERT_EQ(::lchown(entry.path().c_str(), vix::testing::kUserB, vix::testing::kUserB), 0);
  }
  const std::string cache = shared + "/Morvane/BinCache/Vix_Notizen.exe";
  touch("shared/Morvane/BinCache/Vix_Notizen.exe", "von A");
  setTime(cache, 1000);
  ASSERT_EQ(::chown(cache.c_str(), vix::testing::kUserA, vix::testing::kUserA), 0);
  ASSERT_EQ(::chmod(cache.c_str(), 0755), 0);

  // Runs one start as B after resetting the registry instance, so B reads the stores afresh. It
  // returns the started path (or "nothing"), a newline, then stderr. The result is checked for
  // presence before use.
  const auto startAsB = [&] {
    return vix::testing::runAsUser(vix::testing::kUserB, [&] {
      registry::Registry::resetInstance();
      enter("cwd");
      ::testing::internal::CaptureStderr();
      run("Notizen");
      const std::string said = ::testing::internal::GetCapturedStderr();
      return (started_.empty() ? std::string("nothing") : started_.back().program) + "\n" + said;
    });
  };
  const auto planted = startAsB();
  ASSERT_TRUE(planted);
  // B starts the suite's executable. The message names the cache file itself as belonging to A,
  // and A's content stays untouched.
  EXPECT_EQ(planted->substr(0, planted->find('\n')), exe);
  EXPECT_NE(planted->find("the cache copy " + cache + " is not run, " + cache + " belongs to uid 60401"),
            std::string::npos)
      << *planted;
  EXPECT_EQ(readFile(cache), "von A");

  // Gone (A removed it): B's own fresh copy is made there and runs.
  std::filesystem::remove(cache);
  const auto own = startAsB();
  ASSERT_TRUE(own);
  EXPECT_EQ(*own, cache + "\n");
  EXPECT_EQ(readFile(cache), "echt");
  struct stat st {};
  ASSERT_EQ(::stat(cache.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, vix::testing::kUserB);
}

TEST_F(Launch, AnIdWithBlanksNamesItsCacheWithoutThem) {
  program("Apps/Mein Programm/Bin/p.exe");
  // A quoted word is taken as a document, not an id, so nothing starts and started_ is cleared for
  // the check below.
  EXPECT_FALSE(run("-FORCE p.exe \"x\""));  // a quoted document is no id
  started_.clear();
  database("[Mein Programm]\nSTART.FOLDER=Mein Programm\nSTART.PATTERN=*.exe\n");
  // SELECT takes the id from this scripted choice. The cache name drops the blank:
  // Vix_MeinProgramm.exe.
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
  // Extra input follows the typed arguments and keeps quoted parts together. Empty input adds
  // nothing, and a lowercase "abort" cancels. A confirm answer of 7 stops the start and 6 lets it
  // go. With both switches, the input question is asked before the confirmation.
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
    // Each run consumes these scripted answers in order, so they are reloaded for every case.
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
  // -LINK writes a desktop entry instead of starting the program. Its Exec line runs the suite's
  // VixStarter.exe with the id and each argument quoted.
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
  // The id is not found, so no shortcut is written.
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
  // A file where the desktop folder belongs makes creation fail. That gives the error dialog, and
  // still no start.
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
  // -WAIT makes the start wait for the program. -PREDELAY, even after the id, is consumed as a
  // switch and never reaches the program's arguments.
  run("-WAIT Notizen -PREDELAY 2.5");
  ASSERT_EQ(started_.size(), 1u);
  EXPECT_TRUE(started_[0].wait);
  EXPECT_TRUE(started_[0].arguments.empty());
  EXPECT_DOUBLE_EQ(windows_.waited, 0.5 + 2);  // the installation check's closing wait; 2.5 rounds to 2
  // The last five splash actions show the order: the countdown, then "Starte Programm...", then
  // the cache refresh, then the wait for the program to end.
  const std::vector<std::string> tail(splash_.actions.end() - 5, splash_.actions.end());
  EXPECT_EQ(tail,
            (std::vector<std::string>{"Warte 2 Sekunden...", "Warte 1 Sekunden...", "Starte Programm...",
                                      "Aktualisiere lokale Kopie...", "Warte auf Beendigung von Notizen"}));
}

TEST_F(Launch, TheRealStartRunsTheProgramWithoutAShell) {
  // A file without the execute permission is never started.
  program("Apps/Notizen/Bin/Notizen.exe", 0, "not a program");
  ::chmod(folder_.at("suite/Apps/Notizen/Bin/Notizen.exe").c_str(), 0644);
  // Calls the real start directly. A 0644 file lacks the execute permission, so runProgram throws
  // VixError instead of running it.
  EXPECT_THROW(AppLaunch::runProgram(folder_.at("suite/Apps/Notizen/Bin/Notizen.exe"), {}, "", false),
               VixError);
}

}  // namespace
