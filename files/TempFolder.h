// Where temporary files go, as Windows path text ending in a backslash: the "TEMP" setting,
// else "TMPDIR", else a private folder of this user (mode 0700) that is made on demand.
//
// The fallbacks replace the old answer "\" for an unset or empty "TEMP", which put
// temporary files into the root of the current drive. A native value ("/var/tmp") is
// converted to Windows path text ("Z:\var\tmp\"); Windows text is kept as it stands.
#pragma once

#include "platform/runtime/Text.h"

namespace vix {

Text temporaryFolder();

}  // namespace vix
