#include "platform/winpath/SupportLibrary.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>

#include "platform/runtime/Error.h"
#include "platform/winpath/LibrarySearchPath.h"

namespace vix {

std::string programFolder() {
  char buffer[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return "./";
  std::string path(buffer, static_cast<size_t>(n));
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "./" : path.substr(0, slash + 1);
}

std::string programName() {
  char buffer[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  std::string path = n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
  const size_t slash = path.rfind('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  return name;
}

SupportLibrary::SupportLibrary(std::string fileName) : fileName_(std::move(fileName)) {}

SupportLibrary::~SupportLibrary() = default;  // kept loaded until the process ends

void SupportLibrary::setFolder(std::string folder) {
  std::lock_guard lock(mutex_);
  if (!folder.empty() && folder.back() != '/') folder.push_back('/');
  folder_ = std::move(folder);
}

void* SupportLibrary::function(const char* name) {
  std::lock_guard lock(mutex_);
  if (!handle_) {
    // An absolute path: dlopen must not search LD_LIBRARY_PATH or the current folder.
    const std::string path =
        folder_.empty() ? winpath::findLibrary(fileName_) : winpath::findLibrary(fileName_, {folder_});
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
      const char* why = dlerror();
      raise(err::kFileNotFound, "VIX",
            "File not found: " + fileName_ + " (" + (why ? std::string(why) : path) + ")");
    }
  }
  dlerror();
  void* address = dlsym(handle_, name);
  if (!address) {
    raise(err::kNoEntryPoint, "VIX", "Can't find DLL entry point " + std::string(name) + " in " + fileName_);
  }
  return address;
}

}  // namespace vix
