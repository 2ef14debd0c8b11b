// A shared library of the system loaded at run time by its soname along the system's own
// search, and its functions found by name; for optional services such as GIO. The suite's own
// libraries are loaded along the suite's search path instead (winpath/SupportLibrary.h).
#pragma once

#include <string>

namespace vix::os {

class DynamicLibrary {
 public:
  // Loads `pSoName` ("libgio-2.0.so.0") with every symbol bound at once, its symbols kept
  // to itself. A library that cannot be loaded leaves the object empty.
  explicit DynamicLibrary(const std::string& pSoName);
  ~DynamicLibrary();
  DynamicLibrary(const DynamicLibrary&) = delete;
  DynamicLibrary& operator=(const DynamicLibrary&) = delete;

  bool loaded() const { return handle_ != nullptr; }
  // The address of the exported symbol; null when it is missing or nothing is loaded.
  void* symbol(const char* pName) const;

 private:
  void* handle_ = nullptr;
};

}  // namespace vix::os
