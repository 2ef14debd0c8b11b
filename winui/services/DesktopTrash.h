// The freedesktop trash without the window system: a file or folder moved into the trash of
// its own file system, with the information file that lets a file manager put it back.
//
// Decisions of this implementation:
// - An item on the home's file system goes to $XDG_DATA_HOME/Trash (or ~/.local/share/Trash);
//   one elsewhere goes to its mount point's ".Trash/<uid>" when that folder is a real sticky
//   folder, else to ".Trash-<uid>", which is made (mode 0700) when missing. Nothing is copied
//   between file systems: an item that cannot be renamed into a trash stays where it is.
// - The information file is made first (O_EXCL), so two items of one name never share one; a
//   name already taken in the trash gets " (2)", " (3)" ... before its extension. When the
//   rename fails the information file goes again.
// - A symbolic link is trashed itself, never its target.
#pragma once

#include <string>

namespace vix {

// Moves the native path pPath into the trash; false when it does not exist or cannot be moved.
bool moveToDesktopTrash(const std::string& pPath);

}  // namespace vix
