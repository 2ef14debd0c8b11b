// The folder wrapper FOLDER of the API root: where the special folders are, every answer a
// folder path ending in a backslash.
#pragma once

#include "platform/runtime/Text.h"
#include "winui/cls_API.h"

namespace vix {

class cls_APIFolder {
 public:
  // The temporary folder (see files/TempFolder.h: never the root of a drive).
  Text TEMP();
};

}  // namespace vix
