// The discovery datagrams on both sides: the server's reader of the question, and the client's
// reader of an answer. Any bytes give the client at most the sender's own address (with a
// port); and what the server answers to the question, the client reads back as that server.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/runtime/Text.h"
#include "screenserver/client/cClient.h"
#include "screenserver/server/cServer.h"

using namespace vix;
using namespace vix::screenserver;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const Text sender = u"127.0.0.7";

  const Text address = cClient::answerAddress(bytes, sender);
  if (!address.empty() && address != sender && address.rfind(sender + u":", 0) != 0) __builtin_trap();

  // The input as the server receives it: only the question is answered.
  const auto answer = cServer::discoveryAnswer(bytes, "127.0.0.7", u"host", 8080);
  if (answer.has_value() != (bytes == "SERVER:DETECT")) __builtin_trap();

  // The input as the server's computer name and port: the answer is read back as this server.
  const Text computer = fromAnsi(bytes.substr(0, std::min<size_t>(bytes.size(), 64)));
  if (computer.find(u'|') != Text::npos) return 0;  // a host name never holds the separator
  const int32_t port = size >= 2 ? (data[0] | (data[1] << 8)) : 80;
  const auto reply = cServer::discoveryAnswer("SERVER:DETECT", "127.0.0.7", computer, port);
  if (!reply) __builtin_trap();
  const Text read = cClient::answerAddress(*reply, sender);
  const Text expected = port == 0 || port == 80 ? sender : sender + u":" + fromUtf8(std::to_string(port));
  if (read != expected) __builtin_trap();
  return 0;
}
