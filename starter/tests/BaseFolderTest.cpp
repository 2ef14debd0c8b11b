// The search for the suite root: the order of its sources, the cut of a root on the command
// line, the beta marker, the checks of folder and marker, the folder loop and the change into it.
#include "starter/flow/BaseFolder.h"

#include "starter/tests/StarterFixture.h"

using namespace vix;

using namespace vix::starter;
using vix::testing::ProcessEnded;

namespace {

// Registry value paths the tests write and read; kBeta is the only one a beta installation
// consults, and kMorvane is where a folder picked in the dialog gets recorded.
constexpr const char16_t* kQuillmark = u"Software\\Quillmark\\Morvane\\Config\\BasePath";
constexpr const char16_t* kMorvane = u"Software\\Morvane\\Config\\BasePath";
constexpr const char16_t* kBeta = u"Software\\Morvane\\Config\\BasePath-Beta";

// Sandbox fixture whose candidate helper runs only the search over the sources, so its result is
// checked neither for a folder nor for the marker: "NOTIZEN" below comes back although no such
// folder exists.
class BasePath : public vix::testing::StarterSandbox {
 protected:
  Text candidate(const Text& pLine) { return BaseFolder(pLine, &windows_).candidate(); }
};

// The root word matches in any case and its value comes back upper-cased. A quoted value runs to
// its closing quote or the line's end, an unquoted one to the next blank, and surrounding blanks
// are dropped. "-LOCALROOT" needs a following blank while "-BASEPATH" does not, so
// "-BASEPATH=C:\Vix" keeps the "=". LOCALROOT beats BASEPATH, and "-DEVELOP" contains "-DEV",
// giving the development folder in its own case.
TEST_F(BasePath, CommandLineCut) {
  struct Case {
    const char16_t* line;
    const char16_t* candidate;
  };
  const Case cases[] = {
      {u"-LOCALROOT \"C:\\Mein Ordner\" Notizen", u"C:\\MEIN ORDNER"},
      {u"-localroot \"C:\\Ohne Ende", u"C:\\OHNE ENDE"},
      {u"-LOCALROOT Notizen -WAIT", u"NOTIZEN"},
      {u"-LOCALROOT", u""},
      {u"-LOCALROOTX C:\\V", u""},  // the occurrence with the blank does not exist
      {u"-BASEPATHC:\\Vix Notizen", u"C:\\VIX"},
      {u"-BASEPATH=C:\\Vix", u"=C:\\VIX"},
      {u"-basepath   C:\\Vix\\  ", u"C:\\VIX\\"},
      {u"-LOCALROOT C:\\A -BASEPATH D:\\B", u"C:\\A"},
      {u"-DEVELOP Notizen", u"J:\\Projekte\\VixSuite\\"},
  };
  for (const Case& c : cases) EXPECT_EQ(candidate(c.line), c.candidate) << toUtf8(c.line);
}

// Root words inside a double-quoted document path are not read, so with no other source set the
// candidate falls back to the folder above the current one.
TEST_F(BasePath, QuotedDocumentNeverChoosesTheRoot) {
  make("doc/-DEV");
  enter("doc");
  const Text parent = win("") + u"\\";
  EXPECT_EQ(candidate(u"\"D:\\-LOCALROOT C:\\x.vxn\""), parent);
  EXPECT_EQ(candidate(u"\"D:\\-BASEPATH\\x.vxn\""), parent);
  EXPECT_EQ(candidate(u"\"D:\\-DEV\\x.vxn\""), parent);
}

// Ranking traced from lowest to highest: parent folder, HKCU Morvane value, HKLM Morvane value,
// HKLM Quillmark value, MORVANE, KEL_MORVANE. With "-DEV", VIX_DEV_ROOT beats all of these, and
// the root words beat "-DEV", LOCALROOT above BASEPATH.
TEST_F(BasePath, SourcesInOrder) {
  make("cwd");
  enter("cwd");
  auto& store = REGISTRY().STORE();
  // Each row adds one source; the candidate is always the newest, highest-ranking one.
  EXPECT_EQ(candidate(u"Notizen"), win("") + u"\\");  // the folder above the current one
  store.STRINGVAL(HKEY_CURRENT_USER, kMorvane, u"C:\\User\\");
  EXPECT_EQ(candidate(u"Notizen"), u"C:\\User\\");
  store.STRINGVAL(HKEY_LOCAL_MACHINE, kMorvane, u"C:\\Machine\\");
  EXPECT_EQ(candidate(u"Notizen"), u"C:\\Machine\\");
  store.STRINGVAL(HKEY_LOCAL_MACHINE, kQuillmark, u"C:\\Quillmark\\");
  EXPECT_EQ(candidate(u"Notizen"), u"C:\\Quillmark\\");
  ::setenv("MORVANE", "C:\\Env", 1);
  EXPECT_EQ(candidate(u"Notizen"), u"C:\\Env");
  ::setenv("KEL_MORVANE", "/srv/vix", 1);
  EXPECT_EQ(candidate(u"Notizen"), u"Z:\\srv\\vix");  // a native value is converted
  ::setenv("VIX_DEV_ROOT", "D:\\Entwicklung\\", 1);
  EXPECT_EQ(candidate(u"Notizen -DEV"), u"D:\\Entwicklung\\");
  EXPECT_EQ(candidate(u"-BASEPATH E:\\B -DEV"), u"E:\\B");
  EXPECT_EQ(candidate(u"-LOCALROOT F:\\L -BASEPATH E:\\B"), u"F:\\L");
  // Empty values count as missing.
  ::setenv("KEL_MORVANE", "", 1);
  EXPECT_EQ(candidate(u"Notizen"), u"C:\\Env");
  EXPECT_FALSE(gBeta);
}

// A vixbeta.inf in the folder above the current one marks a beta installation. The ordinary
// registry values and variables set here are then ignored, and the candidate stays that parent
// folder until the kBeta value is set, then MORVANE_BETA, which outranks it; "-DEV" still yields
// the development folder.
TEST_F(BasePath, BetaInstallationReadsOnlyTheBetaSources) {
  make("beta/cwd");
  touch("beta/vixbeta.inf");
  enter("beta/cwd");
  ::setenv("KEL_MORVANE", "C:\\Env", 1);
  ::setenv("MORVANE", "C:\\Env", 1);
  REGISTRY().STORE().STRINGVAL(HKEY_LOCAL_MACHINE, kQuillmark, u"C:\\Quillmark\\");
  REGISTRY().STORE().STRINGVAL(HKEY_CURRENT_USER, kMorvane, u"C:\\User\\");
  EXPECT_EQ(candidate(u"Notizen"), win("beta") + u"\\");
  EXPECT_TRUE(gBeta);
  REGISTRY().STORE().STRINGVAL(HKEY_LOCAL_MACHINE, kBeta, u"C:\\Beta\\");
  EXPECT_EQ(candidate(u"Notizen"), u"C:\\Beta\\");
  ::setenv("MORVANE_BETA", "C:\\EnvBeta", 1);
  EXPECT_EQ(candidate(u"Notizen"), u"C:\\EnvBeta");
  EXPECT_EQ(candidate(u"-DEV"), u"J:\\Projekte\\VixSuite\\");
  // Once found, the mark stays for the process.
  enter("");
  EXPECT_EQ(candidate(u"Notizen"), u"C:\\EnvBeta");
  EXPECT_TRUE(gBeta);
}

// Given with or without a trailing backslash, the root lands in gBasePath with exactly one.
// GETBASEPATH(false, false) leaves the current folder as it is, while (true, true) changes into
// the root, and no window appears because the marker is present.
TEST_F(BasePath, FoundRootWithOneTrailingBackslashAndTheChangeIntoIt) {
  make("Suite Root");
  touch("Suite Root/VixRoot.inf");
  make("elsewhere");
  enter("elsewhere");
  for (const Text& given : {win("Suite Root"), win("Suite Root") + u"\\"}) {
    ::setenv("MORVANE", toUtf8(given).c_str(), 1);
    EXPECT_TRUE(BaseFolder(u"Notizen", &windows_).GETBASEPATH(false, false));
    EXPECT_EQ(gBasePath, win("Suite Root") + u"\\");
    EXPECT_EQ(std::filesystem::current_path(), folder_.at("elsewhere"));
  }
  EXPECT_TRUE(BaseFolder(u"Notizen", &windows_).GETBASEPATH(true, true));
  EXPECT_EQ(std::filesystem::current_path(), folder_.at("Suite Root"));
  EXPECT_TRUE(windows_.shown.empty());
}

// With nothing after "-LOCALROOT" the candidate is empty; appending the one backslash leaves "\",
// and the call returns false.
TEST_F(BasePath, LocalRootAsTheLastWordIsTheDriveRoot) {
  EXPECT_FALSE(BaseFolder(u"Notizen -LOCALROOT", &windows_).GETBASEPATH(false, false));
  EXPECT_EQ(gBasePath, u"\\");
}

// A candidate that is no folder. With false first, the call returns false silently, yet gBasePath
// already holds the candidate plus one backslash. With true, it shows one system error naming path
// and command line, then ends the process, which the fixture turns into ProcessEnded.
TEST_F(BasePath, NoFolderEndsTheProcessOnlyWithMessages) {
  const Text line = u"-LOCALROOT Notizen -WAIT";
  make("cwd");
  enter("cwd");
  EXPECT_FALSE(BaseFolder(line, &windows_).GETBASEPATH(false, true));
  EXPECT_EQ(gBasePath, u"NOTIZEN\\");  // set even when it fails
  EXPECT_TRUE(windows_.shown.empty());
  EXPECT_THROW(BaseFolder(line, &windows_).GETBASEPATH(true, true), ProcessEnded);
  ASSERT_EQ(windows_.shown.size(), 1u);
  EXPECT_EQ(windows_.shown[0],
            "system error: Morvane Base Path (NOTIZEN\\) verweist nicht auf ein gültiges Verzeichnis! "
            "(Kommandozeile: -LOCALROOT Notizen -WAIT)");
}

// MORVANE names a folder without VixRoot.inf. With false first nothing is asked. With true the
// user is asked whether to pick the folder: answer 7 returns false, while 6 and 0 open the folder
// dialog, whose cancel also returns false without changing folder.
TEST_F(BasePath, MissingMarkerAsksAndLoopsUntilAFolderHoldsIt) {
  make("empty");
  make("wrong");
  make("right");
  touch("right/VixRoot.inf");
  make("start");
  enter("start");
  ::setenv("MORVANE", toUtf8(win("empty")).c_str(), 1);
  EXPECT_FALSE(BaseFolder(u"", &windows_).GETBASEPATH(false, true));
  EXPECT_TRUE(windows_.shown.empty());

  windows_.answers = {7};  // no
  EXPECT_FALSE(BaseFolder(u"", &windows_).GETBASEPATH(true, true));
  ASSERT_EQ(windows_.shown.size(), 1u);
  EXPECT_EQ(
      windows_.shown[0],
      "message 4 FEHLER: Morvne Suite Ordner nicht gefunden! Ico\\32\\Computer\\Signs\\Critical.ico: Die "
      "Morvane Suite konnte nicht gefunden werden. Der Pfad zum Programmordner wird normalerweise über das "
      "Installationsprogramm eingestellt. Wollen Sie ihn jetzt festlegen, um fortfahren zu können?");

  windows_.shown.clear();
  windows_.answers = {6};
  windows_.folders = {};  // cancel
  EXPECT_FALSE(BaseFolder(u"", &windows_).GETBASEPATH(true, true));
  EXPECT_EQ(windows_.shown.back(), "folder: Ordner zur Morvane Suite wählen");
  EXPECT_EQ(std::filesystem::current_path(), folder_.at("start"));

  windows_.shown.clear();
  windows_.answers = {0};  // closed without a button also starts the loop
  // The first picked folder lacks the marker, so an error follows and the dialog opens again.
  // Question, dialog, error and dialog make the four windows, and the second folder is accepted
  // and recorded under both hives.
  windows_.folders = {win("wrong") + u"\\", win("right") + u"\\"};
  EXPECT_TRUE(BaseFolder(u"", &windows_).GETBASEPATH(true, true));
  ASSERT_EQ(windows_.shown.size(), 4u);
  EXPECT_EQ(
      windows_.shown[2],
      "error: Der gewählte Ordner scheint nicht korrekt zu sein! Die Datei VixRoot.inf wurde dort nicht "
      "gefunden! Wählen Sie einen anderen Ordner");
  EXPECT_EQ(gBasePath, win("right") + u"\\");
  EXPECT_EQ(std::filesystem::current_path(), folder_.at("right"));
  EXPECT_EQ(REGISTRY().READ().STRINGVAL(HKEY_CURRENT_USER, kMorvane), gBasePath);
  EXPECT_EQ(REGISTRY().READ().STRINGVAL(HKEY_LOCAL_MACHINE, kMorvane), gBasePath);
}

// A run with administrator rights takes the folder it was handed and no other: not the root
// words of the user's command line, the environment or a recorded value; a handed folder
// without the marker ends with one message and records nothing.
class HandedBasePath : public BasePath {
 protected:
  // handedSuite is global state read by each BaseFolder; clearing it before the base teardown
  // keeps the handed folder out of later tests.
  void TearDown() override {
    handedSuite.clear();
    BasePath::TearDown();
  }
};

// "outer" holds the marker too and is named by the registry, MORVANE and the root words, so only
// the exact path comparison shows which folder was taken. The candidate is the handed folder
// without a trailing backslash, gBasePath with one.
TEST_F(HandedBasePath, OnlyTheHandedFolderCounts) {
  make("handed suite");
  touch("handed suite/VixRoot.inf");
  make("outer");
  touch("outer/VixRoot.inf");
  make("cwd");
  enter("cwd");
  REGISTRY().STORE().STRINGVAL(HKEY_LOCAL_MACHINE, kMorvane, win("outer") + u"\\");
  ::setenv("MORVANE", folder_.at("outer").c_str(), 1);
  handedSuite = folder_.at("handed suite");
  const Text outer = fromUtf8(folder_.at("outer"));
  for (const Text& line : {Text(u"Notizen"), u"-BASEPATH \"" + outer + u"\" UPDATE",
                           u"-LOCALROOT \"" + outer + u"\" UPDATE", Text(u"-DEV UPDATE")}) {
    EXPECT_EQ(candidate(line), win("handed suite")) << toUtf8(line);
    EXPECT_TRUE(BaseFolder(line, &windows_).GETBASEPATH(true, true)) << toUtf8(line);
    EXPECT_EQ(gBasePath, win("handed suite") + u"\\") << toUtf8(line);
    EXPECT_EQ(std::filesystem::current_path(), folder_.at("handed suite")) << toUtf8(line);
  }
  EXPECT_TRUE(windows_.shown.empty());
}

// Answers and a marked folder are queued for the dialog, yet a handed folder without the marker
// ends the process after the one system error. No question is asked, no registry value is written
// and the current folder stays.
TEST_F(HandedBasePath, WithoutTheMarkerItEndsWithoutAskingForAnother) {
  make("no suite");
  make("right");
  touch("right/VixRoot.inf");
  make("cwd");
  enter("cwd");
  handedSuite = folder_.at("no suite");
  windows_.answers = {6};
  windows_.folders = {win("right") + u"\\"};
  EXPECT_THROW(BaseFolder(u"UPDATE", &windows_).GETBASEPATH(true, true), ProcessEnded);
  ASSERT_EQ(windows_.shown.size(), 1u);
  EXPECT_EQ(windows_.shown[0],
            "system error: Die Morvane Suite wurde im übergebenen Ordner nicht gefunden: " +
                toUtf8(win("no suite")) + "\\");
  EXPECT_EQ(REGISTRY().READ().STRINGVAL(HKEY_LOCAL_MACHINE, kMorvane, u"(none)"), u"(none)");
  EXPECT_EQ(REGISTRY().READ().STRINGVAL(HKEY_CURRENT_USER, kMorvane, u"(none)"), u"(none)");
  EXPECT_EQ(std::filesystem::current_path(), folder_.at("cwd"));
}

}  // namespace
