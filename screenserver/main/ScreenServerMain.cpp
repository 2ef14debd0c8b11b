// Entry of LumScreenServer: the application module starts the mode the command line asks for
// and shows the toolbar; the program then lives in its event loop until "APP:QUIT", the
// toolbar's "QUIT" or SIGTERM (which runs "APP:QUIT", so it ends through the same steps).
//
// How a test (or a person) starts it:
//   cd <program folder> && LumScreenServer SERVER | CLIENT | ASK [DEV] [/NOWEB]
// - The current folder is the program folder: it must hold "WebInit/" and "gfx/" (the build
//   puts both beside the executable in build/<kind>/bin); "web/" is made there.
// - VIX_REGISTRY_DIR names the registry store's folder; the web server's port is the value
//   "Config\Port" below HKCU "Software\Lum Fenwold\ScreenShotServer\" (default 80, 0 = a
//   free port; a test picks a free port and stores it first).
// - XDG_RUNTIME_DIR holds the instance lock "LumScreenServer.lock"; a test gives each run a
//   private folder (0700) unless it starts a second instance on purpose.
// - VIX_SCREENSERVER_ADDRESS=127.0.0.1 binds the web server and the discovery sockets to
//   that address only (default: every IPv4 address); VIX_SCREENSERVER_UDP_PORT is the
//   server's discovery port (default 4950, 0 = a free one; in client mode the port the
//   question goes to) and VIX_SCREENSERVER_CLIENT_UDP_PORT the client mode's own (default
//   4951, 0 = a free one).
// - VIX_SCREENSERVER_BODY_BUDGET is what the request bodies being received may hold together,
//   in MB (default 256); a test gives a small one to reach it fast.
// - VIX_DIALOG_SCRIPT and VIX_DIALOG_LOG answer and log its dialogs (the second-instance
//   question UIQuestion, the mode choice UIChoice, ...); without a display they make
//   it paint offscreen, as QT_QPA_PLATFORM=offscreen does.
// - Exit code 0 for every orderly end, 1 when the start failed with an error (on stderr).
// - Run with gained rights (the package gives it cap_net_bind_service), it drops the caller's
//   variables that would make Qt load code before Qt starts (forms/SecureEnvironment.h), and
//   names them in one line on stderr.
#include <QApplication>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/forms/Application.h"
#include "platform/forms/SecureEnvironment.h"
#include "platform/os/OwnProcess.h"
#include "platform/os/TermWatch.h"
#include "platform/runtime/Error.h"
#include "platform/winpath/CommandLine.h"
#include "screenserver/app/cApp.h"
#include "screenserver/app/mdl_Startup.h"
#include "suite/core/CoreApp.h"
#include "suite/ombr/OmbrFramework.h"

namespace {

std::string environment(const char* pName) {
  const char* value = std::getenv(pName);
  return value ? std::string(value) : std::string();
}

// A port setting: the default when unset or not a number from 0 to 65535.
uint16_t portSetting(const char* pName, uint16_t pDefault) {
  const std::string text = environment(pName);
  if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos)
    return pDefault;
  const unsigned long value = std::stoul(text);
  return value <= 65535 ? static_cast<uint16_t>(value) : pDefault;
}

// The body budget in bytes: the setting's whole megabytes (1 to 1048576), else the default; a
// value that is not such a number is said on standard error.
int64_t bodyBudgetSetting(const char* pName, int64_t pDefault) {
  const std::string text = environment(pName);
  if (text.empty()) return pDefault;
  constexpr int64_t kMegabyte = 1024 * 1024;
  if (text.size() <= 7 && text.find_first_not_of("0123456789") == std::string::npos) {
    const int64_t megabytes = std::stoll(text);
    if (megabytes >= 1 && megabytes <= kMegabyte) return megabytes * kMegabyte;
  }
  std::fprintf(stderr,
               "LumScreenServer: %s=%s is no number of megabytes from 1 to 1048576; %lld MB are used\n",
               pName, text.c_str(), static_cast<long long>(pDefault / kMegabyte));
  return pDefault;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace vix;
  using namespace vix::screenserver;
  // Before Qt or anything else reads the environment.
  const std::vector<std::string> dropped = forms::dropCodeLoadingVariables(os::secureExecution());
  if (!dropped.empty()) {
    std::string names;
    for (const std::string& name : dropped) names += (names.empty() ? "" : ", ") + name;
    std::fprintf(stderr, "LumScreenServer: runs with gained rights and ignores %s\n", names.c_str());
  }
  // Before Qt or anything else starts a thread: a SIGTERM from here on waits for the watch.
  os::holdTermUntilWatched();
  forms::Application application(argc, argv);
  // Hidden windows (the toolbar during a capture) never end the program by themselves.
  application.qt().setQuitOnLastWindowClosed(false);

  AppOptions options;
  options.commandLine = processCommandLine(argc, argv);
  const std::string address = environment("VIX_SCREENSERVER_ADDRESS");
  options.server.httpAddress = address;
  options.server.udpAddress = address;
  options.server.udpPort = portSetting("VIX_SCREENSERVER_UDP_PORT", 4950);
  options.server.httpSettings.bodyBudgetBytes =
      bodyBudgetSetting("VIX_SCREENSERVER_BODY_BUDGET", options.server.httpSettings.bodyBudgetBytes);
  options.client.udpAddress = address;
  options.client.serverUdpPort = portSetting("VIX_SCREENSERVER_UDP_PORT", 4950);
  options.client.udpPort = portSetting("VIX_SCREENSERVER_CLIENT_UDP_PORT", 4951);
  int exitCode = 0;
  bool ended = false;
  options.end = [&](int pCode) {
    exitCode = pCode;
    ended = true;
    QCoreApplication::exit(pCode);
  };

  int result = 0;
  try {
    // Watched from the start: a SIGTERM while a start-up question waits, or while the server
    // starts, ends the program through the same steps once the events run.
    os::TermWatch term([] { mdl_Startup::ombr().execute(u"APP:QUIT"); });
    mdl_Startup::Main(std::move(options));
    if (!ended) result = application.exec();
    result = ended ? exitCode : result;
  } catch (const VixError& e) {
    std::fprintf(stderr, "LumScreenServer: %s\n", e.what());
    core().app().shutdown();
    result = 1;
  }
  mdl_Startup::release();
  return result;
}
