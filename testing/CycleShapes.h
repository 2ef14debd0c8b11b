// Containers that hold themselves, directly or through other objects, and chains of databases
// nested without a cycle; shared by the tests of packing, copying and storing them.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "corelib/cls_Database.h"
#include "corelib/cls_Property.h"
#include "corelib/cls_PropertyList.h"
#include "platform/runtime/Locale.h"

namespace vix::testing {

using DatabaseRef = std::shared_ptr<cls_Database>;
using ListRef = std::shared_ptr<cls_PropertyList>;

inline PropertyRef heldProperty(const Text& pName, const Variant& pValue) {
  auto entry = std::make_shared<cls_Property>();
  entry->NAME(pName);
  entry->value = pValue;
  return entry;
}

// One arrangement of containers that holds itself. Its objects keep each other alive by their
// references, so the arrangement empties them when it goes away.
class Cycle {
 public:
  Cycle() = default;
  Cycle(const Cycle&) = delete;
  Cycle& operator=(const Cycle&) = delete;
  ~Cycle() {
    for (const auto& db : databases) db->DATABASE().CLEAR();
    if (list) list->DATABASE().CLEAR();
  }

  // The link that was added last closes the cycle; removing it leaves a plain nesting.
  void close(tmp_Database& pHolder, const DataRef& pEntry) {
    pHolder.DATABASE().IMPORT(pEntry);
    closer_ = &pHolder;
  }
  void breakCycle() { closer_->DATABASE().REMOVE(Variant(closer_->DATABASE().Count()), true); }

  // What a failed operation must leave as it was: the names, ids and the entries themselves.
  std::string state() {
    std::string out;
    for (size_t i = 0; i < databases.size(); ++i) {
      cls_Database& db = *databases[i];
      out += "db" + std::to_string(i) + " " + toUtf8(db.NAME) + " " + toUtf8(db.AUTHOR) + " id " +
             toUtf8(db.Data().id().toText()) + ":";
      for (int32_t k = 1; k <= db.DATABASE().Count(); ++k)
        out += " " + nameOf(db.DATABASE().ITEM(Variant(k), true).get());
      out += "\n";
    }
    if (list) {
      out += "list " + toUtf8(list->NAME()) + ":";
      for (int32_t k = 1; k <= list->Count(); ++k) {
        const Variant& value = list->ITEM(k)->value;
        out += " " + toUtf8(list->ITEM(k)->NAME()) + "=" +
               (value.isObject() ? nameOf(value.object().get()) : toUtf8(value.toText()));
      }
      out += "\n";
    }
    return out;
  }

  std::vector<DatabaseRef> databases;
  ListRef list;
  DataRef root;  // where the operations start

 private:
  // The known objects by name, told apart by their full objects' addresses.
  std::string nameOf(const Object* pObject) const {
    const void* self = pObject ? dynamic_cast<const void*>(pObject) : nullptr;
    for (size_t i = 0; i < databases.size(); ++i) {
      if (dynamic_cast<const void*>(databases[i].get()) == self) return "db" + std::to_string(i);
    }
    if (list && dynamic_cast<const void*>(list.get()) == self) return "list";
    return self ? "other" : "nothing";
  }

  tmp_Database* closer_ = nullptr;
};

inline DatabaseRef namedDatabase(const Text& pName) {
  auto db = std::make_shared<cls_Database>();
  db->NAME = pName;
  db->AUTHOR = u"author of " + pName;
  db->Data().id(Variant(pName + u"-id"));
  db->DATABASE().IMPORT(heldProperty(u"plain", Variant(int32_t(1))));
  return db;
}

struct CycleShape {
  const char* what;
  std::function<void(Cycle&)> build;
  // The list's entries are properties, and a property's value is deep copied by the older
  // protocol alone, so copying a list that holds a database fails before it nests at all.
  int copyError;
};

inline std::vector<CycleShape> cycleShapes() {
  return {
      {"a database that holds itself",
       [](Cycle& c) {
         const auto db = namedDatabase(u"self");
         c.databases = {db};
         c.root = db;
         c.close(*db, db);
       },
       28},
      {"two databases that hold each other",
       [](Cycle& c) {
         const auto a = namedDatabase(u"a");
         const auto b = namedDatabase(u"b");
         c.databases = {a, b};
         c.root = a;
         a->DATABASE().IMPORT(b);
         c.close(*b, a);
       },
       28},
      {"a database holding a list whose property holds the database",
       [](Cycle& c) {
         const auto db = namedDatabase(u"db");
         c.list = std::make_shared<cls_PropertyList>();
         c.list->NAME(u"list");
         c.databases = {db};
         c.root = db;
         c.list->DATABASE().IMPORT(heldProperty(u"held", Variant(ObjectRef(db))));
         c.close(*db, c.list);
       },
       438},
      {"a list whose property holds a database holding the list",
       [](Cycle& c) {
         const auto db = namedDatabase(u"db");
         c.list = std::make_shared<cls_PropertyList>();
         c.list->NAME(u"list");
         c.list->add(u"plain", Variant(u"text"));
         c.databases = {db};
         c.root = c.list;
         db->DATABASE().IMPORT(c.list);
         c.close(*c.list, heldProperty(u"held", Variant(ObjectRef(db))));
       },
       438},
  };
}

// pDepth databases, each the only entry of the one before; the innermost holds a property.
inline DatabaseRef databaseChain(int pDepth) {
  DatabaseRef inner;
  for (int level = pDepth; level >= 1; --level) {
    auto db = std::make_shared<cls_Database>();
    db->NAME = u"level " + formatInteger(level);
    db->DATABASE().IMPORT(inner ? DataRef(inner) : DataRef(heldProperty(u"leaf", Variant(u"end"))));
    inner = std::move(db);
  }
  return inner;
}

// How many databases are nested in the chain, and whether its innermost entry is the leaf.
inline int chainDepth(const DataRef& pTop) {
  int depth = 0;
  DataRef at = pTop;
  while (auto db = std::dynamic_pointer_cast<cls_Database>(at)) {
    if (db->NAME != u"level " + formatInteger(depth + 1) || db->DATABASE().Count() != 1) return -1;
    ++depth;
    at = db->DATABASE().ITEM(Variant(int32_t(1)), true);
  }
  const auto leaf = std::dynamic_pointer_cast<cls_Property>(at);
  return leaf && leaf->value == Variant(u"end") ? depth : -1;
}

}  // namespace vix::testing
