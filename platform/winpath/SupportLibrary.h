// Loads a library of the suite (libprut1.so, libprutime.so, libprufile.so, libvixombr.so, ...)
// by name along the library search path (LibrarySearchPath.h): the program's own folder, the
// system folder, the Windows folder; never the current folder or LD_LIBRARY_PATH.
#pragma once

#include <mutex>
#include <string>

namespace vix {

class SupportLibrary {
 public:
  // `fileName` such as "libprut1.so". Nothing is loaded until the first `function` call.
  explicit SupportLibrary(std::string fileName);
  ~SupportLibrary();
  SupportLibrary(const SupportLibrary&) = delete;
  SupportLibrary& operator=(const SupportLibrary&) = delete;

  // The address of an exported function. Raises error 53 when the library cannot be found
  // (naming every folder looked in) or loaded, and 453 when it lacks the function.
  void* function(const char* name);
  template <class F>
  F get(const char* name) {
    return reinterpret_cast<F>(function(name));
  }

  // Looks in this one folder only instead of the search path (before the first use).
  void setFolder(std::string folder);
  const std::string& fileName() const { return fileName_; }

 private:
  std::string fileName_;
  std::string folder_;
  void* handle_ = nullptr;
  std::mutex mutex_;
};

// Folder of the running executable, with a trailing slash.
std::string programFolder();
// The executable's file name without folder and extension ("VixStarter").
std::string programName();

}  // namespace vix
