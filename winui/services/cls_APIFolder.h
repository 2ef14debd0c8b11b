// The folder wrapper FOLDER of the API root: where the special folders are, every answer a
// folder path ending in a backslash, or the empty text when there is none.
//
// Each registry-based folder reads the value Windows keeps for it first, so a user or a test
// can set it with vixreg. Where that value is missing, the folder of this platform stands in
// for the one Windows always has: DESKTOP the XDG desktop, APPDATA $XDG_CONFIG_HOME,
// LOCALAPPDATA $XDG_DATA_HOME, COMMONAPPDATA "$XDG_DATA_HOME/vix/common/" (per user and made
// on demand with mode 0700, so no user ever runs a program another user placed there; an
// administrator may set the machine value to a shared folder). The empty text remains for a
// platform folder that does not exist either, except for DESKTOP, which names the XDG desktop
// also before it exists (a shortcut made there makes it); PROGRAMS has the registry value only.
// WINROOT is the setting VIX_WINROOT (Windows or native path), else /var/lib/vix/windows/, a
// folder only root may write; SYSTEM lies below it. Values are used as stored: a name between
// percent signs is not expanded. A stored value may also be a native path ("/srv/x/"), as
// VIX_WINROOT and TEMP may: it is answered as Windows path text ("Z:\srv\x\").
#pragma once

#include "platform/runtime/Text.h"
#include "winui/services/cls_API.h"

namespace vix {

class cls_APIFolder {
 public:
  // The temporary folder (see files/TempFolder.h: never the root of a drive).
  Text TEMP();
  Text WINROOT();
  Text PROGRAMS();
  Text DESKTOP();
  // WINROOT followed by "SysWOW64\" when that folder exists, else by "System32\".
  Text SYSTEM();
  Text APPDATA();
  Text LOCALAPPDATA();
  Text COMMONAPPDATA();

 private:
  Text hRegistryFolder(int32_t pHive, const Text& pPath);
};

}  // namespace vix
