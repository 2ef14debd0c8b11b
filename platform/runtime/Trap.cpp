/*
 * Traces the exception being handled, under the number and description that describeUntrapped
 * gives for it.
 */
#include "platform/runtime/Trap.h"

#include <exception>

#include "platform/runtime/Error.h"

namespace vix::detail {

void traceSwallowed(std::string_view pArea) {
  const UntrappedError d = describeUntrapped(std::current_exception());
  trace::write(pArea, d.number, d.description);
}

}  // namespace vix::detail
