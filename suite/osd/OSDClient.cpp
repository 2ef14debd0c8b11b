#include "suite/osd/OSDClient.h"

#include <chrono>

#include "platform/os/LocalSocket.h"
#include "suite/osd/OSDMessage.h"
#include "suite/osd/OSDRuntime.h"

namespace vix {

namespace {

// How long a message may wait for room in the socket before it is dropped.
constexpr auto kWriteBound = std::chrono::milliseconds(200);

}  // namespace

OSDClient& osdClient() {
  static OSDClient client;
  return client;
}

OSDClient::~OSDClient() {
  close();
}

void OSDClient::close() {
  socket_.reset();
}

bool OSDClient::hConnect() {
  // A local socket connects at once or not at all (also when the engine's queue is full).
  socket_ = os::connectLocalSocket(osdSocketPath());
  return bool(socket_);
}

bool OSDClient::hWrite(const std::string& pFrame) {
  if (os::sendWithin(socket_.get(), pFrame, kWriteBound)) return true;
  // Part of a frame on the connection would spoil the next one: the engine drops what an
  // ended connection left unfinished.
  close();
  return false;
}

bool OSDClient::send(cls_PropertyList& pMessage) {
  const std::string frame = osdFrame(pMessage);
  if (frame.size() > osdmessage::kMaxFrame) return false;
  const bool reused = bool(socket_);
  if (!reused && !hConnect()) return false;
  if (hWrite(frame)) return true;
  // The engine may have ended since the last message; a new engine gets one more try.
  if (reused && hConnect()) return hWrite(frame);
  return false;
}

bool OSDClient::notice(int32_t pKind, bool pShown, int32_t pSeconds, int32_t /*pOptions*/) {
  const OSDNoticeKind* kind = osdNoticeKind(pKind);
  if (!kind) return false;
  cls_PropertyList message;
  message.value(osdmessage::kKind, Variant(), Variant(pKind));
  if (pShown) {
    message.value(osdmessage::kCommand, Variant(), Variant(Text(osdmessage::kShow)));
    message.value(osdmessage::kText, Variant(), Variant(Text(kind->text)));
    message.value(osdmessage::kSeconds, Variant(), Variant(pSeconds < 0 ? kind->defaultSeconds : pSeconds));
  } else {
    message.value(osdmessage::kCommand, Variant(), Variant(Text(osdmessage::kHide)));
  }
  return send(message);
}

}  // namespace vix
