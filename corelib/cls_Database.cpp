/*
 * Implements the object database. Entries live in objects_; the DATABASE_* handlers answer the
 * database delegate's count, search, import, item, remove and clear requests, and the DATA_*
 * handlers serve the data delegate. Storing, reading, packing and unpacking all pass through one
 * five-value record that hRecord builds and hTakeRecord applies, so the file form and the packed
 * form carry the same fields in the same order. hTakeRecord and DATA_DataCopy prepare every new
 * value before they assign any member.
 */
#include "corelib/cls_Database.h"

#include "corelib/ClassFactory.h"
#include "corelib/Storable.h"
#include "corelib/StoreFile.h"
#include "corelib/cls_String.h"
#include "corelib/cls_StringPack.h"
#include "corelib/cls_VAR.h"

namespace vix {

namespace {

constexpr int32_t kRecordValues = 5;

// A text id is looked up trimmed and upper-cased; other ids as they are.
Variant searchKey(const Variant& pID) {
  // " abc " and "ABC" both become "ABC"; a numeric id such as 5 is returned unchanged.
  return pID.isText() ? Variant(upper(trim(pID.text()))) : pID;
}

}  // namespace

cls_Database::cls_Database() {
  data_.ACTIVEX(ClassFactory::instance().classIdentifier(u"cls_Database"));
}

bool cls_Database::SAVE(const Text& pFile, const Text& pPW) {
  return hSaveStorable(*this, pFile, pPW);
}

bool cls_Database::LOAD(const Text& pFile, const Text& pPW) {
  return hLoadStorable(*this, pFile, pPW);
}

void cls_Database::DATABASE_DatabaseCount(int32_t& ret) {
  ret = objects_.count();
}

// When several entries match, the first one wins. When none matches, ret is left as the caller
// passed it.
void cls_Database::DATABASE_DatabaseSearch(int32_t& ret, const Variant& id) {
  const Variant key = searchKey(id);
  for (int32_t i = 1; i <= objects_.count(); ++i) {
    const Variant entryID = hData(objects_.at(i)).id();
    const bool equal =
        key.isText() && entryID.isText() ? searchKey(entryID) == key : variantEquals(entryID, key);
    if (equal) {
      ret = i;
      return;
    }
  }
}

void cls_Database::DATABASE_DatabaseImport(const DataRef& NewEntry, const Variant& id) {
  // The entry is appended before its id is set. A missing id leaves the entry's own id in place.
  objects_.append(NewEntry);
  if (!id.isMissing()) NewEntry->Data().id(id);
}

void cls_Database::DATABASE_DatabaseItem(DataRef& rRet, int32_t pIndex) {
  rRet = objects_.at(pIndex);
}

void cls_Database::DATABASE_DatabaseItemObj(ObjectRef& rRet, int32_t pIndex) {
  rRet = objects_.at(pIndex);
}

void cls_Database::DATABASE_DatabaseRemove(int32_t id) {
  objects_.removeAt(id);
}

void cls_Database::DATABASE_DatabaseClear() {
  objects_.clear();
}

VarArray cls_Database::hRecord() {
  // The record's bounds are 0 to 4: id, NAME, AUTHOR, DESCRIPTION, entries.
  VarArray record = VarArray::vector(0, kRecordValues - 1);
  record.at(0) = data_.id();
  record.at(1) = Variant(NAME);
  record.at(2) = Variant(AUTHOR);
  record.at(3) = Variant(DESCRIPTION);
  record.at(4) = Variant(hSlotsToArray(objects_));
  return record;
}

void cls_Database::hTakeRecord(const VarArray& pRecord) {
  // The id is kept as a deep copy; one that cannot be copied fails here, before anything
  // is replaced.
  Variant id;
  VAR().COPY(pRecord.at(0), id);
  auto slots = hSlotsFromArray<tmp_Data>(pRecord.at(4));
  // The three texts are converted before objects_ is assigned, so a conversion error also leaves
  // every member unchanged.
  Text name = pRecord.at(1).toText();
  Text author = pRecord.at(2).toText();
  Text description = pRecord.at(3).toText();
  objects_.assign(std::move(slots));
  NAME = std::move(name);
  AUTHOR = std::move(author);
  DESCRIPTION = std::move(description);
  data_.id(id);
}

void cls_Database::DATA_DataStore(tmp_FileIO& pFile) {
  VarArray record = hRecord();
  pFile.STORE(record);
}

void cls_Database::DATA_DataRead(tmp_FileIO& pFile) {
  // The record is sized in advance so that READ fills exactly the five values that hTakeRecord
  // expects.
  VarArray record = VarArray::vector(0, kRecordValues - 1);
  pFile.READ(record);
  hTakeRecord(record);
}

void cls_Database::DATA_DataPACK(Text& pcPackage) {
  pcPackage = STRING().PACK().PACK(hRecord());
}

void cls_Database::DATA_DataUnpack(Text& prPackage) {
  VarArray record = VarArray::vector(0, kRecordValues - 1);
  // Slot 4 starts out as an object array, which gives UNPACK an object array to fill with the
  // entries.
  record.at(4) = Variant(VarArray::vector(0, 0, vtObject));
  STRING().PACK().UNPACK(prPackage, record);
  hTakeRecord(record);
}

void cls_Database::DATA_DataCopy(const ObjectRef& pOther, bool& pcDone) {
  (void)pcDone;  // the package is transferred as well
  auto* source = dynamic_cast<cls_Database*>(pOther.get());
  if (!source) raise(pOther ? err::kTypeMismatch : err::kObjectNotSet);
  // The copies are made before anything is replaced, so a copy that fails part-way (an
  // entry that cannot be copied, a database that holds itself) leaves this one as it was.
  const int32_t count = source->DATABASE().Count();
  EntrySlots<tmp_Data> copies;
  copies.resize(count);
  for (int32_t i = 1; i <= count; ++i) {
    const DataRef entry = source->DATABASE().ITEM(Variant(i), true);
    // An empty source slot stays empty in the copies.
    if (!entry) continue;
    // SPAWN creates a new instance of the entry's own class, which COPY then fills, so entries of
    // any class are copied as that class.
    DataRef instance = entry->Data().SPAWN();
    instance->Data().COPY(source->DATABASE().ITEM(Variant(i), true));
    copies.at(i) = std::move(instance);
  }
  Text name = source->NAME;
  Text author = source->AUTHOR;
  Text description = source->DESCRIPTION;
  objects_ = std::move(copies);
  NAME = std::move(name);
  AUTHOR = std::move(author);
  DESCRIPTION = std::move(description);
}

void cls_Database::DATA_DataSpawn(DataRef& pcNewInstance) {
  pcNewInstance = std::make_shared<cls_Database>();
}

}  // namespace vix
