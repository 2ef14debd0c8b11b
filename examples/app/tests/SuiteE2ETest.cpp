// The starter as a person starts it: the root copy of an example suite run as a process, with a
// registry, data folder and dialog script of its own, down to the started example program.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <time.h>

#include <filesystem>
#include <memory>
#include <sstream>

#include "corelib/cls_Registry.h"
#include "examples/app/ExampleReport.h"
#include "platform/registry/Registry.h"
#include "platform/winpath/CommandLine.h"
#include "platform/winpath/WinPath.h"
#include "testing/SuiteRun.h"
#include "testing/TestFiles.h"

using namespace vix;
using namespace vix::testing;
namespace fs = std::filesystem;

namespace {

constexpr auto kRunBound = std::chrono::seconds(60);
const std::string kStartDefault = "2009-01-01 10:00:00";

// Where the starter learns the suite root.
enum class RootSource { environment, userRegistry };

std::string userValue(const char16_t* pName) {
  registry::Registry::resetInstance();
  return toUtf8(REGISTRY().READ().STRINGVAL(HKEY_CURRENT_USER,
                                            Text(u"Software\\Morvane\\Tools\\Starter\\") + pName, u"", 1000));
}

std::vector<std::string> lines(const std::string& pText) {
  std::vector<std::string> out;
  std::istringstream in(pText);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

std::string joined(const std::vector<std::string>& pItems) {
  std::string out;
  for (const std::string& item : pItems) out += "[" + item + "] ";
  return out;
}

// One example suite for every test of this process, assembled on first use and removed when
// the process ends.
const ExampleSuite& exampleSuite() {
  static ScratchFolder folder("vix-suite-e2e");
  static const ExampleSuite suite = [] {
    becomeSubreaper();
    return ExampleSuite(folder.at("suite"));
  }();
  return suite;
}

class SuiteFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    suite_ = &exampleSuite();
    folder_ = std::make_unique<ScratchFolder>("vix-suite-run");
    run_ = std::make_unique<RunEnvironment>(folder_->path());
    registry::Registry::resetInstance();
  }
  void TearDown() override {
    run_.reset();
    folder_.reset();
    registry::Registry::resetInstance();
  }

  void useRoot(RootSource pSource) {
    if (pSource == RootSource::environment) {
      run_->set("MORVANE", suite_->root());
    } else {
      // As the installer leaves it: the root in Windows path text under the current user.
      ASSERT_TRUE(REGISTRY().STORE().STRINGVAL(HKEY_CURRENT_USER, u"Software\\Morvane\\Config\\BasePath",
                                               winpath::toWindows(suite_->root())));
      registry::Registry::resetInstance();
    }
  }

  // Starts a program of the suite root with the arguments in pFolder (native; empty: the root)
  // and waits until it and everything it started have ended.
  RunOutcome start(const std::string& pProgram, const std::vector<std::string>& pArguments,
                   const std::string& pFolder = {}) {
    std::vector<Text> arguments;
    for (const std::string& a : pArguments) arguments.push_back(fromUtf8(a));
    startProgram(suite_->at(pProgram), arguments, pFolder.empty() ? suite_->root() : pFolder);
    return waitForAllChildren(kRunBound);
  }

  void script(const std::string& pText) { writeText(run_->dialogScript(), pText); }
  std::vector<std::string> dialogLog() const { return lines(readText(run_->dialogLog())); }

  const ExampleSuite* suite_ = nullptr;
  std::unique_ptr<ScratchFolder> folder_;
  std::unique_ptr<RunEnvironment> run_;
};

void expectEveryProcessEndedWell(const RunOutcome& pOutcome, size_t pCount) {
  EXPECT_FALSE(pOutcome.timedOut) << "a program of the run was still running and has been killed";
  EXPECT_EQ(pOutcome.exits, std::vector<int>(pCount, 0));
}

struct LaunchCase {
  const char* name;  // the test's name
  const char* program;
  std::vector<std::string> arguments;
  RootSource root;
  bool fromDocumentFolder;  // the root copy started in another folder, as a document binding does
  const char* cacheName;
  const char* appFolder;
  std::vector<std::string> expectedArguments;
  const char* lastExec;
};

void PrintTo(const LaunchCase& pCase, std::ostream* pOut) {
  *pOut << pCase.name;
}

// VixStarter.exe hands over (2 starters and the application), VixStarterAlt.exe does not. The
// empty command line starts the start center, which stays open: startcenter/tests runs it.
const LaunchCase kLaunches[] = {
    {"PlainId",
     "VixStarter.exe",
     {"Notizen"},
     RootSource::environment,
     false,
     "Vix_Notizen.exe",
     "Notizen",
     {"-liste=Standard"},
     "Notizen"},
    {"LowerCaseIdDocumentWithBlanksFromItsFolder",
     "VixStarter.exe",
     {"notizen", "Einkauf Liste.vxn", "-x"},
     RootSource::userRegistry,
     true,
     "Vix_Notizen.exe",
     "Notizen",
     {"Einkauf Liste.vxn", "-x", "-liste=Standard"},
     "notizen \"Einkauf Liste.vxn\" -x"},
    {"SilentOptionsBeforeTheIdDelayAfterIt",
     "VixStarter.exe",
     {"-SILENT", "/NOUPDATE", "KALENDER", "-DELAY", "2", "-jahr=2027"},
     RootSource::userRegistry,
     false,
     "Vix_Kalender.exe",
     "Kalender",
     {"-jahr=2027", "-ansicht=monat"},
     "-SILENT /NOUPDATE KALENDER -DELAY 2 -jahr=2027"},
    // Typed in a shell: the document's name holds "-sync", which must not open the installer.
    {"SilentIdAndADocumentNameHoldingAnOptionWord",
     "VixStarter.exe",
     {"-SILENT", "Notizen", "notes-sync.txt"},
     RootSource::environment,
     false,
     "Vix_Notizen.exe",
     "Notizen",
     {"notes-sync.txt", "-liste=Standard"},
     "-SILENT Notizen \"notes-sync.txt\""},
    {"VixStarterAltRunsTheMainFlowItself",
     "VixStarterAlt.exe",
     {"Adressbuch", "Müller"},
     RootSource::environment,
     false,
     "Vix_Adressbuch.exe",
     "Adressbuch",
     {"Müller", "-ansicht=karten"},
     "Adressbuch Müller"},
};

class SuiteLaunchE2E : public SuiteFixture, public ::testing::WithParamInterface<LaunchCase> {};

// The root copy hands over to the newest working copy, which finds the root, records the start
// and starts the application from its cache copy in its own Bin folder.
TEST_P(SuiteLaunchE2E, StartsTheApplicationFromItsCacheCopy) {
  const LaunchCase& c = GetParam();
  useRoot(c.root);
  std::string folder;
  if (c.fromDocumentFolder) {
    folder = run_->at("Dokumente");
    fs::create_directories(folder);
  }
  const time_t before = ::time(nullptr);
  const RunOutcome outcome = start(c.program, c.arguments, folder);
  const time_t after = ::time(nullptr);
  const bool handsOver = std::string(c.program) == "VixStarter.exe";
  expectEveryProcessEndedWell(outcome, handsOver ? 3 : 2);

  const auto report = example::readReport(run_->report());
  ASSERT_TRUE(report.has_value()) << "no application was started";
  const std::string cache = run_->cacheFolder() + "/" + c.cacheName;
  const std::string installed = suite_->at(std::string("Apps/") + c.appFolder + "/Bin");
  EXPECT_EQ(report->program, fs::canonical(cache).string());
  EXPECT_EQ(report->folder, fs::canonical(installed).string());
  EXPECT_EQ(report->arguments, c.expectedArguments) << joined(report->arguments);

  // The cache copy is the newest executable with its time and permissions.
  struct stat copy {
  }, source{};
  ASSERT_EQ(::stat(cache.c_str(), &copy), 0);
  const std::string sourceName =
      std::string(c.appFolder) == "StartCenter" ? "VixStartCenter.exe" : std::string(c.appFolder) + ".exe";
  ASSERT_EQ(::stat((installed + "/" + sourceName).c_str(), &source), 0);
  EXPECT_EQ(copy.st_mtim.tv_sec, source.st_mtim.tv_sec);
  EXPECT_EQ(copy.st_mode & 07777, source.st_mode & 07777);

  EXPECT_EQ(userValue(u"LastExec"), c.lastExec);
  const std::string lastStart = userValue(u"LastStart");
  EXPECT_GE(lastStart, localStamp(before - 1));
  EXPECT_LE(lastStart, localStamp(after + 1));
  EXPECT_EQ(lastStart.size(), kStartDefault.size()) << lastStart;

  // Nothing asked for the root or reported an error.
  for (const std::string& line : dialogLog()) ADD_FAILURE() << "window shown: " << line;
}
INSTANTIATE_TEST_SUITE_P(Starts, SuiteLaunchE2E, ::testing::ValuesIn(kLaunches),
                         [](const auto& pInfo) { return std::string(pInfo.param.name); });

using SuiteE2E = SuiteFixture;

// SELECT shows the chooser; the script picks a record whose id holds a blank and adds parameters.
TEST_F(SuiteE2E, ChooserStartsTheScriptedChoice) {
  useRoot(RootSource::environment);
  // A database line is the display name, 255 blanks and the id.
  script("frm_AppSelect select lst_App Terminplaner (Wochenansicht)" + std::string(255, ' ') +
         "Termin Planer; type txt_Parameters -jahr 2027; click but_OK\n");
  const RunOutcome outcome = start("VixStarter.exe", {"SELECT"});
  expectEveryProcessEndedWell(outcome, 3);

  const auto report = example::readReport(run_->report());
  ASSERT_TRUE(report.has_value()) << "no application was started";
  // The id keeps its blank in the database and loses it in the cache name.
  EXPECT_EQ(report->program, fs::canonical(run_->cacheFolder() + "/Vix_TerminPlaner.exe").string());
  EXPECT_EQ(report->folder, fs::canonical(suite_->at("Apps/Kalender/Bin")).string());
  EXPECT_EQ(report->arguments,
            (std::vector<std::string>{"-jahr", "2027", "-ansicht=woche", "-titel=Meine Woche"}))
      << joined(report->arguments);
  EXPECT_EQ(userValue(u"LastExec"), "SELECT");

  const std::vector<std::string> log = dialogLog();
  ASSERT_EQ(log.size(), 1u) << joined(log);
  EXPECT_EQ(log[0].rfind("frm_AppSelect\tApplikation wählen\t", 0), 0u) << log[0];
  EXPECT_NE(log[0].find("click but_OK"), std::string::npos) << log[0];
}

struct MessageCase {
  const char* name;
  const char* program;
  std::vector<std::string> arguments;
  const char* text;
};

void PrintTo(const MessageCase& pCase, std::ostream* pOut) {
  *pOut << pCase.name;
}

const MessageCase kMessages[] = {
    {"UnknownOption",
     "VixStarter.exe",
     {"-BOGUS", "Notizen"},
     "Der Parameter 'BOGUS' wurde nicht verstanden. Benutzen Sie -? um die gültigen Parameter anzeigen zu "
     "lassen! [E072]"},
    {"DelayPreBeforeTheId",
     "VixStarter.exe",
     {"/delaypre", "5", "Notizen"},
     "Der Parameter 'DELAYPRE' wurde nicht verstanden. Benutzen Sie -? um die gültigen Parameter anzeigen zu "
     "lassen! [E072]"},
    {"UnknownId",
     "VixStarter.exe",
     {"Unbekannt"},
     "Das gewünschte Programm 'Unbekannt' wurde nicht gefunden. Wenden Sie sich an Ihren Administrator. "
     "[E074]"},
    // An id that would name a folder outside "Apps\" is refused like an unknown one. (An id
    // with a backslash cannot come from an argument vector: such an argument is rebuilt in
    // quotes and names a document.)
    {"IdOutsideApps",
     "VixStarter.exe",
     {".."},
     "Das gewünschte Programm '..' wurde nicht gefunden. Wenden Sie sich an Ihren "
     "Administrator. [E074]"},
    // A document that no application claims; the splash says "Datei wird geöffnet" until the
    // message, and the start ends with it.
    {"NoProgramForTheDocument",
     "VixStarter.exe",
     {"Brief - Entwurf.unbekannt"},
     "Es wurde kein Programm gefunden, mit dem die Datei 'Brief - Entwurf.unbekannt' geöffnet werden kann!"},
    // "--help" is no option word of the starter's: rebuilt in quotes, it names a document.
    {"DoubleDashHelp",
     "VixStarter.exe",
     {"--help"},
     "Es wurde kein Programm gefunden, mit dem die Datei '--help' geöffnet werden kann!"},
    {"NoProgramForTheDocumentInVixStarterAlt",
     "VixStarterAlt.exe",
     {"Brief - Entwurf.unbekannt"},
     "Es wurde kein Programm gefunden, mit dem die Datei 'Brief - Entwurf.unbekannt' geöffnet werden kann!"},
    // VixStarterAlt knows no command UPDATENOW: the word is an application id.
    {"UpdateNowInVixStarterAlt",
     "VixStarterAlt.exe",
     {"UPDATENOW"},
     "Das gewünschte Programm 'Updatenow' wurde nicht gefunden. Wenden Sie sich an Ihren Administrator. "
     "[E074]"},
};

class SuiteMessageE2E : public SuiteFixture, public ::testing::WithParamInterface<MessageCase> {};

// A message answered by the script ends the start; nothing is started or copied.
TEST_P(SuiteMessageE2E, EndsTheStartWithoutStartingAnything) {
  const MessageCase& c = GetParam();
  useRoot(RootSource::environment);
  script("frm_DialogMessage click but_Sel(0)\nsystem click OK\n");
  const RunOutcome outcome = start(c.program, c.arguments);
  expectEveryProcessEndedWell(outcome, std::string(c.program) == "VixStarter.exe" ? 2 : 1);
  EXPECT_FALSE(fs::exists(run_->report())) << "an application was started";
  EXPECT_FALSE(fs::exists(run_->cacheFolder())) << "a cache copy was made";
  // The start is recorded also for a command line that ends in a message.
  EXPECT_EQ(userValue(u"LastExec"), toUtf8(joinArguments([&] {
              std::vector<Text> words;
              for (const std::string& a : c.arguments) words.push_back(fromUtf8(a));
              return words;
            }())));

  const std::vector<std::string> log = dialogLog();
  ASSERT_EQ(log.size(), 1u) << joined(log);
  EXPECT_NE(log[0].find(c.text), std::string::npos) << log[0];
  EXPECT_NE(log[0].find("click but_Sel(0)"), std::string::npos) << log[0];
}
INSTANTIATE_TEST_SUITE_P(Ends, SuiteMessageE2E, ::testing::ValuesIn(kMessages),
                         [](const auto& pInfo) { return std::string(pInfo.param.name); });

}  // namespace
