// The registry root REGISTRY: reading, writing and deleting settings in the registry store
// through its three parts READ, STORE and DEL, each made on first use.
//
// A key text names a value: "Software\Morvane\Config\BasePath" is the value "BasePath" of the
// key "Software\Morvane\Config" (path and file-name part of the path parser); for the key
// operations of DEL the whole key text is the key path. Texts travel as ANSI (Windows-1252)
// bytes, as the store's ANSI calls take them. Every key is opened with create semantics, so a
// read below a missing key leaves that key behind, empty. No member raises an error of its
// own: reads answer their default, writes and deletions false.
//
// Chosen where the design leaves it open: a stored text of no bytes (no NUL to cut) reads as
// the empty text; a negative pBufferSize raises error 5, as making a buffer of that size does.
// READ.value fails with error 9 when the stored text holds no packed array.
//
// Mended: DEL.KEY and DEL.AUTO refuse a key text that is empty once blanks and backslashes are
// left out, whatever the security lock says: with the lock off such a text would name the
// hive's root and delete every key of the hive.
#pragma once

#include <cstdint>

#include "platform/runtime/Text.h"
#include "platform/runtime/Variant.h"

namespace vix {

// The predefined hive handles as the callers pass them.
inline constexpr int32_t HKEY_CLASSES_ROOT = static_cast<int32_t>(0x80000000u);
inline constexpr int32_t HKEY_CURRENT_USER = static_cast<int32_t>(0x80000001u);
inline constexpr int32_t HKEY_LOCAL_MACHINE = static_cast<int32_t>(0x80000002u);

class cls_RegistryRead {
 public:
  // The stored text, or pDefault when the key cannot be opened, the value is missing or it
  // needs more than pBufferSize bytes (terminating NUL included). The stored type is not checked.
  Text STRINGVAL(int32_t pHKey, const Text& pKey, const Text& pDefault = Text(), int32_t pBufferSize = 1000);
  // The stored four bytes as a little-endian number (fewer bytes fill the low ones), or pDefault.
  int32_t LONGVAL(int32_t pHKey, const Text& pKey, int32_t pDefault = -1);
  // True when a stored array was found and copied into pcData's bounds.
  bool value(int32_t pHKey, const Text& pKey, VarArray& pcData);
  // The stored number is not 0, or pDefault.
  bool BOOLVAL(int32_t pHKey, const Text& pKey, bool pDefault = false);
};

class cls_RegistryStore {
 public:
  bool STRINGVAL(int32_t pHKey, const Text& pKey, const Text& pValue);  // REG_SZ with its NUL
  bool LONGVAL(int32_t pHKey, const Text& pKey, int32_t pValue);        // REG_DWORD
  bool value(int32_t pHKey, const Text& pKey, const VarArray& pData);   // the pack string as REG_SZ
  bool BOOLVAL(int32_t pHKey, const Text& pKey, bool pValue);           // REG_DWORD 1 or 0
};

class cls_RegistryDel {
 public:
  // The key with every key below it; true when the key itself was deleted.
  bool KEY(int32_t pHKey, const Text& pKey, bool pSecurityLock = true);
  bool value(int32_t pHKey, const Text& pKey);
  // The key when it has no sub-keys, failing that the value the key text names.
  bool AUTO(int32_t pHKey, const Text& pKey, bool pSecurityLock = true);
};

class cls_Registry {
 public:
  cls_RegistryDel& DEL();
  cls_RegistryStore& STORE();
  cls_RegistryRead& READ();
};

// The global root, made on first use.
cls_Registry& REGISTRY();

}  // namespace vix
