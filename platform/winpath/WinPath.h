// The one place where Windows path text meets the native file system: drive letters
// through the drive map, the current folder, "." and "..", and names found without regard
// to case (an exact name wins, else the single name that matches; a new name keeps its case).
#pragma once

#include <string>
#include <string_view>

#include "platform/runtime/Text.h"
#include "platform/winpath/DriveMap.h"

namespace vix::winpath {

// A value that starts with a single "/" is a native path and is accepted as it stands
// (names still found without regard to case).
bool isNative(TextView path);

// Windows path text to a native path. "\" and "/" both separate names; "X:\..." is
// absolute on drive X, "\..." is on the current folder's drive, "X:name" is relative to
// the current folder when that lies on X and to the root of X otherwise, anything else is
// relative to the current folder. ".." never climbs above a drive's folder, so a mapped
// drive cannot reach outside its folder. A trailing separator stays a trailing "/".
// Raises error 52 for an empty text, a NUL character or a network path ("\\server\..."),
// and error 76 for an unmapped drive letter.
std::string toNative(TextView path, const DriveMap& drives);
std::string toNative(TextView path);  // with the map of VIX_DRIVES

// The way back: a native path (relative ones from the current folder) as absolute Windows
// path text, "/home/u/Vix" -> "Z:\home\u\Vix"; the longest mapped folder names the drive.
Text toWindows(std::string_view native, const DriveMap& drives);
Text toWindows(std::string_view native);

// A setting that may be given either way (environment, command line, registry): native
// values are converted, Windows text is kept as it stands.
Text acceptPath(TextView path);

// A folder and a name in it, for either form of the folder: one separator between them, the
// one of the folder's form ("/" after a native folder, "\" after Windows text). A trailing
// "\" or "/" of the folder, as PATHNORM leaves on a native folder too, counts as that
// separator; separators leading the name are dropped. An empty folder gives the name, an
// empty name the folder unchanged.
Text joinPath(TextView folder, TextView name);

// The current folder as Windows path text, without a trailing backslash (except "Z:\").
Text currentFolder();

}  // namespace vix::winpath
