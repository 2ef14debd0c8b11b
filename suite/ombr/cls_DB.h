// The application-database class "VixOmbr.cls_DB" as the programs call it: a thin face over
// libvixombr.so, which it loads by name along the library search path.
//
// create looks up every export at once, so a missing library or a library that lacks one of
// them fails the creation (error 429, the loader's reason in the description) and never a
// later call. Paths given to DBOPEN are Windows path text (relative ones from the current
// folder, names found without regard to case). A record taken from the database answers empty
// once the database has been opened again.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/runtime/Text.h"
#include "platform/runtime/Variant.h"

namespace vix {

namespace ombrface {
struct Binding;
struct Handle;
}  // namespace ombrface

// The items NAME.1 to NAME.n of a record's group NAME.
class DBList : public Object {
 public:
  DBList(std::shared_ptr<ombrface::Handle> pHandle, uint64_t pGeneration, int32_t pIndex, Text pName,
         int32_t pCount);
  Text className() const override { return u"cls_DBList"; }
  int32_t Count() const { return count_; }
  // The item at 1 to Count; empty outside.
  Text item(int32_t pIndex) const;

 private:
  std::shared_ptr<ombrface::Handle> handle_;
  uint64_t generation_;
  int32_t index_;
  Text name_;
  int32_t count_;
};

class DBEntry : public Object {
 public:
  DBEntry(std::shared_ptr<ombrface::Handle> pHandle, uint64_t pGeneration, int32_t pIndex);
  Text className() const override { return u"cls_DBEntry"; }
  // The key's value as text, empty when not set; for the name of a group its list
  // (DBList) as an object.
  Variant ITEM(const Text& pKey) const;
  Variant operator()(const Text& pKey) const { return ITEM(pKey); }
  bool EXISTS(const Text& pKey) const;

 private:
  const char* hValue(const Text& pKey) const;
  int32_t hGroupCount(const Text& pKey) const;

  std::shared_ptr<ombrface::Handle> handle_;
  uint64_t generation_;
  int32_t index_;
};

class cls_DB : public Object {
 public:
  // A new database object from libvixombr.so in pFolder (native; empty: along the library
  // search path). Error 429 when the library or one of its exports is missing.
  static std::shared_ptr<cls_DB> create(const std::string& pFolder = {});

  Text className() const override { return u"cls_DB"; }

  // Reads the database file and its header file. False when either is missing, begins with
  // another magic line or holds a malformed line (lastError says which line), and then the
  // database holds no records; with pRaiseErrors the same failure raises error 4000 "DB.OPEN".
  bool DBOPEN(const Text& pDatabaseFile, const Text& pHeaderFile, bool pRaiseErrors = false);
  // Why the last DBOPEN failed; empty after one that succeeded.
  Text lastError() const;

  int32_t entrycount() const;
  // The record of an application id (any case), nothing when there is none.
  std::shared_ptr<DBEntry> Entry(const Text& pId) const;
  // With pMode "INDEX" (any case) the record at 1 to entrycount; nothing otherwise.
  std::shared_ptr<DBEntry> Entry(const Text& pMode, int32_t pIndex) const;
  bool ENTRYEXISTS(const Text& pId) const;

  explicit cls_DB(std::shared_ptr<ombrface::Handle> pHandle);

 private:
  std::shared_ptr<ombrface::Handle> handle_;
};

}  // namespace vix
