// The main flow's rule for its steps: a step that fails is skipped and the flow goes on with
// the next, whatever the step raised.
#pragma once

#include <exception>

#include "platform/runtime/Error.h"

namespace vix {

template <typename Step>
void skipErrors(Step&& pStep) {
  try {
    pStep();
  } catch (const VixError&) {
  } catch (const std::exception&) {
  }
}

}  // namespace vix
