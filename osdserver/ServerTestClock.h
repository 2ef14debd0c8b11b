// The clocks of VixOSDServer's process tests. Only tests set VIX_OSDSERVER_TEST_CLOCK: it
// names a text file that the test rewrites while the program runs, of lines
//
//   now 2026-12-15 10:00:00     the local wall clock (the quit request is compared with it)
//   seconds 1000.5              the core object's seconds (the engine's activity clock)
//   interval 200                the tick's interval in milliseconds, read once at the start
//
// Both clocks read the file at every call; a line that is missing or unreadable leaves that
// clock at the real one. After every tick that does not end the program, the window's
// caption is appended as one line to the file's name with ".ticks" added, so a test knows
// that a tick has run and what it computed. Without the variable nothing of this is in use.
#pragma once

#include <optional>
#include <string>

namespace vix::osdserver {

// Installs the test clocks when VIX_OSDSERVER_TEST_CLOCK is set; the tick interval the file
// gives, if any.
std::optional<int> installServerTestClock();
// Appends the caption to the ticks file (only while the test clocks are installed).
void recordServerTick(const std::string& pCaption);

}  // namespace vix::osdserver
