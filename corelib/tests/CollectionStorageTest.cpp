// The lists as storable objects: list file values through any file object, the package,
// copy, spawn and creation by class identifier.
#include <gtest/gtest.h>

#include "corelib/ClassFactory.h"
#include "corelib/Random.h"
#include "corelib/cls_Collection.h"
#include "corelib/cls_CollectionInt.h"
#include "corelib/cls_String.h"
#include "corelib/cls_StringPack.h"
#include "platform/runtime/Locale.h"
#include "testing/ListFixtures.h"
#include "testing/StorableFakes.h"

using namespace vix;
using vix::testing::errorOf;
using vix::testing::fill;
using vix::testing::itemsOf;
using vix::testing::MemoryFile;

namespace {

using Texts = std::vector<Text>;
using Longs = std::vector<int32_t>;

// The lists are shared so they can be handed to COPY and wrapped in ObjectRef.
std::shared_ptr<cls_Collection> texts(int32_t rule, const Texts& items) {
  auto c = std::make_shared<cls_Collection>();
  fill(*c, rule, items);
  return c;
}

std::shared_ptr<cls_CollectionInt> longs(int32_t rule, const Longs& items) {
  auto c = std::make_shared<cls_CollectionInt>();
  fill(*c, rule, items);
  return c;
}

// The five values of a package, read back through the pack string.
VarArray packageValues(const Text& package) {
  // A package unpacks into five values, so the target array spans 0 to 4.
  VarArray values = VarArray::vector(0, 4);
  STRING().PACK().UNPACK(package, values);
  return values;
}

MemoryFile fileOf(std::initializer_list<Variant> values) {
  MemoryFile f;
  for (const Variant& v : values) f.records.push_back(v);
  return f;
}

class CollectionStorage : public ::testing::Test {
 protected:
  // Every test runs with the German locale profile and with VixStarter as the program name, which
  // prefixes each class identifier. TearDown clears the name so that later tests see none.
  void SetUp() override {
    LocaleProfile::use(LocaleProfile::german());
    ClassFactory::instance().setProgramName(u"VixStarter");
  }
  void TearDown() override { ClassFactory::instance().setProgramName(u""); }
};

}  // namespace

TEST_F(CollectionStorage, ClassIdentifierIsProgramPointClass) {
  // The identifier joins the program name and the class name with a dot, and a new list has an
  // empty id.
  EXPECT_EQ(cls_Collection().Data().ACTIVEX(), u"VixStarter.cls_Collection");
  EXPECT_EQ(cls_CollectionInt().Data().ACTIVEX(), u"VixStarter.cls_CollectionInt");
  EXPECT_TRUE(cls_Collection().Data().id().isEmpty());
}

// For two items STORE writes six records: the version text 1.1, the id, the rule, the count, then
// each item in order.
TEST_F(CollectionStorage, StoreWritesVersionIdRuleCountAndItems) {
  auto c = texts(5, {u"a", u"b"});
  c->Data().id(Variant(u"list"));
  MemoryFile f;
  c->Data().STORE(f);
  ASSERT_EQ(f.records.size(), 6u);
  const Variant expected[] = {Variant(u"1.1"),     Variant(u"list"), Variant(int32_t(5)),
                              Variant(int32_t(2)), Variant(u"a"),    Variant(u"b")};
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(f.records[i], expected[i]) << i;

  auto n = longs(2, {7, -1});
  MemoryFile g;
  n->Data().STORE(g);
  ASSERT_EQ(g.records.size(), 6u);
  // An unset id is written as the empty value itself, not converted to text.
  EXPECT_TRUE(g.records[1].isEmpty());  // the id's own type
  EXPECT_EQ(g.records[4], Variant(int32_t(7)));
  EXPECT_EQ(g.records[5], Variant(int32_t(-1)));
}

// READ takes the items exactly as stored, so the leading blank, the case twin and the empty text
// all survive despite the target's rule 16. The capacity ends at the count while the growth step
// of 4 stays. FIND("a") gives 2 because " a" is not trimmed, and every record is consumed.
TEST_F(CollectionStorage, ReadBackBypassesTheRulesAndKeepsTheBuffer) {
  auto c = texts(0, {u" a", u"A", u"", u"b"});
  c->Data().id(Variant(int32_t(3)));
  MemoryFile f;
  c->Data().STORE(f);

  cls_Collection back;
  back.buffer(4);
  back.RULE = 16;
  back.Data().READ(f);
  EXPECT_EQ(itemsOf(back), (Texts{u" a", u"A", u"", u"b"}));
  EXPECT_EQ(back.RULE, 0);
  EXPECT_EQ(back.Data().id(), Variant(int32_t(3)));
  EXPECT_EQ(back.MAX(), 4);
  EXPECT_EQ(back.buffer(), 4);
  EXPECT_EQ(back.FIND(u"a"), 2);
  EXPECT_TRUE(f.records.empty());
}

TEST_F(CollectionStorage, ReadByVersion) {
  // The layout is chosen by comparing text with 1.1, and "1.05" sorts below "1.1" because 0
  // precedes 1, so it gets the layout without a rule record. Only 1.0, 1.05 and 1.1 are read, the
  // older two with rule 1. The versions 2.0, 1.1a, 0.9 and the empty one leave the items, rule 6
  // and the empty id untouched.
  struct Case {
    Text version;
    bool read;
    int32_t rule;
  } cases[] = {
      {u"1.1", true, 9},   {u"1.0", true, 1},  {u"1.05", true, 1}, {u"2.0", false, 6},
      {u"1.1a", false, 6}, {u"0.9", false, 6}, {u"", false, 6},
  };
  for (const auto& tc : cases) {
    auto c = texts(6, {u"old"});
    MemoryFile f = tc.version >= u"1.1"
                       ? fileOf({Variant(tc.version), Variant(u"id"), Variant(int32_t(9)),
                                 Variant(int32_t(1)), Variant(u"new")})
                       : fileOf({Variant(tc.version), Variant(u"id"), Variant(int32_t(1)), Variant(u"new")});
    c->Data().READ(f);
    EXPECT_EQ(itemsOf(*c), Texts{tc.read ? u"new" : u"old"}) << toUtf8(tc.version);
    EXPECT_EQ(c->RULE, tc.rule) << toUtf8(tc.version);
    EXPECT_EQ(c->Data().id().isEmpty(), !tc.read);
  }
}

// A version 1.0 file holds no rule, so the integer list gets rule 1 in place of its 2. Items are
// converted on reading, and 2.5 rounds to 2.
TEST_F(CollectionStorage, IntegerListOfVersionOneZeroGetsRuleOne) {
  auto n = longs(2, {});
  MemoryFile f = fileOf(
      {Variant(u"1.0"), Variant(), Variant(int32_t(3)), Variant(u"7"), Variant(2.5), Variant(int16_t(-4))});
  n->Data().READ(f);
  EXPECT_EQ(n->RULE, 1);
  EXPECT_EQ(itemsOf(*n), (Longs{7, 2, -4}));
}

// The count of 3 sizes the list before the file runs out after one item. The rule, the id and "x"
// are kept, and the missing items stay empty text.
TEST_F(CollectionStorage, PartialReadKeepsWhatWasRead) {
  auto c = texts(1, {u"old"});
  MemoryFile f =
      fileOf({Variant(u"1.1"), Variant(u"id"), Variant(int32_t(4)), Variant(int32_t(3)), Variant(u"x")});
  EXPECT_EQ(errorOf([&] { c->Data().READ(f); }), err::kInputPastEnd);
  EXPECT_EQ(itemsOf(*c), (Texts{u"x", u"", u""}));
  EXPECT_EQ(c->RULE, 4);
  EXPECT_EQ(c->Data().id(), Variant(u"id"));
  EXPECT_EQ(c->MAX(), 3);

  // The item 3e9 is beyond the 32-bit range. The 5 read before it stays, and the rest remain 0.
  auto n = longs(2, {1});
  MemoryFile g = fileOf({Variant(u"1.1"), Variant(), Variant(int32_t(2)), Variant(int32_t(3)),
                         Variant(int32_t(5)), Variant(3e9)});
  EXPECT_EQ(errorOf([&] { n->Data().READ(g); }), err::kOverflow);
  EXPECT_EQ(itemsOf(*n), (Longs{5, 0, 0}));
}

// A file that cannot tell how much follows can never show that it holds more than a million
// items: such a count is refused before anything of the list changes.
TEST_F(CollectionStorage, CountsBeyondAMillionFromAFileOfUnknownSizeAreRefused) {
  // The old id, rule 3 and item must all survive the refused count.
  auto c = texts(3, {u"old"});
  c->Data().id(Variant(u"vorher"));
  MemoryFile f = fileOf(
      {Variant(u"1.1"), Variant(u"id"), Variant(int32_t(5)), Variant(int32_t(1000001)), Variant(u"x")});
  EXPECT_EQ(errorOf([&] { c->Data().READ(f); }), err::kInputPastEnd);
  EXPECT_EQ(itemsOf(*c), Texts{u"old"});
  EXPECT_EQ(c->RULE, 3);
  EXPECT_EQ(c->Data().id(), Variant(u"vorher"));

  // The version 1.0 file is refused before its rule 1 is applied, so the integer list keeps rule
  // 2.
  auto n = longs(2, {1});
  MemoryFile g = fileOf({Variant(u"1.0"), Variant(), Variant(INT32_MAX)});
  EXPECT_EQ(errorOf([&] { n->Data().READ(g); }), err::kInputPastEnd);
  EXPECT_EQ(itemsOf(*n), Longs{1});
  EXPECT_EQ(n->RULE, 2);
}

// A count of -1 fails with kSubscript and leaves the list as it was.
TEST_F(CollectionStorage, NegativeCountIsRefused) {
  auto c = texts(1, {u"old"});
  MemoryFile f = fileOf({Variant(u"1.1"), Variant(), Variant(int32_t(1)), Variant(int32_t(-1))});
  EXPECT_EQ(errorOf([&] { c->Data().READ(f); }), err::kSubscript);
  EXPECT_EQ(itemsOf(*c), Texts{u"old"});
}

// PACKAGE packs the whole slot array, not just the counted items. Slot 0 holds "zero", slot 4
// still holds d after REMOVE(2), and slots 5 to 11 are empty. The five values are id, slot array,
// rule, capacity and count.
TEST_F(CollectionStorage, PackageHoldsTheWholeArrayWithSpareSlots) {
  auto c = texts(1, {u"a", u"b", u"c", u"d"});
  c->REMOVE(2);  // a, d, c with d left in spare slot 4
  c->ITEM(0, u"zero");
  c->Data().id(Variant(u"L"));
  const Text package = c->Data().PACKAGE();
  const VarArray v = packageValues(package);
  EXPECT_EQ(v.at(0), Variant(u"L"));
  const VarArray& slots = v.at(1).array();
  EXPECT_EQ(slots.lbound(), 0);
  EXPECT_EQ(slots.ubound(), 11);
  EXPECT_EQ(slots.at(0), Variant(u"zero"));
  EXPECT_EQ(slots.at(2), Variant(u"d"));
  EXPECT_EQ(slots.at(4), Variant(u"d"));
  EXPECT_EQ(slots.at(5), Variant(u""));
  EXPECT_EQ(v.at(2), Variant(int32_t(1)));
  EXPECT_EQ(v.at(3), Variant(int32_t(11)));
  EXPECT_EQ(v.at(4), Variant(int32_t(3)));
  // The item array is packed as a text array (8200); the integer list's as 8195.
  EXPECT_EQ(package.substr(0, 9), Text(u"8\bL\b8200\b"));
  EXPECT_EQ(longs(2, {1})->Data().PACKAGE().substr(0, 8), Text(u"0\b\b8195\b"));

  // Unpacking restores slots, capacity and count but keeps the target's growth step of 2, and
  // packing again gives the identical text.
  cls_Collection back;
  back.buffer(2);
  back.Data().PACKAGE(Text(package));
  EXPECT_EQ(itemsOf(back), (Texts{u"a", u"d", u"c"}));
  EXPECT_EQ(back.ITEM(0), u"zero");
  EXPECT_EQ(back.MAX(), 11);
  EXPECT_EQ(back.buffer(), 2);
  EXPECT_EQ(back.Data().PACKAGE(), package);
}

// The id returns as text, so 7 comes back as "7", and rule 1 is restored.
TEST_F(CollectionStorage, UnpackTurnsTheIdIntoText) {
  auto n = longs(1, {4, 5});
  n->Data().id(Variant(int32_t(7)));
  cls_CollectionInt back;
  back.Data().PACKAGE(n->Data().PACKAGE());
  EXPECT_EQ(back.Data().id(), Variant(u"7"));
  EXPECT_EQ(itemsOf(back), (Longs{4, 5}));
  EXPECT_EQ(back.RULE, 1);
}

TEST_F(CollectionStorage, UnpackRefusesDisagreeingCountsAndBounds) {
  // Builds a package by hand from id, item array, rule 1, capacity and count, so that each of
  // these can be made to disagree.
  const auto pack = [](const Variant& items, int32_t max, int32_t count) {
    VarArray v = VarArray::vector(0, 4);
    v.at(0) = Variant(u"id");
    v.at(1) = items;
    v.at(2) = Variant(int32_t(1));
    v.at(3) = Variant(max);
    v.at(4) = Variant(count);
    return STRING().PACK().PACK(v);
  };
  const Variant three(VarArray::of({Variant(u""), Variant(u"a"), Variant(u"b")}));  // bounds 0..2
  // The array must start at 0 and its upper bound must equal the capacity, with the count between
  // 0 and that bound. The failing cases are: 3 exceeds 2, 5 and 1 differ from 2, -1 is negative,
  // and bounds 1 to 2 do not start at 0. A plain text in place of the array is a type mismatch.
  struct Case {
    Variant items;
    int32_t max, count;
    int error;
  } cases[] = {
      {three, 2, 3, err::kSubscript},
      {three, 5, 2, err::kSubscript},
      {three, 1, 1, err::kSubscript},
      {three, 2, -1, err::kSubscript},
      {Variant(u"a"), 0, 0, err::kTypeMismatch},
      {Variant(VarArray::vector(1, 2)), 2, 2, err::kSubscript},
  };
  // Each refusal must leave the target's item, its rule 5 and its empty id untouched.
  for (const auto& tc : cases) {
    auto c = texts(5, {u"keep"});
    EXPECT_EQ(errorOf([&] { c->Data().PACKAGE(pack(tc.items, tc.max, tc.count)); }), tc.error)
        << tc.max << " " << tc.count;
    EXPECT_EQ(itemsOf(*c), Texts{u"keep"});
    EXPECT_EQ(c->RULE, 5);
    EXPECT_TRUE(c->Data().id().isEmpty());
  }
  // Capacity 2 and count 2 agree with bounds 0 to 2, so slots 1 and 2 become the items.
  auto c = texts(5, {});
  c->Data().PACKAGE(pack(three, 2, 2));
  EXPECT_EQ(itemsOf(*c), (Texts{u"a", u"b"}));
  EXPECT_EQ(c->Data().id(), Variant(u"id"));
}

// COPY takes id, rule and items but sizes the capacity to the count, 2 rather than the source's
// 30, and keeps the target's growth step of 3. COPYCONTENT takes the items but leaves the id.
TEST_F(CollectionStorage, CopyTakesIdRuleAndItemsButNotTheBuffer) {
  auto source = texts(4, {u"b", u"a"});
  source->Data().id(Variant(u"src"));
  source->MAX(30);
  auto target = texts(1, {u"x", u"y", u"z"});
  target->buffer(3);
  target->Data().COPY(source);
  EXPECT_EQ(itemsOf(*target), (Texts{u"b", u"a"}));
  EXPECT_EQ(target->RULE, 4);
  EXPECT_EQ(target->MAX(), 2);
  EXPECT_EQ(target->buffer(), 3);
  EXPECT_EQ(target->Data().id(), Variant(u"src"));

  auto other = texts(1, {u"q"});
  other->Data().id(Variant(u"own"));
  other->Data().COPYCONTENT(source);
  EXPECT_EQ(other->Data().id(), Variant(u"own"));
  EXPECT_EQ(itemsOf(*other), (Texts{u"b", u"a"}));
}

TEST_F(CollectionStorage, CopyRefusesWhatIsNoListOfTheSameClass) {
  auto c = texts(1, {u"keep"});
  // A text list refuses the integer list as another class and refuses a null source, and neither
  // attempt changes it.
  EXPECT_EQ(errorOf([&] { c->Data().COPY(longs(2, {1})); }), err::kTypeMismatch);
  EXPECT_EQ(errorOf([&] { c->Data().COPY(nullptr); }), err::kObjectNotSet);
  EXPECT_EQ(itemsOf(*c), Texts{u"keep"});
}

// SPAWN gives a new empty list of the same class with the default rule 1, not the source's 9.
TEST_F(CollectionStorage, SpawnAndCreationByIdentifier) {
  auto c = texts(9, {u"a"});
  DataRef spawned = c->Data().SPAWN();
  auto* list = dynamic_cast<cls_Collection*>(spawned.get());
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->Count(), 0);
  EXPECT_EQ(list->RULE, 1);
  EXPECT_NE(dynamic_cast<cls_CollectionInt*>(longs(2, {})->Data().SPAWN().get()), nullptr);

  // Creation goes by the class part of the identifier, so another prefix, even X, still yields the
  // list.
  for (const char16_t* id : {u"VixStarter.cls_Collection", u"VixStarterAlt.cls_Collection"})
    EXPECT_NE(dynamic_cast<cls_Collection*>(ClassFactory::instance().create(id).get()), nullptr);
  EXPECT_NE(dynamic_cast<cls_CollectionInt*>(ClassFactory::instance().create(u"X.cls_CollectionInt").get()),
            nullptr);
}

// A list inside a packed array is rebuilt as a new object of its class, keeping the items with
// line breaks and the id.
TEST_F(CollectionStorage, AListInsideAPackageIsRebuiltByItsIdentifier) {
  auto c = texts(1, {u"a", u"b\r\n"});
  c->Data().id(Variant(u"inner"));
  VarArray outer = VarArray::vector(0, 0);
  outer.at(0) = Variant(ObjectRef(c));
  const Text package = STRING().PACK().PACK(outer);
  VarArray back = VarArray::vector(0, 0);
  STRING().PACK().UNPACK(package, back);
  auto* list = dynamic_cast<cls_Collection*>(back.at(0).object().get());
  ASSERT_NE(list, nullptr);
  EXPECT_NE(list, c.get());
  EXPECT_EQ(itemsOf(*list), (Texts{u"a", u"b\r\n"}));
  EXPECT_EQ(list->Data().id(), Variant(u"inner"));
}

// For either class, SORTRANDOM leaves the id empty.
TEST_F(CollectionStorage, SortRandomClearsTheId) {
  for (bool integers : {false, true}) {
    std::shared_ptr<tmp_Data> list;
    if (integers)
      list = longs(2, {1, 2, 3});
    else
      list = texts(1, {u"a", u"b", u"c"});
    list->Data().id(Variant(u"named"));
    RandomSourceOverride fixed([] { return 0.0; });
    if (integers)
      static_cast<cls_CollectionInt&>(*list).SORTRANDOM();
    else
      static_cast<cls_Collection&>(*list).SORTRANDOM();
    EXPECT_TRUE(list->Data().id().isEmpty());
  }
}
