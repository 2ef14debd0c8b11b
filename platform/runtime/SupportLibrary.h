// Loads one of the suite's support libraries (libprut1.so, libprutime.so, libprufile.so)
// by name from the running program's own folder, never from the current folder.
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

  // The address of an exported function. Raises error 53 when the library cannot be
  // loaded and 453 when it lacks the function; the description carries the loader's text.
  void* function(const char* name);
  template <class F>
  F get(const char* name) {
    return reinterpret_cast<F>(function(name));
  }

  // Tests point a library at another folder before its first use.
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
