// A registry text read whole: the core object's read with a buffer as large as the stored
// value (at least its usual 1,000 characters), so no stored text is too long to come back.
#pragma once

#include <cstdint>

#include "platform/runtime/Text.h"

namespace vix::osdserver {

// The stored text of the value that the key text names, or "" when it is missing.
Text readWholeString(int32_t pHive, const Text& pKey);

}  // namespace vix::osdserver
