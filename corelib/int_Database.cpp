/*
 * Passes each container request to the owner's handlers and applies the index rule between them:
 * hIndex turns an id into a position, and ITEM, ITEMOBJ and REMOVE pass that position on only when
 * it is not 0. Count and SEARCH start their results at 0, so an owner that leaves those events
 * unanswered acts as an empty container in which nothing is found.
 */
#include "corelib/int_Database.h"

#include "corelib/int_Data.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/Locale.h"

namespace vix {

int32_t int_Database::Count() {
  int32_t ret = 0;
  owner_.DATABASE_DatabaseCount(ret);
  return ret;
}

int32_t int_Database::SEARCH(const Variant& pID) {
  int32_t ret = 0;
  owner_.DATABASE_DatabaseSearch(ret, pID);
  return ret;
}

bool int_Database::EXISTS(const Variant& pID) {
  return SEARCH(pID) != 0;
}

// Example with three entries and no entry carrying the id: the text "2.5" rounds to 2 and
// addresses entry 2, while "3.5" rounds to 4 and addresses none. A SEARCH result above the count
// also gives 0.
int32_t int_Database::hIndex(const Variant& pID, bool pForceIndex) {
  int32_t index = pForceIndex ? 0 : SEARCH(pID);
  if (index == 0) {
    // Compared as a number, so an id far beyond the whole-number range addresses no entry
    // instead of overflowing; so does one beyond the range of a number at all.
    double position = 0;
    try {
      position = roundHalfEven(val(pID.toText()));
    } catch (const VixError& e) {
      // Only overflow is swallowed and leaves position 0; any other error reaches the caller.
      if (e.number() != err::kOverflow) throw;
    }
    const int32_t count = Count();
    return position >= 0 && position <= count ? static_cast<int32_t>(position) : 0;
  }
  return index >= 0 && index <= Count() ? index : 0;
}

DataRef int_Database::ITEM(const Variant& pID, bool pForceIndex) {
  DataRef ret;
  const int32_t index = hIndex(pID, pForceIndex);
  if (index != 0) owner_.DATABASE_DatabaseItem(ret, index);
  return ret;
}

ObjectRef int_Database::ITEMOBJ(const Variant& pID, bool pForceIndex) {
  ObjectRef ret;
  const int32_t index = hIndex(pID, pForceIndex);
  if (index != 0) owner_.DATABASE_DatabaseItemObj(ret, index);
  return ret;
}

DataRef int_Database::CLONE(const Variant& pID, bool pForceIndex) {
  const DataRef entry = ITEM(pID, pForceIndex);
  if (!entry) return nullptr;
  // SPAWN raises when it gets no instance, so instance is set from here on.
  DataRef instance = entry->Data().SPAWN();
  instance->Data().COPY(entry);
  return instance;
}

bool int_Database::REMOVE(const Variant& pID, bool pForceIndex) {
  const int32_t index = hIndex(pID, pForceIndex);
  if (index == 0) return false;
  owner_.DATABASE_DatabaseRemove(index);
  return true;
}

void int_Database::add(const DataRef& pEntry, const Variant& pID) {
  if (!pEntry) raise(err::kObjectNotSet);
  DataRef instance = pEntry->Data().SPAWN();
  instance->Data().COPY(pEntry);
  owner_.DATABASE_DatabaseImport(instance, pID);
}

void int_Database::IMPORT(const DataRef& pEntry, const Variant& pID) {
  if (!pEntry) raise(err::kObjectNotSet);
  owner_.DATABASE_DatabaseImport(pEntry, pID);
}

void int_Database::CLEAR() {
  owner_.DATABASE_DatabaseClear();
}

}  // namespace vix
