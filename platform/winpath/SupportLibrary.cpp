/*
 * Loads a suite library on the first function lookup, under the object's mutex, from the absolute
 * path the library search path finds; it also gives the program's folder and name.
 */
#include "platform/winpath/SupportLibrary.h"

#include <dlfcn.h>

#include "platform/os/ProgramPath.h"
#include "platform/runtime/Error.h"
#include "platform/winpath/LibrarySearchPath.h"

namespace vix {

std::string programFolder() {
  const std::string folder = os::programFolder();
  // "./" when the operating-system layer names no folder; the library search skips folders that do
  // not start with "/", so it is never searched.
  return folder.empty() ? "./" : folder;
}

std::string programName() {
  return os::programName();
}

SupportLibrary::SupportLibrary(std::string fileName) : fileName_(std::move(fileName)) {}

SupportLibrary::~SupportLibrary() = default;  // kept loaded until the process ends

void SupportLibrary::setFolder(std::string folder) {
  std::lock_guard lock(mutex_);
  // The trailing "/" lets the folder and file name be joined directly.
  if (!folder.empty() && folder.back() != '/') folder.push_back('/');
  folder_ = std::move(folder);
}

void* SupportLibrary::function(const char* name) {
  std::lock_guard lock(mutex_);
  if (!handle_) {
    // An absolute path: dlopen must not search LD_LIBRARY_PATH or the current folder.
    const std::string path =
        folder_.empty() ? winpath::findLibrary(fileName_) : winpath::findLibrary(fileName_, {folder_});
    // RTLD_NOW resolves every symbol at load, so a failure surfaces here rather than at a later
    // call; RTLD_LOCAL keeps the symbols out of the global namespace.
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
      const char* why = dlerror();
      raise(err::kFileNotFound, "VIX",
            "File not found: " + fileName_ + " (" + (why ? std::string(why) : path) + ")");
    }
  }
  // Clears any pending dlerror state before the lookup.
  dlerror();
  void* address = dlsym(handle_, name);
  // A null address is reported as a missing entry point (453).
  if (!address) {
    raise(err::kNoEntryPoint, "VIX", "Can't find DLL entry point " + std::string(name) + " in " + fileName_);
  }
  return address;
}

}  // namespace vix
