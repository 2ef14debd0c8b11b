/*
 * Runs the server's hidden main window, which owns the OSD engine and the timer that ends the
 * program. start() loads the window, and onLoad takes the per-user instance lock, installs any
 * test clock, starts the engine that SERVER() creates on first use, and arms the timer. When the
 * lock is taken, onLoad shuts the core object down and sets ended_, so start() returns false and
 * no tick or hEnd does anything. Each tick ends the program on a fresh quit request or an idle
 * hour; otherwise it shows the idle seconds as the caption. hEnd runs its steps at most once and
 * in a fixed order.
 */
#include "osdserver/frm_AppServer.h"

#include <cmath>
#include <string>

#include "corelib/cls_Registry.h"
#include "files/LocalClock.h"
#include "osdserver/ServerTestClock.h"
#include "platform/runtime/Locale.h"
#include "platform/runtime/Trap.h"
#include "suite/core/CoreApp.h"
#include "suite/core/CoreRegistry.h"
#include "suite/osd/OSDRuntime.h"

namespace vix::osdserver {

namespace {

constexpr int kTickInterval = 5000;
// A request ends the program only when its distance is strictly below this, so a stamp exactly 10
// seconds away keeps it running.
constexpr double kQuitDistance = 10;  // seconds, either side of now
constexpr double kIdleLimit = 3600;   // seconds

// Now on the local clock, to the whole second, as a date serial.
double hNow() {
  // Building the serial from the civil fields drops any fraction of a second, so now and a stamp
  // of the same second give a distance of 0.
  const LocalMoment now = localNow();
  return serialFromCivil(CivilTime{now.year, now.month, now.day, now.hour, now.minute, now.second});
}

}  // namespace

frm_AppServer::frm_AppServer(Text pCommandLine, std::function<void()> pEndProcess)
    : forms::Form(QStringLiteral("frm_AppServer")),
      tmr_Timeout(new forms::Timer(this)),
      commandLine_(std::move(pCommandLine)),
      endProcess_(std::move(pEndProcess)) {
  setWindowTitle(QStringLiteral("Vix OSD Server"));
  setBorder(Border::FixedSingle);
  // No task-bar button: a tool window.
  setWindowFlags(windowFlags() | Qt::Tool);
  setClientSizeTwips(3120, 1005);
  tmr_Timeout->setEnabled(false);
  tmr_Timeout->setInterval(kTickInterval);
  connect(tmr_Timeout, &forms::Timer::tick, this, &frm_AppServer::tmr_Timeout_Timer);
}

frm_AppServer::~frm_AppServer() {
  client_.reset();
  server_.reset();
}

OSDEngine& frm_AppServer::SERVER() {
  // Created on first use, so the ticks, hEnd and an end callback that asks SERVER() all reach the
  // same engine, even before onLoad has run.
  if (!server_) server_ = std::make_unique<OSDEngine>();
  return *server_;
}

bool frm_AppServer::start() {
  load();
  // Only the successful path of onLoad sets started_; a lost instance lock leaves it false.
  return started_;
}

void frm_AppServer::onLoad() {
  const RuntimeFolder runtime = osdRuntime();
  if (!lock_.acquire(runtime.path, "VixOSDServer", runtime.fault)) {
    core().app().shutdown();
    // ended_ makes later ticks and hEnd return at once, so endProcess_ is never called for a
    // second instance.
    ended_ = true;
    return;
  }
  hide();
  // The tests' clocks must be in place before the engine takes its start time.
  if (const auto interval = installServerTestClock()) tmr_Timeout->setInterval(*interval);
  SERVER().start();
  started_ = true;
  tmr_Timeout->setEnabled(true);
  // The match is a case-insensitive substring, so "/dev", "x /Developer y" and "a/devb" show the
  // sender, while "DEV" and "/ DEV" do not.
  if (upper(commandLine_).find(u"/DEV") != Text::npos) {
    client_ = std::make_unique<frm_AppClient>(endProcess_);
    client_->showModeless();
  }
}

void frm_AppServer::tmr_Timeout_Timer() {
  if (ended_) return;
  const Text request = core().registry().readString(HKEY_CURRENT_USER, kQuitNowValue, Text(), 1000);
  const auto rest = [&] {
    if (!request.empty()) {
      const double stamp = parseDate(request).value_or(0.0);
      // Serials are days, so multiply by 86,400,000 to get milliseconds and round before going
      // back to seconds. A stamp of 09:59:51 at 10:00:00 gives -9000 ms, hence 9 and an end. An
      // unparsable text gives 0, which is far away.
      const double distance = std::abs(std::round((stamp - hNow()) * 24 * 60 * 60 * 1000) / 1000);
      if (distance < kQuitDistance) {
        hEnd();
        return;
      }
    }
    const double idle = core().time().seconds() - SERVER().lastActivity();
    // The caption is the idle time cut to whole seconds, so 42.7 shows "42". Only an idle time
    // strictly above 3600 ends the program.
    const std::string caption = std::to_string(static_cast<long long>(std::trunc(idle)));
    setWindowTitle(QString::fromStdString(caption));
    if (idle > kIdleLimit) {
      hEnd();
      return;
    }
    recordServerTick(caption);
  };
  // With no request there is no date to parse, and the rest runs outside the trap.
  if (request.empty()) {
    rest();
    return;
  }
  // A tick that found a quit request goes on whatever fails from here.
  trap("osd", rest);
}

bool frm_AppServer::onQueryUnload() {
  hEnd();
  return true;
}

void frm_AppServer::hEnd() {
  // The timer, the window closing and SIGTERM can all arrive here, and the guard runs the steps
  // only once.
  if (ended_) return;
  ended_ = true;
  // The order is: timer off so no tick runs during the ending, engine stopped, core object shut
  // down, and only then the process ended.
  tmr_Timeout->setEnabled(false);
  SERVER().stop();
  core().app().shutdown();
  if (endProcess_) endProcess_();
}

}  // namespace vix::osdserver
