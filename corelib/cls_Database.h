// The object database: a storable list of storable objects of any class, with a name, an
// author and a description, saved to and loaded from a value-line file.
#pragma once

#include "corelib/EntrySlots.h"
#include "corelib/int_Data.h"
#include "corelib/int_Database.h"
#include "corelib/tmp_Data.h"
#include "corelib/tmp_Database.h"

namespace vix {

// Stored, packed and copied as one record of five values: the id, NAME, AUTHOR, DESCRIPTION
// and the entries as an array of objects from slot 0 (nothing) to the count. Entries are read
// back by their class identifiers through the class factory.
//
// Choices of this implementation: an entry that is nothing is refused on import (error 91);
// reading or unpacking replaces the database only when the whole record was read, so a failed
// LOAD leaves it as it was; a copy makes the copies of all entries before it replaces anything,
// so one that fails leaves the database as it was; SAVE writes beside the file and replaces it
// only when everything was written.
class cls_Database : public tmp_Data, public tmp_Database, public DataEvents, public DatabaseEvents {
 public:
  cls_Database();
  Text className() const override { return u"cls_Database"; }
  int_Data& Data() override { return data_; }
  int_Database& DATABASE() override { return database_; }

  Text NAME;
  Text AUTHOR;
  Text DESCRIPTION;

  // False when the file cannot be opened, written or read, or an entry fails.
  bool SAVE(const Text& pFile, const Text& pPW = Text());
  bool LOAD(const Text& pFile, const Text& pPW = Text());

 protected:
  void DATABASE_DatabaseCount(int32_t& ret) override;
  void DATABASE_DatabaseSearch(int32_t& ret, const Variant& id) override;
  void DATABASE_DatabaseImport(const DataRef& NewEntry, const Variant& id) override;
  void DATABASE_DatabaseItem(DataRef& rRet, int32_t pIndex) override;
  void DATABASE_DatabaseItemObj(ObjectRef& rRet, int32_t pIndex) override;
  void DATABASE_DatabaseRemove(int32_t id) override;
  void DATABASE_DatabaseClear() override;

  void DATA_DataRead(tmp_FileIO& pFile) override;
  void DATA_DataStore(tmp_FileIO& pFile) override;
  void DATA_DataCopy(const ObjectRef& pOther, bool& pcDone) override;
  void DATA_DataPACK(Text& pcPackage) override;
  void DATA_DataUnpack(Text& prPackage) override;
  void DATA_DataSpawn(DataRef& pcNewInstance) override;

 private:
  VarArray hRecord();
  void hTakeRecord(const VarArray& pRecord);

  int_Data data_{*this};
  int_Database database_{*this};
  EntrySlots<tmp_Data> objects_;
};

}  // namespace vix
