#include "winui/services/GioTrash.h"

#include <mutex>

#include "platform/os/DynamicLibrary.h"
#include "platform/os/FileRead.h"
#include "platform/os/FileTools.h"
#include "platform/os/PathFacts.h"
#include "winui/services/TrashedFile.h"

namespace vix {

namespace {

// GIO's C interface as far as the trash needs it; the objects stay opaque here.
struct GFile;
struct GVfs;
struct GCancellable;
struct GError;
using gboolean = int;

struct GioFunctions {
  const char* (*userDataDir)() = nullptr;
  const char* (*homeDir)() = nullptr;
  gboolean (*pathIsAbsolute)(const char*) = nullptr;
  GVfs* (*vfsLocal)() = nullptr;
  GFile* (*vfsFileForPath)(GVfs*, const char*) = nullptr;
  gboolean (*fileTrash)(GFile*, GCancellable*, GError**) = nullptr;
  void (*errorFree)(GError*) = nullptr;
  void (*objectUnref)(void*) = nullptr;
  bool loaded = false;
};

template <typename Function>
bool bind(const os::DynamicLibrary& pLibrary, const char* pName, Function& prFunction) {
  prFunction = reinterpret_cast<Function>(pLibrary.symbol(pName));
  return prFunction != nullptr;
}

// GIO's handle also finds the GLib and GObject functions it depends on.
const GioFunctions& gio() {
  static GioFunctions functions;
  static std::once_flag once;
  std::call_once(once, [] {
    // Never unloaded: GIO's types and threads stay for the rest of the process.
    static const os::DynamicLibrary* const gioLibrary = new os::DynamicLibrary("libgio-2.0.so.0");
    const os::DynamicLibrary& library = *gioLibrary;
    if (!library.loaded()) return;
    GioFunctions& f = functions;
    f.loaded = bind(library, "g_get_user_data_dir", f.userDataDir) &&
               bind(library, "g_get_home_dir", f.homeDir) &&
               bind(library, "g_path_is_absolute", f.pathIsAbsolute) &&
               bind(library, "g_vfs_get_local", f.vfsLocal) &&
               bind(library, "g_vfs_get_file_for_path", f.vfsFileForPath) &&
               bind(library, "g_file_trash", f.fileTrash) && bind(library, "g_error_free", f.errorFree) &&
               bind(library, "g_object_unref", f.objectUnref);
  });
  return functions;
}

// GIO does not act on a failed write of the info file (it writes it under a temporary name
// longer than the file's own, which a name near the length limit overruns): a trashed file
// whose info file is not whole goes back where it was.
bool restorable(const std::string& pNative, const os::FileIdentity& pIdentity, const std::string& pDataHome) {
  const std::optional<TrashedFile> trashed = findTrashedFile(pNative, pIdentity, pDataHome);
  if (!trashed) return false;  // moved where no trash of ours lies: nothing would bring it back
  const os::WholeFile info = os::readRegularFile(trashed->info, 64 * 1024);
  if (info.outcome == os::WholeFile::Outcome::read && info.bytes.size() <= 64 * 1024 &&
      trashInfoRestores(info.bytes, pNative, trashed->topdir)) {
    return true;
  }
  if (os::renameWithoutReplacing(trashed->file, pNative)) os::removeFile(trashed->info);
  return false;
}

}  // namespace

bool moveToGioTrash(const std::string& pNative) {
  const GioFunctions& g = gio();
  if (!g.loaded) return false;
  const char* dataHome = g.userDataDir();
  if (dataHome == nullptr || !g.pathIsAbsolute(dataHome)) {
    // Only a file on another mount than the home folder, whose trash lies on that mount, may go.
    const std::optional<uint64_t> file = os::deviceOf(pNative, false);
    const char* homeFolder = g.homeDir();
    const std::optional<uint64_t> home =
        homeFolder == nullptr ? std::nullopt : os::deviceOf(homeFolder, true);
    if (!file || !home || *file == *home) return false;
  }
  const std::optional<os::FileIdentity> identity = os::identityOf(pNative, false);
  if (!identity) return false;
  GFile* file = g.vfsFileForPath(g.vfsLocal(), pNative.c_str());
  if (file == nullptr) return false;
  GError* error = nullptr;
  const bool moved = g.fileTrash(file, nullptr, &error) != 0;
  if (error != nullptr) g.errorFree(error);
  g.objectUnref(file);
  if (!moved) return false;
  return restorable(pNative, *identity, dataHome != nullptr && g.pathIsAbsolute(dataHome) ? dataHome : "");
}

}  // namespace vix
