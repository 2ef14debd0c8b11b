// The hidden fetch state of the file object: one transfer at a time, its end and its
// failure, and the file that receives the body. One instance lives for the whole process.
//
// The transfer layer does the fetch while the program's events are pumped. Its bounds
// (connect time, stall time and the whole wait) end a wait on a peer that never answers
// as a failure; options lets a program or a test choose them.
#pragma once

#include "platform/runtime/Text.h"
#include "platform/transfer/Transfer.h"

namespace vix {

class frm_ResourceFile {
 public:
  // The transfer has ended, well or badly.
  bool INET_DONE = false;
  // The transfer failed.
  bool INET_ERROR = false;
  // The file that receives the response (Windows path text).
  Text INET_FILE;

  // Fetches the address into pFd, which belongs to INET_FILE, and waits for the end.
  // True when the whole body arrived. A fetch started while another one waits fails at
  // once, since this object holds the state of one transfer.
  bool fetch(const Text& pAddress, int pFd);

  // Bounds and limits of every fetch.
  transfer::Options& options() { return options_; }

 private:
  transfer::Options options_;
  bool busy_ = false;
};

// The one instance, created on first use.
frm_ResourceFile& resourceFile();

}  // namespace vix
