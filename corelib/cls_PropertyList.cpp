/*
 * Implements a named list of cls_Property entries held in items_. PROPERTY, FIND, EXISTS, REMOVE
 * and Count go through DATABASE(), whose requests the DATABASE_* handlers here answer. Names are
 * matched through the IDENT cut of the string root, never as raw texts. hItem fills empty slots on
 * demand, so an in-range index, 0 included, always yields a property. Storing writes a ListName
 * line, each entry's own line and a ListEnd line. Reading accepts that form or, in DIRECTMODE, a
 * name plus an object array.
 */
#include "corelib/cls_PropertyList.h"

#include "corelib/ClassFactory.h"
#include "corelib/cls_String.h"
#include "corelib/cls_StringCut.h"
#include "corelib/cls_StringPack.h"
#include "corelib/cls_VAR.h"
#include "platform/runtime/Error.h"

namespace vix {

namespace {

Text ident(const Text& pName) {
  return STRING().CUT().IDENT(pName).toText();
}

}  // namespace

cls_PropertyList::cls_PropertyList() {
  data_.ACTIVEX(ClassFactory::instance().classIdentifier(u"cls_PropertyList"));
}

Text cls_PropertyList::NAME() const {
  return data_.id().toText();
}

void cls_PropertyList::NAME(const Text& pNewValue) {
  data_.id(Variant(pNewValue));
}

PropertyRef& cls_PropertyList::hItem(int32_t pIndex) {
  PropertyRef& slot = items_.at(pIndex);
  // An empty slot is filled with a new nameless property, which changes items_ as a side effect of
  // reading it.
  if (!slot) slot = std::make_shared<cls_Property>();
  return slot;
}

void cls_PropertyList::PROPERTY(const Text& pName, const Variant& pValue) {
  PropertyRef entry;
  const bool exists = EXISTS(pName);
  if (exists) {
    entry = hItem(FIND(pName));
  } else {
    entry = std::make_shared<cls_Property>();
    entry->NAME(pName);
  }
  Variant copy;
  // The value is copied before it is assigned, so a value that cannot be copied leaves an existing
  // entry untouched and keeps a new entry from being imported.
  VAR().COPY(pValue, copy);
  entry->value = std::move(copy);
  // Only a new entry is imported; an existing entry has already been changed in place.
  if (!exists) DATABASE().IMPORT(entry);
}

Variant cls_PropertyList::PROPERTY(const Text& pName) {
  try {
    // An unknown name reads as empty rather than raising.
    if (!EXISTS(pName)) return Variant();
    const auto entry = std::dynamic_pointer_cast<cls_Property>(DATABASE().DEFAULT(Variant(pName)));
    if (!entry) return Variant();
    Variant copy;
    VAR().COPY(entry->value, copy);
    return copy;
  } catch (const VixError&) {
    // Errors are suspended here: a value that cannot be copied reads as empty.
    return Variant();
  }
}

bool cls_PropertyList::REMOVE(const Text& pName) {
  return DATABASE().REMOVE(Variant(pName));
}

int32_t cls_PropertyList::Count() {
  return DATABASE().Count();
}

Variant cls_PropertyList::add(const Text& pName, const Variant& pValue) {
  PROPERTY(pName, pValue);
  return Variant();
}

int32_t cls_PropertyList::FIND(const Text& pName) {
  return DATABASE().SEARCH(Variant(pName));
}

bool cls_PropertyList::EXISTS(const Text& pName) {
  return DATABASE().EXISTS(Variant(pName));
}

PropertyRef cls_PropertyList::ITEM(int32_t pIndex) {
  // Index 0 through Count yields a property: with Count 3, indexes 0 to 3 return properties and 4
  // returns nothing.
  if (pIndex < 0 || pIndex > Count()) return nullptr;
  return hItem(pIndex);
}

void cls_PropertyList::ITEM(int32_t pIndex, const ObjectRef& pNewValue) {
  // Nothing is a property as far as the type goes; only copying from it fails.
  if (pNewValue && !dynamic_cast<cls_Property*>(pNewValue.get())) raise(err::kTypeMismatch);
  // An index out of range is ignored without an error.
  if (pIndex < 0 || pIndex > Count()) return;
  hItem(pIndex)->Data().COPY(pNewValue);
}

Variant cls_PropertyList::value(const Text& pName, const Variant& pDefaultValue) {
  // The default is used only when the name is absent, never for a stored empty value.
  return EXISTS(pName) ? PROPERTY(pName) : pDefaultValue;
}

void cls_PropertyList::value(const Text& pName, const Variant& pDefaultValue, const Variant& pNew) {
  (void)pDefaultValue;
  if (EXISTS(pName)) {
    // A plain assignment takes no object: it would ask the object for a default value,
    // which none of them has.
    if (pNew.isObject()) raise(pNew.isNothing() ? err::kObjectNotSet : err::kNoSuchMember);
    // Plain assignment is used here, unlike the two-argument PROPERTY, which copies the value
    // first.
    hItem(FIND(pName))->value = pNew;
  } else {
    add(pName, pNew);
  }
}

void cls_PropertyList::DATABASE_DatabaseCount(int32_t& rRet) {
  rRet = items_.count();
}

void cls_PropertyList::DATABASE_DatabaseSearch(int32_t& rRet, const Variant& pID) {
  // Both the search key and each name go through IDENT. The first match wins, and rRet is left
  // unchanged when nothing matches.
  const Text key = ident(pID.toText());
  for (int32_t i = 1; i <= items_.count(); ++i) {
    if (ident(hItem(i)->NAME()) == key) {
      rRet = i;
      return;
    }
  }
}

void cls_PropertyList::DATABASE_DatabaseImport(const DataRef& pEntry, const Variant& pID) {
  auto entry = std::dynamic_pointer_cast<cls_Property>(pEntry);
  if (!entry) raise(err::kTypeMismatch);
  if (!pID.isMissing()) {
    const Text name = pID.toText();
    // An empty or missing id keeps the name the entry already has.
    if (!name.empty()) entry->NAME(name);
  }
  items_.append(std::move(entry));
}

void cls_PropertyList::DATABASE_DatabaseItem(DataRef& rRet, int32_t pIndex) {
  rRet = hItem(pIndex);
}

void cls_PropertyList::DATABASE_DatabaseItemObj(ObjectRef& rRet, int32_t pIndex) {
  rRet = hItem(pIndex);
}

void cls_PropertyList::DATABASE_DatabaseRemove(int32_t pIndex) {
  items_.removeAt(pIndex);
}

void cls_PropertyList::DATABASE_DatabaseClear() {
  items_.clear();
}

void cls_PropertyList::DATA_DataStore(tmp_FileIO& pFile) {
  pFile.STOREPROPERTY(u"ListName", Variant(NAME()), 4);
  // hItem fills empty slots, so every index from 1 to Count is stored, as a nameless property
  // where a slot was empty.
  for (int32_t i = 1; i <= items_.count(); ++i) hItem(i)->Data().STORE(pFile);
  pFile.STOREPROPERTY(u"ListEnd", Variant(true), 4);
}

void cls_PropertyList::hReadLines(tmp_FileIO& pFile) {
  Text name;
  Variant read;
  for (;;) {
    pFile.READPROPERTY(name, read, true);
    // The line that reaches the end of the file is not taken, end line or not.
    if (pFile.ENDOFFILE()) return;
    // The markers are matched case-insensitively, so "listname" also sets the list's name.
    const Text key = upper(name);
    if (key == u"LISTNAME") {
      NAME(read.toText());
    } else if (key == u"LISTEND") {
      return;
    } else if (!name.empty()) {
      auto entry = std::make_shared<cls_Property>();
      entry->NAME(name);
      entry->value = read;
      items_.append(std::move(entry));
    }
  }
}

void cls_PropertyList::DATA_DataRead(tmp_FileIO& pFile) {
  // The entries are cleared first, so the lines read here are appended to an empty list.
  items_.clear();
  if (!DIRECTMODE) {
    hReadLines(pFile);
    return;
  }
  VarArray pair = VarArray::vector(0, 1);
  pFile.READ(pair);
  // In DIRECTMODE the pair holds the name and an object array of properties, which replaces the
  // entries before the name is set.
  items_.assign(hSlotsFromArray<cls_Property>(pair.at(1)));
  NAME(pair.at(0).toText());
}

void cls_PropertyList::DATA_DataPACK(Text& pcPackage) {
  // Slot 0 is packed as an object as well: read while empty, it is a nameless property.
  hItem(0);
  VarArray pair = VarArray::vector(0, 1);
  pair.at(0) = Variant(NAME());
  pair.at(1) = Variant(hSlotsToArray(items_));
  pcPackage = STRING().PACK().PACK(pair);
}

void cls_PropertyList::DATA_DataUnpack(Text& prPackage) {
  VarArray pair = VarArray::vector(0, 1);
  // Slot 1 starts out as an object array for UNPACK to fill with the entries.
  pair.at(1) = Variant(VarArray::vector(0, 0, vtObject));
  STRING().PACK().UNPACK(prPackage, pair);
  auto slots = hSlotsFromArray<cls_Property>(pair.at(1));
  const Text name = pair.at(0).toText();
  // The slots and the name are both converted before items_ is assigned.
  items_.assign(std::move(slots));
  NAME(name);
}

void cls_PropertyList::DATA_DataCopy(const ObjectRef& pOther, bool& pcDone) {
  (void)pcDone;  // the package is transferred as well
  auto* source = dynamic_cast<cls_PropertyList*>(pOther.get());
  if (!source) raise(pOther ? err::kTypeMismatch : err::kObjectNotSet);
  // The copies are made before the entries are replaced, so a list copied onto itself, or a
  // copy that fails part-way, loses none of them.
  const int32_t count = source->DATABASE().Count();
  EntrySlots<cls_Property> copies;
  copies.resize(count);
  for (int32_t i = 1; i <= count; ++i) {
    // Each copy is a fresh property filled by COPY from the source's i-th item, which for an empty
    // source slot is the nameless property hItem creates.
    auto entry = std::make_shared<cls_Property>();
    entry->Data().COPY(source->DATABASE().ITEM(Variant(i), true));
    copies.at(i) = std::move(entry);
  }
  items_ = std::move(copies);
  // The name is copied only after the entries have been replaced.
  NAME(source->NAME());
}

void cls_PropertyList::DATA_DataSpawn(DataRef& pcNewInstance) {
  pcNewInstance = std::make_shared<cls_PropertyList>();
}

}  // namespace vix
