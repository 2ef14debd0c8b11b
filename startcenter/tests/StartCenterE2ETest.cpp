// The start center in an example suite assembled from this build: the root starter started
// without arguments starts VixStartCenter from its cache copy, seen running with its window on
// an X server of the test's own; and in-process, a click on an icon of the example database
// starts the example application, as its report file tells, and one on the tools tab the
// screenshot server in its program folder; finished applications are collected at once.
#include <errno.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>

#include "corelib/cls_Registry.h"
#include "examples/app/ExampleReport.h"
#include "platform/registry/Registry.h"
#include "platform/runtime/Pump.h"
#include "platform/winpath/ProcessStart.h"
#include "platform/winpath/WinPath.h"
#include "platform/x11/Display.h"
#include "platform/x11/Windows.h"
#include "startcenter/frm_AppMain.h"
#include "testing/ChildProcess.h"
#include "testing/GuiApp.h"
#include "testing/ScreenServerRun.h"
#include "testing/SuiteRun.h"
#include "testing/TestFiles.h"

using namespace vix;

using namespace vix::startcenter;
using namespace vix::testing;
namespace fs = std::filesystem;

namespace {

constexpr auto kBound = std::chrono::seconds(60);

const ExampleSuite& exampleSuite() {
  static ScratchFolder folder("vix-startcenter-e2e");
  static const ExampleSuite suite = [] {
    becomeSubreaper();
    return ExampleSuite(folder.at("suite"));
  }();
  return suite;
}

bool running(pid_t pPid) {
  return ::waitpid(pPid, nullptr, WNOHANG) == 0;
}

// Ends a child and collects it.
void endChild(pid_t pPid) {
  ::kill(pPid, SIGKILL);
  ::waitpid(pPid, nullptr, 0);
}

// The process id an X server's lock file names; -1 when there is none.
pid_t lockOwner(const std::string& pLock) {
  std::ifstream file(pLock);
  long pid = -1;
  return file >> pid ? static_cast<pid_t>(pid) : -1;
}

// A display number is free when neither its lock nor its socket is there, and also when its
// lock names a process that no longer lives: the X server takes over such a stale lock and
// socket itself.
bool displayFree(int pNumber) {
  const std::string lock = "/tmp/.X" + std::to_string(pNumber) + "-lock";
  if (fs::exists(lock)) {
    const pid_t owner = lockOwner(lock);
    return owner > 0 && ::kill(owner, 0) != 0 && errno == ESRCH;
  }
  return !fs::exists("/tmp/.X11-unix/X" + std::to_string(pNumber));
}

// An X server of the test's own (Xvfb on the first free display from 140), so the start
// center's window neither needs nor disturbs another display. The server itself tells when it
// accepts clients: it writes its number to the descriptor -displayfd names once it listens,
// and ends at once when another server holds the number (the lock file decides), so neither a
// stale socket nor a lost race passes for a server that is up. Without -noreset the server
// would reset when its last client leaves (the starter, on handing over) and drop every client
// that connected meanwhile, the start center or this test.
class PrivateDisplay {
 public:
  PrivateDisplay() {
    const std::string xvfb = findOnSearchPath("Xvfb");
    if (xvfb.empty()) return;
    for (int n = 140; n < 200 && name_.empty(); ++n) {
      if (!displayFree(n)) continue;
      ChildProcess::Options options;
      options.arguments = {":" + std::to_string(n), "-displayfd", "1",   "-screen", "0",
                           "1024x768x24",           "-nolisten",  "tcp", "-noreset"};
      options.output = ChildProcess::Stream::Pipe;
      auto server = std::make_unique<ChildProcess>(xvfb, options);
      if (server->line(std::chrono::seconds(20)) == std::to_string(n) && !server->ended()) {
        name_ = ":" + std::to_string(n);
        server_ = std::move(server);
      }
    }
  }
  ~PrivateDisplay() {
    x11::disconnect();
    if (server_) server_->stop(std::chrono::seconds(10));
  }
  PrivateDisplay(const PrivateDisplay&) = delete;
  PrivateDisplay& operator=(const PrivateDisplay&) = delete;

  // ":n", or "" when no server could be started.
  const std::string& name() const { return name_; }
  pid_t pid() const { return server_ ? server_->pid() : -1; }

 private:
  std::string name_;
  std::unique_ptr<ChildProcess> server_;
};

// A top-level window of the start center on the display this process talks to.
bool startCenterWindowShown() {
  for (x11::WindowId window : x11::childrenTopFirst(x11::rootWindow())) {
    if (x11::windowClass(window).find("StartCenter") != std::string::npos && x11::windowName(window) == " ")
      return true;
  }
  return false;
}

std::string userValue(const char16_t* pName) {
  registry::Registry::resetInstance();
  return toUtf8(REGISTRY().READ().STRINGVAL(HKEY_CURRENT_USER,
                                            Text(u"Software\\Morvane\\Tools\\Starter\\") + pName, u"", 1000));
}

class StartCenterFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    suite_ = &exampleSuite();
    folder_ = std::make_unique<ScratchFolder>("vix-startcenter-run");
    run_ = std::make_unique<RunEnvironment>(folder_->path());
    registry::Registry::resetInstance();
  }
  void TearDown() override {
    run_.reset();
    folder_.reset();
    registry::Registry::resetInstance();
  }

  const ExampleSuite* suite_ = nullptr;
  std::unique_ptr<ScratchFolder> folder_;
  std::unique_ptr<RunEnvironment> run_;
};

using StartCenterE2E = StartCenterFixture;

enum class RootSource { environment, userRegistry };

class StartCenterRootE2E : public StartCenterFixture, public ::testing::WithParamInterface<RootSource> {};

TEST_P(StartCenterRootE2E, RootStarterWithoutArgumentsStartsTheStartCenterWithItsWindow) {
  if (GetParam() == RootSource::environment) {
    run_->set("MORVANE", suite_->root());
  } else {
    ASSERT_TRUE(REGISTRY().STORE().STRINGVAL(HKEY_CURRENT_USER, u"Software\\Morvane\\Config\\BasePath",
                                             winpath::toWindows(suite_->root())));
    registry::Registry::resetInstance();
  }
  PrivateDisplay display;
  if (display.name().empty()) {
    if (std::getenv("VIX_X11_REQUIRED")) FAIL() << "no X server could be started";
    GTEST_SKIP() << "Xvfb could not be started";
  }
  x11::disconnect();
  run_->set("DISPLAY", display.name());
  run_->set("QT_QPA_PLATFORM", "xcb");

  const pid_t starter = startProgram(suite_->at("VixStarter.exe"), {}, suite_->root());
  const std::string cache = run_->cacheFolder() + "/Vix_StartCenter.exe";
  // The two starters end; the start center they started stays, a child of this process now.
  std::optional<pid_t> startCenter;
  bool shown = false;
  waitFor(kBound, [&] {
    for (pid_t child : suiterun::childrenOfThisProcess()) {
      if (child == display.pid()) continue;
      std::error_code ec;
      const fs::path program = fs::read_symlink("/proc/" + std::to_string(child) + "/exe", ec);
      if (!ec && fs::exists(cache) && program == fs::canonical(cache)) startCenter = child;
      if (child != startCenter) ::waitpid(child, nullptr, WNOHANG);
    }
    shown = startCenter && startCenterWindowShown();
    return shown;
  });
  const bool stillRunning = startCenter && running(*startCenter);
  for (pid_t child : suiterun::childrenOfThisProcess()) {
    if (child != display.pid()) endChild(child);
  }
  ::waitpid(starter, nullptr, WNOHANG);

  ASSERT_TRUE(startCenter.has_value()) << "the start center's cache copy was not seen running";
  EXPECT_TRUE(shown) << "the start center's window was not seen";
  EXPECT_TRUE(stillRunning);
  // The cache copy is the installed start center with its time.
  struct stat copy {
  }, source{};
  ASSERT_EQ(::stat(cache.c_str(), &copy), 0);
  ASSERT_EQ(::stat(suite_->at("Apps/StartCenter/Bin/VixStartCenter.exe").c_str(), &source), 0);
  EXPECT_EQ(copy.st_mtim.tv_sec, source.st_mtim.tv_sec);
  EXPECT_EQ(copy.st_size, source.st_size);
  EXPECT_EQ(userValue(u"LastExec"), "");
  // Neither the starter nor the start center had anything to say.
  EXPECT_EQ(readText(run_->dialogLog()), "");
}

INSTANTIATE_TEST_SUITE_P(Roots, StartCenterRootE2E,
                         ::testing::Values(RootSource::environment, RootSource::userRegistry),
                         [](const auto& pInfo) {
                           return pInfo.param == RootSource::environment ? "Environment" : "UserRegistry";
                         });

// In this process: the window on the example suite, its favourites with the drawn icons, and a
// click on the notes' icon, which starts the example program installed as Notizen.exe.
TEST_F(StartCenterE2E, ClickOnAnIconStartsTheExampleApplication) {
  useGuiApp();
  run_->set("MORVANE", suite_->root());
  ScratchFolder noLibrary("vix-startcenter-nolib");
  int ends = 0;
  frm_AppMain form([&] { ++ends; });
  // The database class comes from the suite's starter folder.
  form.databaseLibrary = noLibrary.path();
  form.showModeless();
  ASSERT_TRUE(waitFor(std::chrono::seconds(10), [&] { return form.hasPainted(); }));

  const AppScreenItems& favourites = form.ctl_Apps->items();
  ASSERT_EQ(favourites.count(), 2);
  EXPECT_EQ(favourites.item(1)->id, u"Notizen");
  EXPECT_EQ(favourites.item(2)->id, u"Kalender");
  EXPECT_TRUE(form.ctl_Apps->images().exists(favourites.item(1)->imageKey));  // notizen.png
  EXPECT_NE(favourites.item(2)->picture, nullptr);                            // kalender.ico
  EXPECT_EQ(form.ctl_Apps->singleRow(), 1);

  QTest::mouseMove(form.ctl_Apps->canvas(), favourites.item(1)->rect.center());
  EXPECT_EQ(form.lab_Info->text(), QStringLiteral("Notizen und Listen schreiben"));
  QTest::mouseClick(form.ctl_Apps->canvas(), Qt::LeftButton, {}, favourites.item(1)->rect.center());
  const RunOutcome outcome = waitForAllChildren(kBound);
  EXPECT_FALSE(outcome.timedOut);
  EXPECT_EQ(outcome.exits, std::vector<int>{0});
  form.hide();

  const auto report = example::readReport(run_->report());
  ASSERT_TRUE(report.has_value()) << "no application was started";
  EXPECT_EQ(report->program, fs::canonical(suite_->at("Apps/Notizen/Bin/Notizen.exe")).string());
  EXPECT_EQ(report->arguments, std::vector<std::string>{"-liste=Standard"});
  // The application runs in its own Bin folder, as the starter starts it.
  EXPECT_EQ(report->folder, fs::canonical(suite_->at("Apps/Notizen/Bin")).string());
  EXPECT_EQ(ends, 0);
  EXPECT_EQ(readText(run_->dialogLog()), "");
}

// The tools tab holds the suite's screenshot server and its client; a click on the server starts
// it in server mode in its own program folder, where it finds WebInit and gfx and builds its web
// folder, and serves its page.
TEST_F(StartCenterE2E, ToolsTabStartsTheScreenServerInItsProgramFolder) {
  const std::string bin = suite_->at("Apps/ScreenServer/Bin");
  if (!fs::exists(bin + "/LumScreenServer.exe")) GTEST_SKIP() << "this build has no LumScreenServer";
  useGuiApp();
  run_->set("MORVANE", suite_->root());
  fs::create_directories(folder_->at("runtime"));
  ::chmod(folder_->at("runtime").c_str(), 0700);
  run_->set("XDG_RUNTIME_DIR", folder_->at("runtime"));
  run_->set("QT_QPA_PLATFORM", "offscreen");
  run_->set("VIX_SCREENSERVER_ADDRESS", "127.0.0.1");
  run_->set("VIX_SCREENSERVER_UDP_PORT", "0");
  const uint16_t port = freeLoopbackPort();
  ASSERT_NE(port, 0);
  registry::Registry::resetInstance();
  REGISTRY().STORE().LONGVAL(HKEY_CURRENT_USER, u"Software\\Lum Fenwold\\ScreenShotServer\\Config\\Port",
                             port);
  registry::Registry::resetInstance();
  ScratchFolder noLibrary("vix-startcenter-nolib");
  frm_AppMain form([] {});
  form.databaseLibrary = noLibrary.path();
  form.showModeless();
  ASSERT_TRUE(waitFor(std::chrono::seconds(10), [&] { return form.hasPainted(); }));

  form.opt_Category->selectedId(u"TOOL");
  const AppScreenItems& tools = form.ctl_Apps->items();
  ASSERT_EQ(tools.count(), 2);
  EXPECT_EQ(tools.item(1)->id, u"ScreenServer");
  EXPECT_EQ(tools.item(2)->id, u"ScreenClient");
  EXPECT_TRUE(form.ctl_Apps->images().exists(tools.item(1)->imageKey));
  EXPECT_TRUE(form.ctl_Apps->images().exists(tools.item(2)->imageKey));
  QTest::mouseClick(form.ctl_Apps->canvas(), Qt::LeftButton, {}, tools.item(1)->rect.center());
  const bool serving = waitFor(kBound, [&] { return listening(port); });
  std::vector<std::string> folders;
  for (pid_t child : suiterun::childrenOfThisProcess()) {
    std::error_code ec;
    folders.push_back(fs::read_symlink("/proc/" + std::to_string(child) + "/cwd", ec).string());
    ::kill(child, SIGTERM);
  }
  const RunOutcome outcome = waitForAllChildren(kBound);
  form.hide();

  EXPECT_TRUE(serving) << "the screenshot server did not serve on its port";
  EXPECT_EQ(folders, std::vector<std::string>{fs::canonical(bin).string()});
  EXPECT_FALSE(outcome.timedOut);
  EXPECT_EQ(outcome.exits, std::vector<int>{0});
  EXPECT_TRUE(fs::is_directory(bin + "/web")) << "the web folder is built in the program folder";
}

// The state letter of /proc/<pid>/stat ('Z' for a zombie), 0 when the process is gone.
char processState(pid_t pPid) {
  std::ifstream stat("/proc/" + std::to_string(pPid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return 0;
  const size_t close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() ? line[close + 2] : 0;
}

// Five applications that end at once, started by the start center while its window idles in
// the event loop: each is collected within a second of its end, none stays behind <defunct>.
TEST_F(StartCenterE2E, FinishedApplicationsAreCollectedWithinASecond) {
  useGuiApp();
  run_->set("MORVANE", suite_->root());
  ScratchFolder noLibrary("vix-startcenter-nolib");
  frm_AppMain form([] {});
  form.databaseLibrary = noLibrary.path();
  form.showModeless();
  ASSERT_TRUE(waitFor(std::chrono::seconds(10), [&] { return form.hasPainted(); }));

  std::set<pid_t> started;
  for (int i = 0; i < 5; ++i) {
    form.EXECUTE(u"Notizen");
    // Ours until collected, running or ended.
    for (pid_t child : suiterun::childrenOfThisProcess()) started.insert(child);
  }
  ASSERT_EQ(started.size(), 5u);

  using Clock = std::chrono::steady_clock;
  std::map<pid_t, Clock::time_point> zombieSince;
  std::set<pid_t> gone;
  Clock::duration longest{};
  const auto deadline = Clock::now() + kBound;
  while (gone.size() < started.size() && Clock::now() < deadline) {
    // The program's own event loop, as the window idles in it; no wait of the test's.
    QEventLoop idle;
    QTimer::singleShot(20, &idle, &QEventLoop::quit);
    idle.exec();
    const auto now = Clock::now();
    for (pid_t child : started) {
      if (gone.count(child)) continue;
      const char state = processState(child);
      if (state == 0) {
        gone.insert(child);
      } else if (state == 'Z') {
        longest = std::max(longest, now - zombieSince.try_emplace(child, now).first->second);
      }
    }
  }
  form.hide();
  for (pid_t child : started) {
    if (!gone.count(child)) endChild(child);
  }
  EXPECT_EQ(gone.size(), started.size()) << "not every application was collected";
  EXPECT_LT(longest, std::chrono::seconds(1))
      << "a zombie lived " << std::chrono::duration_cast<std::chrono::milliseconds>(longest).count() << " ms";
  EXPECT_EQ(readText(run_->dialogLog()), "");
}

}  // namespace
