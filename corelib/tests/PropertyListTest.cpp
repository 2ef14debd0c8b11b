// The property list in memory: names by IDENT, value and EXISTS as the starter uses them,
// the container events, copies and packages.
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

// The list is held by a shared pointer so that Data().COPY can take it as a source. list is a
// reference to that same object.
class PropertyList : public ::testing::Test {
 protected:
  void SetUp() override { registerFakes(); }
  std::shared_ptr<cls_PropertyList> listRef = std::make_shared<cls_PropertyList>();
  cls_PropertyList& list = *listRef;
};

// Collects the names at positions 1 to Count. Position 0 is left out because ITEM(0) gives a
// separate nameless entry that is not counted.
std::vector<Text> namesOf(cls_PropertyList& pList) {
  std::vector<Text> names;
  for (int32_t i = 1; i <= pList.Count(); ++i) names.push_back(pList.ITEM(i)->NAME());
  return names;
}

}  // namespace

// Names compare without regard to case, blanks or an embedded null character: "Fi\0le" of length 5
// matches "FILE". FIND returns the 1-based position, or 0 when there is no match.
TEST_F(PropertyList, NamesCompareWithoutCaseAndBlanks) {
  list.value(u"FILE", Variant(), Variant(u"C:\\x.txt"));
  EXPECT_EQ(list.value(u"file"), Variant(u"C:\\x.txt"));
  EXPECT_TRUE(list.EXISTS(u"f i l e"));
  EXPECT_TRUE(list.EXISTS(Text(u"Fi\0le", 5)));
  EXPECT_FALSE(list.EXISTS(u"files"));
  EXPECT_EQ(list.FIND(u" File "), 1);
  EXPECT_EQ(list.FIND(u"other"), 0);

  // Setting it again under another spelling changes the one entry.
  list.value(u"fi le", Variant(), Variant(int32_t(2)));
  EXPECT_EQ(list.Count(), 1);
  EXPECT_EQ(list.value(u"FILE"), Variant(int32_t(2)));
  EXPECT_EQ(list.ITEM(1)->NAME(), u"FILE");
}

// A missing name gives the default when one is passed, Missing when none is passed, and Empty from
// PROPERTY.
TEST_F(PropertyList, ValueOfAMissingName) {
  EXPECT_EQ(list.value(u"none", Variant(int32_t(5))), Variant(int32_t(5)));
  EXPECT_TRUE(list.value(u"none").isMissing());
  EXPECT_TRUE(list.PROPERTY(u"none").isEmpty());
}

// REMOVE("A") removes "a" without regard to case, and the last entry, "c", moves into position 1,
// so the order becomes c, b. Later, in c, b, d, REMOVE("2") removes b at position 2 and d moves
// in.
TEST_F(PropertyList, CountRemoveAndItem) {
  EXPECT_EQ(list.Count(), 0);
  EXPECT_TRUE(list.add(u"a", Variant(int32_t(1))).isEmpty());
  list.add(u"b", Variant(int32_t(2)));
  list.add(u"c", Variant(int32_t(3)));
  EXPECT_EQ(list.Count(), 3);
  EXPECT_TRUE(list.REMOVE(u"A"));
  EXPECT_THAT(namesOf(list), ::testing::ElementsAre(u"c", u"b"));
  EXPECT_FALSE(list.REMOVE(u"a"));

  // A name nobody has that reads as a number removes by position.
  list.add(u"d", Variant());
  EXPECT_TRUE(list.REMOVE(u"2"));
  EXPECT_THAT(namesOf(list), ::testing::ElementsAre(u"c", u"d"));

  // ITEM(0) is a nameless entry made on first use and then kept, and it does not count. Positions
  // 3 and -1 give null.
  const PropertyRef zero = list.ITEM(0);
  ASSERT_TRUE(zero);
  EXPECT_TRUE(zero->NAME().empty());
  EXPECT_EQ(list.ITEM(0), zero);  // made once, then kept
  EXPECT_EQ(list.Count(), 2);
  EXPECT_FALSE(list.ITEM(3));
  EXPECT_FALSE(list.ITEM(-1));
}

// IMPORT allows a second entry whose id equals an existing name, and value then finds the first
// one.
TEST_F(PropertyList, DuplicateNamesFindTheFirst) {
  auto second = std::make_shared<cls_Property>();
  second->value = Variant(u"second");
  list.add(u"Key", Variant(u"first"));
  list.DATABASE().IMPORT(second, Variant(u"KEY"));
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(list.value(u"key"), Variant(u"first"));
  // An empty id leaves the entry's name as it is.
  auto third = std::make_shared<cls_Property>();
  third->NAME(u"kept");
  list.DATABASE().IMPORT(third, Variant(u""));
  EXPECT_EQ(list.ITEM(3)->NAME(), u"kept");
  // Importing a property list into a property list fails with kTypeMismatch.
  EXPECT_EQ(errorOf([&] { list.DATABASE().IMPORT(std::make_shared<cls_PropertyList>()); }),
            err::kTypeMismatch);
}

// PROPERTY returns a deep copy, so setting element 0 of the returned array to 99 leaves the stored
// 1 unchanged.
TEST_F(PropertyList, PropertyGetReturnsADeepCopy) {
  list.PROPERTY(u"arr", Variant(VarArray::of({Variant(int32_t(1)), Variant(u"x")})));
  Variant got = list.PROPERTY(u"arr");
  got.array().at(0) = Variant(int32_t(99));
  EXPECT_EQ(list.PROPERTY(u"arr").array().at(0), Variant(int32_t(1)));
  EXPECT_EQ(list.value(u"arr").array().at(1), Variant(u"x"));
}

// A DbcFake stored through PROPERTY comes back as a different object with the same content.
TEST_F(PropertyList, ObjectsAsValues) {
  auto dbc = std::make_shared<DbcFake>();
  dbc->server = u"VixStarter.cls_DbcFake";
  dbc->content = u"inside";
  list.PROPERTY(u"outside", Variant(ObjectRef(dbc)));
  const Variant back = list.PROPERTY(u"outside");
  ASSERT_TRUE(back.isObject());
  EXPECT_NE(back.object(), ObjectRef(dbc));
  EXPECT_EQ(std::dynamic_pointer_cast<DbcFake>(back.object())->content, u"inside");

  // The library's own objects cannot be deep copied: PROPERTY set fails and adds nothing,
  // a stored one reads back empty.
  auto inner = std::make_shared<cls_PropertyList>();
  EXPECT_EQ(errorOf([&] { list.PROPERTY(u"inner", Variant(ObjectRef(inner))); }), err::kNoSuchMember);
  EXPECT_EQ(errorOf([&] { list.value(u"inner", Variant(), Variant(ObjectRef(inner))); }), err::kNoSuchMember);
  EXPECT_FALSE(list.EXISTS(u"inner"));
  // Assigning the list directly to the entry bypasses the copy check, and reading it back then
  // gives Empty.
  list.ITEM(1)->value = Variant(ObjectRef(inner));
  EXPECT_TRUE(list.PROPERTY(u"outside").isEmpty());

  // value set on an existing name is a plain assignment, which takes no object.
  EXPECT_EQ(errorOf([&] { list.value(u"outside", Variant(), Variant(ObjectRef(dbc))); }), err::kNoSuchMember);
  EXPECT_EQ(errorOf([&] { list.value(u"outside", Variant(), Variant::nothing()); }), err::kObjectNotSet);
  list.PROPERTY(u"outside", Variant::nothing());
  EXPECT_TRUE(list.PROPERTY(u"outside").isNothing());
}

// ITEM(i, property) replaces position i with a copy of the given property's name and value.
// Outside the range, nothing is stored, but a wrong class is still rejected: a list at position 9
// raises kTypeMismatch.
TEST_F(PropertyList, ItemSetCopiesAProperty) {
  list.add(u"a", Variant(int32_t(1)));
  auto given = std::make_shared<cls_Property>();
  given->NAME(u"b");
  given->value = Variant(u"two");
  list.ITEM(1, given);
  EXPECT_EQ(list.ITEM(1)->NAME(), u"b");
  EXPECT_EQ(list.value(u"b"), Variant(u"two"));
  EXPECT_NE(list.ITEM(1), given);
  list.ITEM(2, given);  // outside: nothing happens
  EXPECT_EQ(list.Count(), 1);
  EXPECT_EQ(errorOf([&] { list.ITEM(1, std::make_shared<cls_PropertyList>()); }), err::kTypeMismatch);
  EXPECT_EQ(errorOf([&] { list.ITEM(9, std::make_shared<cls_PropertyList>()); }), err::kTypeMismatch);
  // Nothing passes as a property: outside the range nothing happens, inside the copy fails.
  EXPECT_EQ(errorOf([&] { list.ITEM(9, nullptr); }), 0);
  // The failed copy leaves the entry's name "b" untouched.
  EXPECT_EQ(errorOf([&] { list.ITEM(1, nullptr); }), err::kObjectNotSet);
  EXPECT_EQ(list.ITEM(1)->NAME(), u"b");
}

// Round trip of a package: the target's own entry "old" is replaced, and the entry order and value
// types are kept, including int16, Boolean, Empty and a CRLF inside text.
TEST_F(PropertyList, PackageAndCopy) {
  list.NAME(u"Options");
  list.add(u"Text", Variant(u"a\r\nb"));
  list.add(u"Number", Variant(int16_t(7)));
  list.add(u"Flag", Variant(true));
  list.add(u"Empty", Variant());

  cls_PropertyList back;
  back.add(u"old", Variant());
  back.Data().PACKAGE(list.Data().PACKAGE());
  EXPECT_EQ(back.NAME(), u"Options");
  EXPECT_THAT(namesOf(back), ::testing::ElementsAre(u"Text", u"Number", u"Flag", u"Empty"));
  EXPECT_EQ(back.value(u"text"), Variant(u"a\r\nb"));
  EXPECT_EQ(back.value(u"number"), Variant(int16_t(7)));
  EXPECT_EQ(back.value(u"flag"), Variant(true));
  EXPECT_TRUE(back.value(u"empty").isEmpty());

  auto copy = std::make_shared<cls_PropertyList>();
  copy->Data().COPY(listRef);
  EXPECT_EQ(copy->NAME(), u"Options");
  EXPECT_THAT(namesOf(*copy), ::testing::ElementsAre(u"Text", u"Number", u"Flag", u"Empty"));
  // COPY builds new entry objects rather than sharing the source's.
  EXPECT_NE(copy->ITEM(1), list.ITEM(1));

  // SPAWN gives an empty list whose ACTIVEX names the property list class.
  const DataRef spawned = list.Data().SPAWN();
  EXPECT_EQ(spawned->Data().ACTIVEX(), u"VixStarter.cls_PropertyList");
  EXPECT_EQ(std::dynamic_pointer_cast<cls_PropertyList>(spawned)->Count(), 0);
}

// A list copied onto itself, or one whose entry cannot be copied, keeps its entries: the
// copies are made before the entries are replaced.
TEST_F(PropertyList, CopyLosesNoEntries) {
  list.NAME(u"Self");
  list.add(u"a", Variant(int32_t(1)));
  list.add(u"b", Variant(u"two"));
  // Copying a list onto itself keeps its name and both entries.
  list.Data().COPY(listRef);
  EXPECT_EQ(list.NAME(), u"Self");
  EXPECT_THAT(namesOf(list), ::testing::ElementsAre(u"a", u"b"));
  EXPECT_EQ(list.value(u"b"), Variant(u"two"));
  list.Data().COPYCONTENT(listRef);
  EXPECT_THAT(namesOf(list), ::testing::ElementsAre(u"a", u"b"));

  auto source = std::make_shared<cls_PropertyList>();
  source->add(u"fine", Variant(int32_t(1)));
  source->add(u"held", Variant());
  // The source's second entry holds a value that cannot be deep copied, so COPY fails with
  // kNoSuchMember and the list keeps its name and entries.
  source->ITEM(2)->value = Variant(ObjectRef(std::make_shared<cls_PropertyList>()));  // no deep copy
  EXPECT_EQ(errorOf([&] { list.Data().COPY(source); }), err::kNoSuchMember);
  EXPECT_THAT(namesOf(list), ::testing::ElementsAre(u"a", u"b"));
  EXPECT_EQ(list.NAME(), u"Self");
}

// Round trip of a single property's name and value through its package. COPY copies the name and
// an equal array value.
TEST_F(PropertyList, PropertyPackageAndCopy) {
  cls_Property source;
  source.NAME(u"Size");
  source.value = Variant(1.5);
  cls_Property back;
  back.Data().PACKAGE(source.Data().PACKAGE());
  EXPECT_EQ(back.NAME(), u"Size");
  EXPECT_EQ(back.value, Variant(1.5));
  auto copy = std::make_shared<cls_Property>();
  auto sourceRef = std::make_shared<cls_Property>();
  sourceRef->NAME(u"Arr");
  sourceRef->value = Variant(VarArray::of({Variant(int32_t(1))}));
  copy->Data().COPY(sourceRef);
  EXPECT_EQ(copy->NAME(), u"Arr");
  EXPECT_EQ(copy->value, sourceRef->value);
  EXPECT_EQ(source.Data().ACTIVEX(), u"VixStarter.cls_Property");
}

// pack builds the two-slot pair of name and entries that a list package holds. Each broken package
// fails with its error and leaves the entry "kept" and the empty name.
TEST_F(PropertyList, BrokenPackagesChangeNothing) {
  list.add(u"kept", Variant(int32_t(1)));
  auto pack = [](Variant pItems) {
    VarArray pair = VarArray::of({Variant(u"name"), std::move(pItems)});
    return STRING().PACK().PACK(pair);
  };
  VarArray fromOne = VarArray::vector(1, 1);
  fromOne.at(1) = Variant(ObjectRef(std::make_shared<cls_Property>()));
  VarArray holdsList = VarArray::vector(0, 1);
  holdsList.at(1) = Variant(ObjectRef(std::make_shared<cls_PropertyList>()));
  cls_Database other;
  const struct {
    const char* what;
    Text package;
    int error;
  } cases[] = {
      {"entries that do not start at slot 0", pack(Variant(fromOne)), err::kSubscript},
      {"an entry of another class", pack(Variant(holdsList)), err::kTypeMismatch},
      {"no entry array", pack(Variant(u"text")), err::kTypeMismatch},
      {"a database's package", other.Data().PACKAGE(), err::kTypeMismatch},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Text package = c.package;
    EXPECT_EQ(errorOf([&] { list.Data().PACKAGE(package); }), c.error);
    EXPECT_THAT(namesOf(list), ::testing::ElementsAre(u"kept"));
    EXPECT_TRUE(list.NAME().empty());
  }
}
