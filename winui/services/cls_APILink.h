// The shortcut wrapper LINK of the API root: the user's desktop and start-menu folders, and
// shortcuts in them as freedesktop desktop entries (in place of shell-link files).
//
// A shortcut is the file pName + ".desktop" (kLinkExtension) with Type=Application, the name,
// and an Exec line that starts pTarget (as a native path) with pArguments split by the
// Windows rules, every argument quoted and escaped by the Desktop Entry rules, so no text of
// an argument can become a field code, a second argument or a command. The program is quoted
// only when its path needs it, and one whose path holds "%" is started through env (GIO would
// look for it under its escaped name). It is written to a temporary name beside it and
// renamed, with mode 0755.
//
// The folders are the registry values first; without them STARTMENU and PROGRAMS are
// $XDG_DATA_HOME/applications/ and STARTUP is $XDG_CONFIG_HOME/autostart/, DESKTOP is the
// desktop of the folder wrapper (each given also while it does not exist yet, as CREATE makes
// it). The folder may be given in Windows or in native form.
//
// CREATE tells its caller whether the shortcut was written, so that a program can say when
// it was not. A name that is not one plain name (empty, or holding "\", "/", ".." or a control
// character) is refused whatever folder comes with it: nothing is written, so no name can
// place a shortcut in another folder, such as the autostart folder. CREATEMENU's group is a
// folder below the programs folder: one that is absolute or holds ".." is refused too. The
// programs folder is made first when it is missing, as on a fresh account.
// Shortcuts are written straight into their folder: no shared temporary link is used, so two
// programs making shortcuts at once cannot take each other's.
#pragma once

#include <string>
#include <vector>

#include "platform/runtime/Text.h"
#include "winui/services/cls_API.h"

namespace vix {

inline constexpr char16_t kLinkExtension[] = u".desktop";

class cls_APILink {
 public:
  Text DESKTOP();
  Text STARTMENU();
  Text PROGRAMS();
  Text STARTUP();

  // True when the shortcut was written; false leaves none. pPath is created one level deep
  // when it is missing.
  bool CREATE(const Text& pPath, const Text& pName, const Text& pTarget, const Text& pArguments = Text());
  bool CREATEDESKTOP(const Text& pName, const Text& pTarget, const Text& pArguments = Text());
  bool CREATEMENU(const Text& pName, const Text& pTarget, const Text& pArguments = Text(),
                  const Text& pGroup = Text());

 private:
  static bool hIsPlainName(const Text& pName);
};

// The Exec value of a desktop entry that starts pProgram with these arguments, each quoted.
std::string desktopExecLine(const std::string& pProgram, const std::vector<std::string>& pArguments);
// A text as a desktop entry's string value (backslash, line breaks, tabs, a leading blank).
std::string desktopStringValue(const std::string& pText);

}  // namespace vix
