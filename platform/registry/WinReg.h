// The registry calls in the shape of the Win32 ANSI functions, on the process's registry
// (Registry::instance()): names as Windows-1252 bytes, data as the stored bytes, Win32 codes.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/registry/Registry.h"

namespace vix::registry {

// RegCreateKeyA: opens `subKey` below `key`, making every missing level.
int32_t regCreateKeyA(HKEY key, std::string_view subKey, HKEY* result);
// RegOpenKeyExA without options: kFileNotFound when the key does not exist.
int32_t regOpenKeyA(HKEY key, std::string_view subKey, HKEY* result);
int32_t regCloseKey(HKEY key);
// RegQueryValueExA: *dataSize is the buffer size on entry and the stored size (terminating NUL
// included, as stored) on return; kMoreData leaves the buffer untouched. The type is reported,
// never checked. `data` null asks for type and size only.
int32_t regQueryValueExA(HKEY key, std::string_view valueName, uint32_t* type, uint8_t* data,
                         uint32_t* dataSize);
// RegSetValueExA: stores the bytes exactly as given (a REG_SZ caller passes its NUL).
int32_t regSetValueExA(HKEY key, std::string_view valueName, uint32_t type, const uint8_t* data,
                       uint32_t dataSize);
int32_t regDeleteKeyA(HKEY key, std::string_view subKey);
int32_t regDeleteValueA(HKEY key, std::string_view valueName);
// RegEnumKeyExA without class and time: *nameSize is the buffer size in characters on entry
// (room for the NUL included) and the name's length without the NUL on return; a name that
// does not fit answers kMoreData.
int32_t regEnumKeyExA(HKEY key, uint32_t index, char* name, uint32_t* nameSize);
// RegEnumValueA: the name as regEnumKeyExA, the data as regQueryValueExA (data may be null).
int32_t regEnumValueA(HKEY key, uint32_t index, char* name, uint32_t* nameSize, uint32_t* type, uint8_t* data,
                      uint32_t* dataSize);

}  // namespace vix::registry
