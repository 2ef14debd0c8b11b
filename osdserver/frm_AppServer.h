// The main window of VixOSDServer: hidden, without a task-bar button; it holds the OSD engine
// and a 5-second timer that ends the program on the starter's quit request or after an idle
// hour. With "/DEV" on the command line it also shows the test sender.
//
// The quit request is the current user's "Software\Morvane\Config\QuitNow" (the starter's
// "yyyy-mm-dd HH:MM:SS"); it ends the program when it lies less than 10 seconds from the local
// clock in either direction. The distance is taken to the millisecond, so a stamp exactly 10
// seconds away is 10 and not a hair less through the date arithmetic. A text that is no
// date counts as the date 0, which lies far from now.
#pragma once

#include <functional>
#include <memory>

#include "osdserver/frm_AppClient.h"
#include "platform/forms/Form.h"
#include "platform/forms/Timer.h"
#include "platform/os/InstanceLock.h"
#include "platform/runtime/Text.h"
#include "suite/osd/OSDEngine.h"

namespace vix::osdserver {

class frm_AppServer : public forms::Form {
  Q_OBJECT

 public:
  // pCommandLine: the process command line without the program; pEndProcess ends the process
  // once the steps before it (engine stopped, core object shut down) are done.
  frm_AppServer(Text pCommandLine, std::function<void()> pEndProcess);
  ~frm_AppServer() override;

  // Loads the window: false when another instance runs (the program then ends at once).
  bool start();

  OSDEngine& SERVER();
  forms::Timer* tmr_Timeout;
  // The test sender while "/DEV" has shown it.
  frm_AppClient* client() const { return client_.get(); }

 protected:
  void onLoad() override;
  bool onQueryUnload() override;

 private:
  void tmr_Timeout_Timer();
  // Stops the engine, shuts the core object down and ends the process.
  void hEnd();

  Text commandLine_;
  std::function<void()> endProcess_;
  os::InstanceLock lock_;
  std::unique_ptr<OSDEngine> server_;
  std::unique_ptr<frm_AppClient> client_;
  bool started_ = false;
  bool ended_ = false;
};

// The quit request's value (current user).
inline constexpr const char16_t* kQuitNowValue = u"Software\\Morvane\\Config\\QuitNow";

}  // namespace vix::osdserver
