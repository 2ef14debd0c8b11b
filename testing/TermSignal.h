// SIGTERM sent to a started program at chosen moments of its start: the moment it takes charge
// of the signal (holds it back or catches it, as /proc tells), and later ones.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <string>
#include <thread>

namespace vix::testing {

// The program has run the first line of its main(): SIGTERM is blocked in its main thread or
// has a handler. Before that (between the start and main) no program can take the signal.
inline bool takesChargeOfTerm(pid_t pPid) {
  std::ifstream status("/proc/" + std::to_string(pPid) + "/status");
  const uint64_t term = uint64_t(1) << (SIGTERM - 1);
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("SigBlk:", 0) == 0 || line.rfind("SigCgt:", 0) == 0) {
      if (std::stoull(line.substr(7), nullptr, 16) & term) return true;
    }
  }
  return false;
}

// The moments of the start that round `pRound` sends SIGTERM at, after the program took
// charge of it: at once, then 1, 4, 16, ... ms later, reaching the later steps of the start.
// This picks a moment; it waits for nothing.
inline void pauseForRound(int pRound) {
  if (pRound > 0) std::this_thread::sleep_for(std::chrono::milliseconds(int64_t(1) << (2 * (pRound - 1))));
}

}  // namespace vix::testing
