// libvixombr.so: the database handle behind the C exports of suite/ombr/Ombr.h.
#include <new>
#include <string>

#include "suite/ombr/AppDbFile.h"
#include "suite/ombr/Ombr.h"

// The handle the exports pass around: the records of the data file last opened, and the reason the
// last Ombr_DB_Open failed. Ombr_DB_Error hands out a pointer into error, which is only reassigned
// by Ombr_DB_Open.
struct OmbrDB {
  vix::ombr::AppDbFile data;
  std::string error;
};

namespace {

// Maps the 1-based index of the exports onto records(). A null handle, 0, a negative index or one
// past the end gives null. With 3 records, index 3 gives records()[2] and index 4 gives null. The
// size_t cast comes only after pIndex >= 1 has been checked.
const vix::ombr::AppDbRecord* recordAt(const OmbrDB* pDb, int32_t pIndex) {
  if (!pDb || pIndex < 1 || static_cast<size_t>(pIndex) > pDb->data.records().size()) return nullptr;
  return &pDb->data.records()[static_cast<size_t>(pIndex) - 1];
}

// Keeps the text after the last '/', so "/srv/apps.db" gives "apps.db" and a path without a slash
// stays whole. A null path gives "".
std::string fileName(const char* pPath) {
  const std::string path = pPath ? pPath : "";
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

extern "C" {

// With std::nothrow, running out of memory gives null instead of an exception leaving the C
// function.
OmbrDB* Ombr_DB_Create(void) {
  return new (std::nothrow) OmbrDB;
}

void Ombr_DB_Free(OmbrDB* pDb) {
  delete pDb;
}

int32_t Ombr_DB_Open(OmbrDB* pDb, const char* pDataPath, const char* pHeaderPath) {
  if (!pDb) return 0;
  try {
    pDb->error.clear();
    pDb->data.parse({}, vix::ombr::FileKind::data);  // empty until both files have been read
    if (!pDataPath || !pHeaderPath) {
      pDb->error = "no file given";
      return 0;
    }
    vix::ombr::AppDbFile header;
    // The header is read into a local that is dropped afterwards: only its success counts, and on
    // failure its error is copied. Because it is read first, a bad header leaves the data empty
    // without the data file ever being read.
    if (!header.load(pHeaderPath, vix::ombr::FileKind::header, fileName(pHeaderPath))) {
      pDb->error = header.error();
      return 0;
    }
    if (!pDb->data.load(pDataPath, vix::ombr::FileKind::data, fileName(pDataPath))) {
      pDb->error = pDb->data.error();
      return 0;
    }
    return 1;
  } catch (const std::exception& e) {
    // Nothing may leave a C export; out of memory is the one failure that can come here.
    pDb->data.parse({}, vix::ombr::FileKind::data);
    pDb->error = e.what();
    return 0;
  }
}

const char* Ombr_DB_Error(const OmbrDB* pDb) {
  return pDb ? pDb->error.c_str() : "";
}

int32_t Ombr_DB_Count(const OmbrDB* pDb) {
  return pDb ? static_cast<int32_t>(pDb->data.records().size()) : 0;
}

// Returns the 1-based position from find, or 0 when the id is absent or the input is null.
int32_t Ombr_DB_Find(const OmbrDB* pDb, const char* pId) {
  if (!pDb || !pId) return 0;
  try {
    return static_cast<int32_t>(pDb->data.find(pId));
  } catch (const std::exception&) {
    return 0;
  }
}

// Null both for an unset key and for a bad index or key. A key that is set but empty gives "". The
// pointer points into the record, so it lasts until the next Open or Free.
const char* Ombr_DB_Value(const OmbrDB* pDb, int32_t pIndex, const char* pKey) {
  const auto* record = recordAt(pDb, pIndex);
  if (!record || !pKey) return nullptr;
  try {
    const std::string* value = vix::ombr::AppDbFile::value(*record, pKey);
    return value ? value->c_str() : nullptr;
  } catch (const std::exception&) {
    return nullptr;
  }
}

// -1 for a bad index or name, the same value groupCount gives for a record without the group.
int32_t Ombr_DB_GroupCount(const OmbrDB* pDb, int32_t pIndex, const char* pName) {
  const auto* record = recordAt(pDb, pIndex);
  if (!record || !pName) return -1;
  try {
    return vix::ombr::AppDbFile::groupCount(*record, pName);
  } catch (const std::exception&) {
    return -1;
  }
}

}  // extern "C"
