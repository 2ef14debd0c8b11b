// The native folders that stand in for the special folders Windows always has: the XDG
// desktop, configuration and data folders of this user, the Windows folder of VIX_WINROOT.
#pragma once

#include <string>

namespace vix {

// The desktop of the XDG user directories ("$XDG_CONFIG_HOME/user-dirs.dirs", entry
// XDG_DESKTOP_DIR), else "$HOME/Desktop"; empty when no home is known.
std::string xdgDesktopFolder();
// $XDG_CONFIG_HOME, else "$HOME/.config" (a relative value is ignored, as the XDG rules say).
std::string xdgConfigHome();
// $XDG_DATA_HOME, else "$HOME/.local/share".
std::string xdgDataHome();
// "<data home>/vix/common", this user's stand-in for the all-users application data: made on
// demand with mode 0700, so that no other user can place programs there. Empty when it
// cannot be made or is not a folder of this user.
std::string commonDataFolder();
// The native default of the Windows folder when VIX_WINROOT is not set.
inline constexpr char kDefaultWindowsFolder[] = "/var/lib/vix/windows/";

// True for an existing folder.
bool isNativeFolder(const std::string& pPath);

}  // namespace vix
