/*
 * Exposes the process-wide Registry through Win32-shaped ANSI entry points. Calls that take a name
 * convert it with fromAnsi, forward it to the matching Registry method, and return that method's
 * code unchanged. The two enumeration calls work the other way: they turn the returned Text into
 * ANSI bytes with copyName and copy the data into the caller's buffer, where the size goes in as
 * the buffer size and comes back as the needed size. No state is kept here; every call goes
 * through Registry::instance().
 */
#include "platform/registry/WinReg.h"

#include <cstring>
#include <string>

namespace vix::registry {

namespace {

Registry& reg() {
  return Registry::instance();
}

// The buffer must hold the name plus its NUL: a 5-byte name needs *nameSize of at least 6 and
// leaves 5 there on success. On kMoreData neither the buffer nor *nameSize is touched, so the
// caller learns only that the name is too long.
int32_t copyName(const Text& text, char* name, uint32_t* nameSize) {
  if (!name || !nameSize) return kInvalidParameter;
  const std::string ansi = toAnsi(text);
  if (ansi.size() + 1 > *nameSize) return kMoreData;
  std::memcpy(name, ansi.data(), ansi.size());
  name[ansi.size()] = '\0';
  *nameSize = static_cast<uint32_t>(ansi.size());
  return kSuccess;
}

}  // namespace

int32_t regCreateKeyA(HKEY key, std::string_view subKey, HKEY* result) {
  return reg().createKey(key, fromAnsi(subKey), result);
}

int32_t regOpenKeyA(HKEY key, std::string_view subKey, HKEY* result) {
  return reg().openKey(key, fromAnsi(subKey), result);
}

int32_t regCloseKey(HKEY key) {
  return reg().closeKey(key);
}

int32_t regQueryValueExA(HKEY key, std::string_view valueName, uint32_t* type, uint8_t* data,
                         uint32_t* dataSize) {
  return reg().queryValue(key, fromAnsi(valueName), type, data, dataSize);
}

int32_t regSetValueExA(HKEY key, std::string_view valueName, uint32_t type, const uint8_t* data,
                       uint32_t dataSize) {
  // Null data is accepted only with a size of 0, and then stores empty data of the given type.
  if (!data && dataSize) return kInvalidParameter;
  const std::string_view bytes =
      data ? std::string_view(reinterpret_cast<const char*>(data), dataSize) : std::string_view();
  return reg().setValue(key, fromAnsi(valueName), type, bytes);
}

int32_t regDeleteKeyA(HKEY key, std::string_view subKey) {
  return reg().deleteKey(key, fromAnsi(subKey));
}

int32_t regDeleteValueA(HKEY key, std::string_view valueName) {
  return reg().deleteValue(key, fromAnsi(valueName));
}

int32_t regEnumKeyExA(HKEY key, uint32_t index, char* name, uint32_t* nameSize) {
  Text text;
  // A nonzero code from enumKey, for example one past the last index, is passed back before the
  // name buffer is looked at.
  if (int32_t rc = reg().enumKey(key, index, &text)) return rc;
  return copyName(text, name, nameSize);
}

int32_t regEnumValueA(HKEY key, uint32_t index, char* name, uint32_t* nameSize, uint32_t* type, uint8_t* data,
                      uint32_t* dataSize) {
  Text text;
  uint32_t stored = 0;
  std::string bytes;
  if (int32_t rc = reg().enumValue(key, index, &text, &stored, &bytes)) return rc;
  if (int32_t rc = copyName(text, name, nameSize)) return rc;
  if (type) *type = stored;
  // Without a size pointer no data can be returned, so passing a data buffer is refused. With
  // neither, the caller wanted only the name and type.
  if (!dataSize) return data ? kInvalidParameter : kSuccess;
  const auto needed = static_cast<uint32_t>(bytes.size());
  // Unlike copyName, a too-small buffer still gets the needed size back in *dataSize. A null
  // buffer skips this branch and falls through to report the size with kSuccess.
  if (data && *dataSize < needed) {
    *dataSize = needed;
    return kMoreData;
  }
  if (data && needed) std::memcpy(data, bytes.data(), needed);
  *dataSize = needed;
  return kSuccess;
}

}  // namespace vix::registry
