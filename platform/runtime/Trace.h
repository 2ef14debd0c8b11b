// The trace of errors that the suite passes over on purpose: an off-by-default channel that
// shows, per area, what a trapped step swallowed.
//
// Rule: the environment setting VIX_TRACE names the traced areas, separated by commas
// (`VIX_TRACE=starter,files`); `all` or `*` traces every area; names compare without regard
// to case. Each swallowed error of a traced area is one line on standard error:
// `vix trace: AREA: error NUMBER: DESCRIPTION`. Without the setting nothing is written and no
// file is ever made; the setting is read once per process, so the cost when off is one
// cached check.
//
// Use: if (trace::on("files")) trace::write("files", number, description); code that traps
// goes through trap() (Trap.h), which does this for it. Tests that change the setting call
// trace::reload() afterwards.
#pragma once

#include <atomic>
#include <string_view>

namespace vix::trace {

namespace detail {
enum State : int { kUnread = 0, kOff, kAll, kSome };
extern std::atomic<int> traceState;
int load();
bool listed(std::string_view pArea);
}  // namespace detail

// Whether the errors swallowed in pArea are traced.
inline bool on(std::string_view pArea) {
  int state = detail::traceState.load(std::memory_order_acquire);
  if (state == detail::kUnread) state = detail::load();
  if (state == detail::kOff) return false;
  return state == detail::kAll || detail::listed(pArea);
}

// Writes the line of one swallowed error when pArea is traced.
void write(std::string_view pArea, int pNumber, std::string_view pDescription);

// Reads VIX_TRACE anew.
void reload();

}  // namespace vix::trace
