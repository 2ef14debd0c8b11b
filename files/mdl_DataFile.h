// Saving and loading a storable object as a file of its own through the file object: the
// common body of the lists' SAVE and LOAD.
#pragma once

#include "corelib/tmp_Data.h"
#include "platform/runtime/Text.h"

namespace vix {

// Writes the object through its delegate's STORE into a new file object on pFile (mode 2,
// password pPW). The lines go to a temporary file beside pFile that replaces it only when
// everything was written and closed, so a failed save keeps the previous file. False on
// any error.
bool storeToFile(tmp_Data& pObject, const Text& pFile, const Text& pPW);

// Reads the object through its delegate's READ from a file object opened on pFile (mode 1,
// so an address is fetched first). False on any error; what was read before it stays.
bool readFromFile(tmp_Data& pObject, const Text& pFile, const Text& pPW);

}  // namespace vix
