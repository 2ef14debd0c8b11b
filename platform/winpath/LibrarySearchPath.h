// The library search path: where a library that the suite loads by name (libprut1.so,
// libprutime.so, libprufile.so, libvixombr.so, ...) is looked for, in the order Windows finds
// a DLL: the running program's own folder, the system folder, the Windows folder.
//
// Decisions of this layer:
// - The Windows folder is VIX_WINROOT (Windows path text or native), else
//   /var/lib/vix/windows/; the system folder is its "SysWOW64" subfolder when that exists
//   (found without regard to case), else "System32". A Windows folder whose drive is not
//   mapped names no native folder and drops out of the path.
// - Never the current folder, never LD_LIBRARY_PATH or PATH: a library planted there by
//   someone else must not be run in our process. dlopen only ever gets an absolute path.
// - A library is found by its exact file name; a folder entry that is not a regular file
//   (a folder, a dangling link) does not count.
// - In the program's own folder, which for a cache copy is a folder others may share, a
//   library counts only when it and every folder above it are beyond other users' reach
//   (os/OwnerTrust.h; the program's owner is trusted as the program itself is); one that is
//   not is named on standard error with the reason and the search goes on.
#pragma once

#include <string>
#include <vector>

namespace vix::winpath {

// The native Windows folder with a trailing "/", or empty when VIX_WINROOT names none.
std::string nativeWindowsFolder();
// The native system folder with a trailing "/" (see above), or empty with the Windows folder.
std::string nativeSystemFolder();

// The folders of the search path, native, each with a trailing "/", in search order, without
// repeats.
std::vector<std::string> librarySearchFolders();

// The native path of `fileName` in the first of `folders` that holds it. Raises error 53
// naming the library and every folder looked in when none does.
std::string findLibrary(const std::string& fileName, const std::vector<std::string>& folders);
// The same along librarySearchFolders().
std::string findLibrary(const std::string& fileName);

}  // namespace vix::winpath
