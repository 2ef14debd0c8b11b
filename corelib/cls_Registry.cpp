#include "corelib/cls_Registry.h"

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "corelib/cls_String.h"
#include "corelib/cls_StringPack.h"
#include "corelib/cls_StringURL.h"
#include "corelib/cls_VAR.h"
#include "platform/registry/WinReg.h"
#include "platform/runtime/Error.h"

namespace vix {

namespace reg = vix::registry;

cls_Registry& REGISTRY() {
  static cls_Registry root;
  return root;
}

cls_RegistryDel& cls_Registry::DEL() {
  static cls_RegistryDel part;
  return part;
}

cls_RegistryStore& cls_Registry::STORE() {
  static cls_RegistryStore part;
  return part;
}

cls_RegistryRead& cls_Registry::READ() {
  static cls_RegistryRead part;
  return part;
}

namespace {

reg::HKEY hHive(int32_t pHKey) {
  return static_cast<reg::HKEY>(pHKey);
}

// Key handle, or 0 when the key cannot be opened; a missing key is created.
reg::HKEY hOpenKey(int32_t pHKey, const Text& pPath) {
  reg::HKEY key = 0;
  if (reg::regCreateKeyA(hHive(pHKey), toAnsi(pPath), &key) != reg::kSuccess) return 0;
  return key;
}

void hCloseKey(reg::HKEY pKey) {
  reg::regCloseKey(pKey);
}

// Key path and value name of a key text.
void hSplit(const Text& pKey, Text& pcPath, Text& pcName) {
  cls_StringURL& url = STRING().URL();
  pcPath = url.PATHPURE(url.Path(pKey));
  pcName = url.FILE(pKey);
}

// The query every read makes: the stored bytes into a buffer of pSize bytes. True on success,
// with pcSize the stored size.
bool hQuery(int32_t pHKey, const Text& pKey, uint8_t* pBuffer, uint32_t& prSize) {
  Text path, name;
  hSplit(pKey, path, name);
  const reg::HKEY key = hOpenKey(pHKey, path);
  if (key == 0) return false;
  uint32_t type = 0;
  const bool ok = reg::regQueryValueExA(key, toAnsi(name), &type, pBuffer, &prSize) == reg::kSuccess;
  hCloseKey(key);
  return ok;
}

bool hWrite(int32_t pHKey, const Text& pKey, uint32_t pType, const std::string& pData) {
  Text path, name;
  hSplit(pKey, path, name);
  const reg::HKEY key = hOpenKey(pHKey, path);
  if (key == 0) return false;
  const bool ok =
      reg::regSetValueExA(key, toAnsi(name), pType, reinterpret_cast<const uint8_t*>(pData.data()),
                          static_cast<uint32_t>(pData.size())) == reg::kSuccess;
  hCloseKey(key);
  return ok;
}

// The deep copy of the class library's variant utility.
void hAssignVariant(const Variant& pSource, Variant& prTarget) {
  VAR().COPY(pSource, prTarget);
}

// The security lock: which keys DEL may remove while it is on.
bool hMayDeleteKey(int32_t pHKey, const Text& pKey) {
  static const Text kGuarded[] = {u"SOFTWARE\\",
                                  u"SOFTWARE\\MICROSOFT\\",
                                  u"SOFTWARE\\MICROSOFT\\WINDOWS\\",
                                  u"SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION\\",
                                  u"SOFTWARE\\MICROSOFT\\WINDOWS NT\\",
                                  u"SOFTWARE\\MICROSOFT\\WINDOWS NT\\CURRENTVERSION\\"};
  const Text text = upper(trim(STRING().URL().PATHNORM(pKey)));
  if (pHKey == HKEY_LOCAL_MACHINE || pHKey == HKEY_CURRENT_USER) {
    if (text.rfind(u"SOFTWARE\\", 0) != 0) return false;
    for (const Text& guarded : kGuarded)
      if (text == guarded) return false;
    return true;
  }
  if (pHKey == HKEY_CLASSES_ROOT) return text.size() >= 2;
  return false;
}

// A key text that names no key below the hive root.
bool hNamesRoot(const Text& pKey) {
  return pKey.find_first_not_of(u" \\") == Text::npos;
}

int32_t hLittleEndian(const uint8_t* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                              static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

std::string hDword(int32_t pValue) {
  const auto v = static_cast<uint32_t>(pValue);
  return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
                     static_cast<char>((v >> 16) & 0xFF), static_cast<char>(v >> 24)};
}

}  // namespace

Text cls_RegistryRead::STRINGVAL(int32_t pHKey, const Text& pKey, const Text& pDefault, int32_t pBufferSize) {
  if (pBufferSize < 0) raise(err::kInvalidCall);
  // Never an absent buffer, also for a size of 0: the store takes an absent one as a question
  // for the size alone and would answer success with nothing copied.
  std::vector<uint8_t> buffer(static_cast<size_t>(pBufferSize) + 1, ' ');
  uint32_t size = static_cast<uint32_t>(pBufferSize);
  if (!hQuery(pHKey, pKey, buffer.data(), size)) return pDefault;
  // A stored text of no bytes has no NUL to cut: it reads as the empty text.
  if (size == 0) return Text();
  return fromAnsi(std::string_view(reinterpret_cast<const char*>(buffer.data()), size - 1));
}

int32_t cls_RegistryRead::LONGVAL(int32_t pHKey, const Text& pKey, int32_t pDefault) {
  uint8_t buffer[4] = {0, 0, 0, 0};
  uint32_t size = 4;
  return hQuery(pHKey, pKey, buffer, size) ? hLittleEndian(buffer) : pDefault;
}

bool cls_RegistryRead::value(int32_t pHKey, const Text& pKey, VarArray& pcData) {
  const int32_t lower = pcData.lbound();  // an undimensioned array fails here, before reading
  const int32_t upper = pcData.ubound();
  const Text packed = STRINGVAL(pHKey, pKey, Text(), 10000);
  if (packed.empty()) return false;
  // The first packed value, the stored array, becomes the working array with its own bounds.
  // A text that holds no packed array leaves no array there and fails as a missing index.
  VarArray target = VarArray::vector(0, 0);
  STRING().PACK().UNPACK(packed, target);
  const Variant& working = target.at(0);
  if (!working.isArray()) raise(err::kSubscript);
  for (int32_t index = lower; index <= upper; ++index) {
    Variant copy;
    hAssignVariant(working.array().at(index), copy);
    pcData.set(index, copy);
  }
  return true;
}

bool cls_RegistryRead::BOOLVAL(int32_t pHKey, const Text& pKey, bool pDefault) {
  uint8_t buffer[4] = {0, 0, 0, 0};
  uint32_t size = 4;
  return hQuery(pHKey, pKey, buffer, size) ? hLittleEndian(buffer) != 0 : pDefault;
}

bool cls_RegistryStore::STRINGVAL(int32_t pHKey, const Text& pKey, const Text& pValue) {
  return hWrite(pHKey, pKey, reg::kRegSz, toAnsi(pValue) + '\0');
}

bool cls_RegistryStore::LONGVAL(int32_t pHKey, const Text& pKey, int32_t pValue) {
  return hWrite(pHKey, pKey, reg::kRegDword, hDword(pValue));
}

bool cls_RegistryStore::value(int32_t pHKey, const Text& pKey, const VarArray& pData) {
  return STRINGVAL(pHKey, pKey, STRING().PACK().PACK(VarArray::of({Variant(pData)})));
}

bool cls_RegistryStore::BOOLVAL(int32_t pHKey, const Text& pKey, bool pValue) {
  return hWrite(pHKey, pKey, reg::kRegDword, hDword(pValue ? 1 : 0));
}

bool cls_RegistryDel::KEY(int32_t pHKey, const Text& pKey, bool pSecurityLock) {
  if (hNamesRoot(pKey)) return false;
  if (pSecurityLock && !hMayDeleteKey(pHKey, pKey)) return false;
  // Every name is listed before the first deletion, so deleting does not disturb the listing.
  std::vector<Text> names;
  const reg::HKEY key = hOpenKey(pHKey, pKey);
  if (key != 0) {
    for (uint32_t index = 0;; ++index) {
      std::array<char, 256> name;
      name.fill(' ');
      uint32_t size = 255;
      if (reg::regEnumKeyExA(key, index, name.data(), &size) != reg::kSuccess) break;
      const std::string_view listed(name.data(), 255);
      names.push_back(fromAnsi(listed.substr(0, listed.find('\0'))));
    }
    hCloseKey(key);
  }
  const Text parent = STRING().URL().PATHNORM(pKey);
  for (const Text& name : names) KEY(pHKey, parent + name, pSecurityLock);
  return reg::regDeleteKeyA(hHive(pHKey), toAnsi(pKey)) == reg::kSuccess;
}

bool cls_RegistryDel::value(int32_t pHKey, const Text& pKey) {
  Text path, name;
  hSplit(pKey, path, name);
  const reg::HKEY key = hOpenKey(pHKey, path);
  if (key == 0) return false;
  const bool ok = reg::regDeleteValueA(key, toAnsi(name)) == reg::kSuccess;
  hCloseKey(key);
  return ok;
}

bool cls_RegistryDel::AUTO(int32_t pHKey, const Text& pKey, bool pSecurityLock) {
  if (hNamesRoot(pKey)) return false;
  if (pSecurityLock && !hMayDeleteKey(pHKey, pKey)) return false;
  if (reg::regDeleteKeyA(hHive(pHKey), toAnsi(pKey)) == reg::kSuccess) return true;
  return value(pHKey, pKey);
}

}  // namespace vix
