// The container delegate's index rule, the object database's search, import, removal and
// copies, and its package; entries of two storable classes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "corelib/cls_Database.h"
#include "corelib/cls_Property.h"
#include "corelib/cls_PropertyList.h"
#include "corelib/cls_String.h"
#include "corelib/cls_StringPack.h"
#include "testing/StorableFakes.h"

using namespace vix;
using namespace vix::testing;

namespace {

// Builds a new property whose name and value are given. The tests compare entries by id, and an
// imported property's id matches its name.
PropertyRef property(const Text& pName, const Variant& pValue) {
  auto entry = std::make_shared<cls_Property>();
  entry->NAME(pName);
  entry->value = pValue;
  return entry;
}

// Gives an entry's id as text so that a failing check prints a readable value. A null entry prints
// "<nothing>" instead of being dereferenced.
Text nameOf(const DataRef& pEntry) {
  return pEntry ? pEntry->Data().id().toText() : Text(u"<nothing>");
}

// Each test gets a new database holding three properties at positions 1 to 3, with ids "3", "
// Alpha " and "c". The fake classes are registered before anything is built.
class Container : public ::testing::Test {
 protected:
  void SetUp() override {
    registerFakes();
    db = std::make_shared<cls_Database>();
    // Entry ids that are no positions: "3" is the first entry's id.
    db->DATABASE().IMPORT(property(u"3", Variant(int32_t(1))));
    // The blanks and capital letter around this id let lookups show that they ignore case and
    // leading or trailing blanks: "alpha" and "  ALPHA" both reach it.
    db->DATABASE().IMPORT(property(u" Alpha ", Variant(int32_t(2))));
    db->DATABASE().IMPORT(property(u"c", Variant(int32_t(3))));
  }
  std::shared_ptr<cls_Database> db;
};

}  // namespace

// Each case gives an id, the force flag, and the id of the entry expected, or null when none must
// be found. For example, "3" unforced matches the id "3" at position 1, while forced it takes
// position 3, which holds "c". Both "2.5" and "1.5" land on position 2.
TEST_F(Container, IndexRule) {
  int_Database& d = db->DATABASE();
  struct Case {
    Variant id;
    bool force;
    const char16_t* found;
  };
  const Case cases[] = {
      {Variant(u"3"), false, u"3"},  // the id wins over the position
      {Variant(u"3"), true, u"c"},   // forced: the position
      {Variant(u"alpha"), false, u" Alpha "},
      {Variant(u"2"), false, u" Alpha "},  // no such id: the position
      {Variant(int32_t(2)), false, u" Alpha "},
      {Variant(u"2.5"), false, u" Alpha "},  // halves to the even neighbour
      {Variant(u"1.5"), false, u" Alpha "},
      {Variant(u"2abc"), false, u" Alpha "},  // the leading number
      {Variant(u"0"), false, nullptr},
      {Variant(u"4"), false, nullptr},
      {Variant(u"-1"), false, nullptr},
      {Variant(u"abc"), false, nullptr},
      {Variant(u"1e300"), false, nullptr},
      {Variant(u"2e1345"), false, nullptr},  // beyond any number
      {Variant(), false, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(debugString(c.id) + (c.force ? " forced" : ""));
    // ITEM, ITEMOBJ and DEFAULT must return the same object for each id, so all three follow one
    // index rule.
    const DataRef item = d.ITEM(c.id, c.force);
    if (c.found) {
      EXPECT_EQ(nameOf(item), c.found);
      EXPECT_EQ(d.ITEMOBJ(c.id, c.force), ObjectRef(item));
      EXPECT_EQ(d.DEFAULT(c.id, c.force), ObjectRef(item));
    } else {
      EXPECT_FALSE(item);
      EXPECT_FALSE(d.ITEMOBJ(c.id, c.force));
      EXPECT_FALSE(d.CLONE(c.id, c.force));
      EXPECT_FALSE(d.REMOVE(c.id, c.force));
    }
  }
  // None of the failed REMOVE calls took an entry away.
  EXPECT_EQ(d.Count(), 3);
}

// EXISTS matches ids only. "2" is a position but no id, and the number 3 does not equal the text
// id "3". SEARCH gives the 1-based position of the match, ignoring case and blanks.
TEST_F(Container, ExistsGoesByIdOnly) {
  int_Database& d = db->DATABASE();
  EXPECT_TRUE(d.EXISTS(Variant(u"3")));
  EXPECT_FALSE(d.EXISTS(Variant(u"2")));
  EXPECT_FALSE(d.EXISTS(Variant(int32_t(3))));
  EXPECT_EQ(d.SEARCH(Variant(u"  ALPHA")), 2);
  EXPECT_EQ(d.SEARCH(Variant(u"C")), 3);
}

TEST_F(Container, NumericIdsCompareAsValues) {
  int_Database& d = db->DATABASE();
  d.IMPORT(property(u"x", Variant()), Variant(int32_t(7)));
  EXPECT_EQ(d.SEARCH(Variant(int32_t(7))), 4);
  EXPECT_EQ(d.SEARCH(Variant(7.0)), 4);
  EXPECT_EQ(d.SEARCH(Variant(u"7")), 0);  // a text is never equal to a number
  d.IMPORT(property(u"y", Variant()), Variant(u"7"));
  EXPECT_EQ(d.SEARCH(Variant(u" 7 ")), 5);
}

// add stores a copy renamed by the new id, while IMPORT stores the given object itself. After the
// original's value changes, the copy at position 4 still holds "before" and the name "copy".
// Position 5 holds the original, which keeps its name "orig" because no id was given.
TEST_F(Container, AddCopiesImportShares) {
  int_Database& d = db->DATABASE();
  auto original = property(u"orig", Variant(u"before"));
  d.add(original, Variant(u"copy"));
  d.IMPORT(original);
  original->value = Variant(u"after");
  auto copied = std::dynamic_pointer_cast<cls_Property>(d.ITEM(Variant(4), true));
  ASSERT_TRUE(copied);
  EXPECT_NE(copied, original);
  EXPECT_EQ(copied->NAME(), u"copy");
  EXPECT_EQ(copied->value, Variant(u"before"));
  EXPECT_EQ(original->NAME(), u"orig");
  EXPECT_EQ(d.ITEMOBJ(Variant(5), true), ObjectRef(original));

  // An empty id given is still given: the database sets it.
  d.IMPORT(property(u"named", Variant()), Variant());
  EXPECT_TRUE(d.ITEM(Variant(6), true)->Data().id().isEmpty());
  // Importing a null entry fails with kObjectNotSet.
  EXPECT_EQ(errorOf([&] { d.IMPORT(nullptr); }), err::kObjectNotSet);
}

// Removing position 1 of three moves the last entry, "c", into the gap, so order is not kept: "
// Alpha " stays at 2. After CLEAR, even a forced position 1 gives null.
TEST_F(Container, RemoveMovesTheLastEntryIntoTheHole) {
  int_Database& d = db->DATABASE();
  EXPECT_TRUE(d.REMOVE(Variant(1), true));
  EXPECT_EQ(d.Count(), 2);
  EXPECT_EQ(nameOf(d.ITEM(Variant(1), true)), u"c");
  EXPECT_EQ(nameOf(d.ITEM(Variant(2), true)), u" Alpha ");
  d.CLEAR();
  EXPECT_EQ(d.Count(), 0);
  EXPECT_FALSE(d.ITEM(Variant(1), true));
}

// CLONE returns a new object with the same id and value, not the stored one, and leaves the count
// at 3.
TEST_F(Container, CloneLeavesTheContainerAlone) {
  int_Database& d = db->DATABASE();
  const DataRef clone = d.CLONE(Variant(u"c"));
  ASSERT_TRUE(clone);
  EXPECT_NE(clone, d.ITEM(Variant(u"c")));
  EXPECT_EQ(nameOf(clone), u"c");
  EXPECT_EQ(std::dynamic_pointer_cast<cls_Property>(clone)->value, Variant(int32_t(3)));
  EXPECT_EQ(d.Count(), 3);
}

// add has to spawn a new instance to copy into. A Recorder with neither a spawn handler nor
// ACTIVEX cannot provide one, so the ACTIVEX error reaches the caller. The unchanged count shows
// that nothing half-added remains.
TEST_F(Container, FailingSpawnReachesTheCaller) {
  auto orphan = std::make_shared<Recorder>();  // answers no spawn and has no class identifier
  try {
    db->DATABASE().add(orphan);
    FAIL() << "add spawned from an entry without a class identifier";
  } catch (const VixError& e) {
    EXPECT_EQ(e.source(), "DBC.ACTIVEX");
  }
  EXPECT_EQ(db->DATABASE().Count(), 3);
}

// Packs a database with a name, an author, a two-line description, the numeric id 12 and four
// entries of two classes, then unpacks the package into a fresh database. The line break, the id's
// number type and each entry's class must survive. Entries are found again by id without regard to
// case.
TEST_F(Container, DatabasePackageRoundTripsTwoClasses) {
  auto list = std::make_shared<cls_PropertyList>();
  list->NAME(u"inner");
  list->add(u"Key", Variant(u"Wert"));
  db->DATABASE().IMPORT(list, Variant(u"list"));
  db->NAME = u"Name";
  db->AUTHOR = u"Autor";
  db->DESCRIPTION = u"Zeile 1\r\nZeile 2";
  db->Data().id(Variant(int32_t(12)));

  cls_Database back;
  back.Data().PACKAGE(db->Data().PACKAGE());
  EXPECT_EQ(back.NAME, u"Name");
  EXPECT_EQ(back.AUTHOR, u"Autor");
  EXPECT_EQ(back.DESCRIPTION, u"Zeile 1\r\nZeile 2");
  EXPECT_EQ(back.Data().id(), Variant(int32_t(12)));
  ASSERT_EQ(back.DATABASE().Count(), 4);
  EXPECT_EQ(std::dynamic_pointer_cast<cls_Property>(back.DATABASE().ITEM(Variant(u"alpha")))->value,
            Variant(int32_t(2)));
  auto listBack = std::dynamic_pointer_cast<cls_PropertyList>(back.DATABASE().ITEM(Variant(u"LIST")));
  ASSERT_TRUE(listBack);
  // The list is rebuilt as a new object, and its own key lookup still ignores case.
  EXPECT_NE(listBack, list);
  EXPECT_EQ(listBack->value(u"key"), Variant(u"Wert"));
}

// COPY replaces the target's own entry "old" with new copies of the source's three entries, at the
// same positions and with the same ids, and copies the name as well.
TEST_F(Container, DatabaseCopyRebuildsEveryEntry) {
  db->NAME = u"source";
  auto targetRef = std::make_shared<cls_Database>();
  targetRef->DATABASE().IMPORT(property(u"old", Variant()));
  targetRef->Data().COPY(db);
  EXPECT_EQ(targetRef->NAME, u"source");
  ASSERT_EQ(targetRef->DATABASE().Count(), 3);
  for (int32_t i = 1; i <= 3; ++i) {
    EXPECT_NE(targetRef->DATABASE().ITEM(Variant(i), true), db->DATABASE().ITEM(Variant(i), true));
    EXPECT_EQ(nameOf(targetRef->DATABASE().ITEM(Variant(i), true)),
              nameOf(db->DATABASE().ITEM(Variant(i), true)));
  }
  // Copying from a property into a database fails with kTypeMismatch.
  EXPECT_EQ(errorOf([&] { targetRef->Data().COPY(std::make_shared<cls_Property>()); }), err::kTypeMismatch);
  EXPECT_EQ(targetRef->Data().SPAWN()->Data().ACTIVEX(), u"VixStarter.cls_Database");
}

// pack builds a database record from an id, name, author, description and the entry array in slot
// 4, then packs it with the string packer. Each broken package must leave the three entries and
// the empty name untouched, so nothing is applied in part.
TEST_F(Container, BrokenDatabasePackagesChangeNothing) {
  auto pack = [](VarArray slots, Variant id = Variant(u"id")) {
    VarArray record = VarArray::of({std::move(id), Variant(u"n"), Variant(u"a"), Variant(u"d"), Variant()});
    record.at(4) = Variant(std::move(slots));
    return STRING().PACK().PACK(record);
  };
  // good is a valid entry array starting at slot 0, so the last case can fail on its id alone.
  VarArray good = VarArray::vector(0, 0, vtObject);
  good.at(0) = Variant::nothing();
  VarArray fromOne = VarArray::vector(1, 1);
  fromOne.at(1) = Variant(ObjectRef(std::make_shared<cls_Property>()));
  VarArray holdsText = VarArray::vector(0, 1);
  holdsText.at(1) = Variant(u"not an entry");
  VarArray holdsForeign = VarArray::vector(0, 1);
  holdsForeign.at(1) = Variant(ObjectRef(std::make_shared<DbcFake>()));
  const struct {
    Text package;
    int error;
  } cases[] = {{pack(fromOne), err::kSubscript},
               {pack(holdsText), err::kTypeMismatch},
               {pack(holdsForeign), err::kTypeMismatch},
               // An id that cannot be kept as a deep copy (no older protocol).
               {pack(good, Variant(ObjectRef(std::make_shared<cls_Property>()))), err::kNoSuchMember}};
  for (const auto& c : cases) {
    Text package = c.package;
    EXPECT_EQ(errorOf([&] { db->Data().PACKAGE(package); }), c.error);
    EXPECT_EQ(db->DATABASE().Count(), 3);
    EXPECT_TRUE(db->NAME.empty());
  }
}
