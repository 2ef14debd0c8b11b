// The support-library loader lives with the path layer, which knows the library search path.
#pragma once

#include "platform/winpath/SupportLibrary.h"
