// The C face of libvixombr.so, the application-database class of the module library: the
// only names the library exports, looked up by name by the class library's cls_DB.
//
// Texts are UTF-8 and NUL-terminated; paths are native. A text the library returns belongs to
// the database handle and stays valid until the next Ombr_DB_Open or Ombr_DB_Free on it. A
// handle is used by one thread at a time; separate handles share nothing.
#pragma once

#include <cstdint>

#define OMBR_EXPORT __attribute__((visibility("default")))

extern "C" {

typedef struct OmbrDB OmbrDB;

// A new, empty database; nullptr when there is no memory for it.
OMBR_EXPORT OmbrDB* Ombr_DB_Create(void);
OMBR_EXPORT void Ombr_DB_Free(OmbrDB* pDb);

// Reads the data file and its header file: 1 when both follow the format, else 0 with the
// handle emptied and Ombr_DB_Error telling why (the file and the line number).
OMBR_EXPORT int32_t Ombr_DB_Open(OmbrDB* pDb, const char* pDataPath, const char* pHeaderPath);
// The reason of the last failed open, "" after a successful one.
OMBR_EXPORT const char* Ombr_DB_Error(const OmbrDB* pDb);

// The number of records, in file order.
OMBR_EXPORT int32_t Ombr_DB_Count(const OmbrDB* pDb);
// The position (1 to Ombr_DB_Count) of the record with that id, any case; 0 when none.
OMBR_EXPORT int32_t Ombr_DB_Find(const OmbrDB* pDb, const char* pId);
// The value of a key (any case) of the record at a position; nullptr when the record does not
// hold the key or the position lies outside 1 to Ombr_DB_Count.
OMBR_EXPORT const char* Ombr_DB_Value(const OmbrDB* pDb, int32_t pIndex, const char* pKey);
// The number of consecutive items NAME.1, NAME.2, ... of the group NAME; -1 when the record
// holds no item of it (or the position lies outside).
OMBR_EXPORT int32_t Ombr_DB_GroupCount(const OmbrDB* pDb, int32_t pIndex, const char* pName);

}  // extern "C"

namespace vixombr {
using CreateFn = decltype(&Ombr_DB_Create);
using FreeFn = decltype(&Ombr_DB_Free);
using OpenFn = decltype(&Ombr_DB_Open);
using ErrorFn = decltype(&Ombr_DB_Error);
using CountFn = decltype(&Ombr_DB_Count);
using FindFn = decltype(&Ombr_DB_Find);
using ValueFn = decltype(&Ombr_DB_Value);
using GroupCountFn = decltype(&Ombr_DB_GroupCount);
}  // namespace vixombr
