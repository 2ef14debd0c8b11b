// The container delegate a storable container owns: the generic container operations (count,
// search, item by id or index, clone, add, import, remove, clear) as events its owner answers.
#pragma once

#include <cstdint>

#include "corelib/tmp_Data.h"
#include "corelib/tmp_Database.h"
#include "platform/runtime/Variant.h"

namespace vix {

// The owner's side: one handler per event, named after the delegate variable and the event.
// Entries are numbered from 1 to the count; a handler is only asked for an index in that
// range (or 0 by the owner's own calls), and one the owner does not override leaves its in-out
// arguments as they came.
class DatabaseEvents {
 public:
  virtual ~DatabaseEvents() = default;

 protected:
  friend class int_Database;
  // 1: the number of entries (0 on entry).
  virtual void DATABASE_DatabaseCount(int32_t& ret) { (void)ret; }
  // 2: the index of the first entry with that id; left 0 when there is none.
  virtual void DATABASE_DatabaseSearch(int32_t& ret, const Variant& id) {
    (void)ret;
    (void)id;
  }
  // 3: append the entry; give it the id unless the id is the missing-argument value.
  virtual void DATABASE_DatabaseImport(const DataRef& NewEntry, const Variant& id) {
    (void)NewEntry;
    (void)id;
  }
  // 4 and 5: the entry at the index, as a storable object and as a plain object.
  virtual void DATABASE_DatabaseItem(DataRef& rRet, int32_t pIndex) {
    (void)rRet;
    (void)pIndex;
  }
  virtual void DATABASE_DatabaseItemObj(ObjectRef& rRet, int32_t pIndex) {
    (void)rRet;
    (void)pIndex;
  }
  // 6: remove the entry at the index.
  virtual void DATABASE_DatabaseRemove(int32_t id) { (void)id; }
  // 7: remove every entry.
  virtual void DATABASE_DatabaseClear() {}
};

// ITEM, ITEMOBJ, CLONE and REMOVE find their entry by the index rule: the first entry with the
// id (unless pForceIndex), else the id's text read as a number and rounded half to even; an
// index outside 1 to the count addresses no entry. EXISTS and SEARCH go by id only, so the
// text "3" exists only when an entry carries it, even in a container of three entries.
class int_Database {
 public:
  explicit int_Database(DatabaseEvents& pOwner) : owner_(pOwner) {}
  int_Database(const int_Database&) = delete;
  int_Database& operator=(const int_Database&) = delete;

  int32_t Count();
  int32_t SEARCH(const Variant& pID);
  bool EXISTS(const Variant& pID);
  // Nothing when the rule finds no entry.
  DataRef ITEM(const Variant& pID, bool pForceIndex = false);
  ObjectRef ITEMOBJ(const Variant& pID, bool pForceIndex = false);
  ObjectRef DEFAULT(const Variant& pID, bool pForceIndex = false) { return ITEMOBJ(pID, pForceIndex); }
  // A new object, spawned from the entry and made a copy of it; the container is unchanged.
  // Nothing when the rule finds no entry, since there is nothing to spawn from.
  DataRef CLONE(const Variant& pID, bool pForceIndex = false);
  bool REMOVE(const Variant& pID, bool pForceIndex = false);
  // add appends a copy of the entry (spawned and copied through its data delegate); IMPORT
  // appends the entry itself, so later changes to it show in the container.
  void add(const DataRef& pEntry, const Variant& pID = Variant::missing());
  void IMPORT(const DataRef& pEntry, const Variant& pID = Variant::missing());
  void CLEAR();

 private:
  int32_t hIndex(const Variant& pID, bool pForceIndex);

  DatabaseEvents& owner_;
};

}  // namespace vix
