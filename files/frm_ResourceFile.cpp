#include "files/frm_ResourceFile.h"

#include "platform/runtime/Trap.h"

namespace vix {

namespace {

// The scheme in lower case, the rest as given: the file object accepts its schemes in any
// case of letters, the transfer layer compares them as written.
std::string transferAddress(const Text& pAddress) {
  std::string address = toUtf8(pAddress);
  const size_t colon = address.find(':');
  for (size_t i = 0; i < colon && i < address.size(); ++i) {
    if (address[i] >= 'A' && address[i] <= 'Z') address[i] = static_cast<char>(address[i] - 'A' + 'a');
  }
  return address;
}

}  // namespace

frm_ResourceFile& resourceFile() {
  static frm_ResourceFile form;
  return form;
}

bool frm_ResourceFile::fetch(const Text& pAddress, int pFd) {
  if (busy_) return false;
  busy_ = true;
  INET_DONE = false;
  INET_ERROR = false;
  transfer::Result result;
  if (!trap("files", [&] { result = transfer::fetchToFd(transferAddress(pAddress), pFd, options_); }))
    result.failure = transfer::Failure::Other;
  INET_ERROR = !result.ok();
  INET_DONE = true;
  busy_ = false;
  return !INET_ERROR;
}

}  // namespace vix
