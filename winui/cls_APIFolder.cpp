/*
 * Hands out one shared folder wrapper; TEMP answers temporaryFolder().
 */
#include "winui/cls_APIFolder.h"

#include "files/TempFolder.h"

namespace vix {

cls_APIFolder& cls_API::FOLDER() {
  static cls_APIFolder part;
  return part;
}

Text cls_APIFolder::TEMP() {
  return temporaryFolder();
}

}  // namespace vix
