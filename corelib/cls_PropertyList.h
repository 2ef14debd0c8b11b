// The property list: a named list of named values, looked up without regard to case and
// blanks; the starter keeps its parsed command line in one.
#pragma once

#include "corelib/EntrySlots.h"
#include "corelib/cls_Property.h"
#include "corelib/int_Data.h"
#include "corelib/int_Database.h"
#include "corelib/tmp_Data.h"
#include "corelib/tmp_Database.h"

namespace vix {

// Names compare by IDENT (upper case, no blanks, no characters 0). Two entries whose names
// compare equal are allowed; lookups find the first. Every slot read while empty (slot 0
// included) is filled on the spot with a new, nameless property.
//
// In a file the list is property lines: "ListName", one line per entry, "ListEnd" = True.
// Reading keeps the limits of that text: an entry whose value is empty writes a line that
// cannot be read back, a file without the end line loses its last property, and DIRECTMODE
// (reading two value lines) does not read what the list writes.
//
// Mended: a copy makes every entry's copy before it replaces the entries, so a list copied
// onto itself keeps them, and a copy that fails part-way leaves the list as it was.
class cls_PropertyList : public tmp_Data, public tmp_Database, public DataEvents, public DatabaseEvents {
 public:
  cls_PropertyList();
  Text className() const override { return u"cls_PropertyList"; }
  int_Data& Data() override { return data_; }
  int_Database& DATABASE() override { return database_; }

  bool DIRECTMODE = false;

  Text NAME() const;
  void NAME(const Text& pNewValue);

  // Sets or adds the property with a deep copy of the value; a value that cannot be deep
  // copied (an object without the older protocol) fails.
  void PROPERTY(const Text& pName, const Variant& pValue);
  // A deep copy of the value; empty when there is no such property or it cannot be copied.
  Variant PROPERTY(const Text& pName);
  // Through the container's index rule: a name no entry has that reads as a number removes
  // the entry at that index.
  bool REMOVE(const Text& pName);
  int32_t Count();
  // The same as PROPERTY set; the result is always empty.
  Variant add(const Text& pName, const Variant& pValue);
  int32_t FIND(const Text& pName);
  bool EXISTS(const Text& pName);
  // The entry at the index, nothing outside 0 to Count.
  PropertyRef ITEM(int32_t pIndex);
  // The entry at the index copies the given property; outside 0 to Count nothing happens.
  // Error 13 when pNewValue is not a property; nothing passes, and fails (91) only when copied.
  void ITEM(int32_t pIndex, const ObjectRef& pNewValue);
  // The property's value (as PROPERTY get), or pDefaultValue when there is no such property.
  Variant value(const Text& pName, const Variant& pDefaultValue = Variant::missing());
  // Sets an existing property's value as a plain value (no deep copy; an object fails with
  // error 438, nothing with 91), or adds the property. pDefaultValue is not used.
  void value(const Text& pName, const Variant& pDefaultValue, const Variant& pNew);

 protected:
  void DATABASE_DatabaseCount(int32_t& rRet) override;
  void DATABASE_DatabaseSearch(int32_t& rRet, const Variant& pID) override;
  void DATABASE_DatabaseImport(const DataRef& pEntry, const Variant& pID) override;
  void DATABASE_DatabaseItem(DataRef& rRet, int32_t pIndex) override;
  void DATABASE_DatabaseItemObj(ObjectRef& rRet, int32_t pIndex) override;
  void DATABASE_DatabaseRemove(int32_t pIndex) override;
  void DATABASE_DatabaseClear() override;

  void DATA_DataRead(tmp_FileIO& pFile) override;
  void DATA_DataStore(tmp_FileIO& pFile) override;
  void DATA_DataCopy(const ObjectRef& pOther, bool& pcDone) override;
  void DATA_DataPACK(Text& pcPackage) override;
  void DATA_DataUnpack(Text& prPackage) override;
  void DATA_DataSpawn(DataRef& pcNewInstance) override;

 private:
  // The entry at the index, created on first use; error 9 outside 0 to Count.
  PropertyRef& hItem(int32_t pIndex);
  void hReadLines(tmp_FileIO& pFile);

  int_Data data_{*this};
  int_Database database_{*this};
  EntrySlots<cls_Property> items_;
};

}  // namespace vix
