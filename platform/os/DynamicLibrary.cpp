/*
 * Owns one dlopen handle for the object's life; it is closed on destruction, and lookups give null
 * when loading failed.
 */
#include "platform/os/DynamicLibrary.h"

#include <dlfcn.h>

namespace vix::os {

DynamicLibrary::DynamicLibrary(const std::string& pSoName)
    : handle_(::dlopen(pSoName.c_str(), RTLD_NOW | RTLD_LOCAL)) {}

DynamicLibrary::~DynamicLibrary() {
  if (handle_) ::dlclose(handle_);
}

void* DynamicLibrary::symbol(const char* pName) const {
  return handle_ ? ::dlsym(handle_, pName) : nullptr;
}

}  // namespace vix::os
