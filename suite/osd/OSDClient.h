// The OSD client of the suite's programs: sends messages to the engine of the user's session
// and shows or withdraws the notices of the programs' kinds through it.
//
// The client holds one connection to the engine's socket, made on the first message and made
// again once when the engine has gone away in between. It never waits for the engine: without
// an engine a message is dropped at once, and a message that the engine does not take within
// a short bound is dropped too (send and notice answer false then). One thread.
#pragma once

#include <cstdint>
#include <string>

#include "corelib/cls_PropertyList.h"
#include "platform/os/SafeFile.h"

namespace vix {

class OSDClient {
 public:
  OSDClient() = default;
  OSDClient(const OSDClient&) = delete;
  OSDClient& operator=(const OSDClient&) = delete;
  ~OSDClient();

  // True when the whole message went to the engine.
  bool send(cls_PropertyList& pMessage);
  // Kind from osdNoticeKind(); pShown false withdraws the kind's notice; pSeconds -1 is the
  // kind's own duration. pOptions is taken for the callers' sake and has no effect. False for
  // an unknown kind and when the message was dropped.
  bool notice(int32_t pKind, bool pShown = true, int32_t pSeconds = -1, int32_t pOptions = 0);
  // Lets go of the connection; a later message makes a new one.
  void close();

 private:
  bool hConnect();
  // How much of the frame went out; the whole frame, or the connection is dropped.
  bool hWrite(const std::string& pFrame);

  os::UniqueFd socket_;
};

// The global client, made on first use.
OSDClient& osdClient();

}  // namespace vix
