// The file tools' name patterns: the Windows matching rules live with the paths, so that the
// form layer's file list matches names exactly as the file tools do.
#pragma once

#include "platform/winpath/FileWildcard.h"

namespace vix {

using winpath::FileWildcard;

}  // namespace vix
