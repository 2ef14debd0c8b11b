// The one way the suite suspends errors: a step whose failure is passed over, so that the
// work around it goes on (the flow's next step, a dialog's next setting, the next tick).
//
// Rule: trap() runs the step and catches the suite's own errors (VixError) and every other
// std::exception, except std::bad_alloc: running out of memory, and anything that is no
// std::exception at all, is no failure of one step and goes on to the untrapped-error handler,
// which reports it as error 7 or 51. The return value says whether the step ran through. Each
// error swallowed is traced under the area the caller names (see Trace.h: VIX_TRACE=AREA).
// Areas in use: starter, files, dialogs, forms, api, osd, screenserver.
//
// Use: trap("starter", [&] { SYSTEMUPDATE(); });
//      if (!trap("files", [&] { folders = CONTENT(root); })) continue;
//      const bool started = trapOr("starter", false, [&] { return hStart(); });
#pragma once

#include <new>
#include <string_view>
#include <utility>

#include "platform/runtime/Trace.h"

namespace vix {

namespace detail {
// Traces the error being handled; called from inside the catch block.
void traceSwallowed(std::string_view pArea);
}  // namespace detail

template <class F>
bool trap(std::string_view pArea, F&& pStep) {
  try {
    std::forward<F>(pStep)();
    return true;
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception&) {
    if (trace::on(pArea)) detail::traceSwallowed(pArea);
    return false;
  }
}

// The step's value, or pFallback when the step fails.
template <class T, class F>
T trapOr(std::string_view pArea, T pFallback, F&& pStep) {
  try {
    return std::forward<F>(pStep)();
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception&) {
    if (trace::on(pArea)) detail::traceSwallowed(pArea);
    return pFallback;
  }
}

}  // namespace vix
