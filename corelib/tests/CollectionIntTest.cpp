/*
 * Checks the integer list against the same operations as the text list, and fixes where numbers
 * behave differently. A new list starts with rule 2 and reads 0 where the text list reads empty
 * text, and its items print as decimal text. Range filling and quick import convert values to
 * 32-bit integers and replace the whole content, keeping the rule and growth step and sizing the
 * capacity to the count. A failed range fill changes nothing, while a failed import keeps what was
 * read before the error. Random draws come from RandomSourceOverride, so each expected order can
 * be traced by hand.
 */
#include "corelib/cls_CollectionInt.h"

#include <gtest/gtest.h>

#include <functional>

#include "corelib/Random.h"
#include "platform/runtime/Error.h"
#include "testing/ListFixtures.h"
#include "testing/StorableFakes.h"

using namespace vix;
using vix::testing::errorOf;
using vix::testing::fill;
using vix::testing::itemsOf;

namespace {

using Longs = std::vector<int32_t>;

}  // namespace

// Reads at 0, at 1 of an empty list and of the first, last and random item all give 0 rather than
// an empty value.
TEST(CollectionInt, NewListHasRuleTwoAndZeros) {
  cls_CollectionInt c;
  EXPECT_EQ(c.RULE, 2);
  EXPECT_EQ(c.Count(), 0);
  EXPECT_EQ(c.MAX(), 0);
  EXPECT_EQ(c.buffer(), 10);
  EXPECT_EQ(c.ITEM(0), 0);
  EXPECT_EQ(c.ITEM(1), 0);
  EXPECT_EQ(c.ITEMFIRST(), 0);
  EXPECT_EQ(c.ITEMLAST(), 0);
  EXPECT_EQ(c.ITEMRANDOM(), 0);
  EXPECT_EQ(c.className(), u"cls_CollectionInt");
  c.add(5);
  c.add(5);
  EXPECT_EQ(itemsOf(c), (Longs{5, 5}));
  // With rule 1 the third 5 is refused as a duplicate while 0 is still added. FIND returns the
  // 1-based position of the first match, or -1 when there is none.
  c.RULE = 1;
  c.add(5);
  c.add(0);  // numbers are never empty
  EXPECT_EQ(itemsOf(c), (Longs{5, 5, 0}));
  EXPECT_EQ(c.FIND(5), 1);
  EXPECT_EQ(c.FIND(7), -1);
  EXPECT_TRUE(c.CONTAINS(0));
}

TEST(CollectionInt, SharedBehaviourWithNumbers) {
  cls_CollectionInt c;
  fill(c, 2, {1, 2, 3, 4});
  // A capacity of 11 is one item plus the default growth step of 10.
  EXPECT_EQ(c.MAX(), 11);
  // REMOVE(0) moves the last item, 4, into the spare slot 0 and lowers the count to 3.
  // REMOVEKEEPORDER(0) then shifts every item down one place, so the first item, 1, lands in slot
  // 0.
  EXPECT_TRUE(c.REMOVE(0));
  EXPECT_EQ(c.ITEM(0), 4);
  EXPECT_TRUE(c.REMOVEKEEPORDER(0));
  EXPECT_EQ(itemsOf(c), (Longs{2, 3}));
  EXPECT_EQ(c.ITEM(0), 1);
  c.RULE = 1;
  // Whatever ADDUQICK left behind, INSERT under rule 1 removes every 3 and then places a single 3
  // at position 1, so the result is {3, 2} either way.
  c.ADDUQICK(3);
  c.INSERT(3, 1);  // every 3 goes first
  EXPECT_EQ(itemsOf(c), (Longs{3, 2}));
  // Under rule 20 new items take their place in descending order: -1 goes behind 2, and 7 goes
  // before 3.
  c.RULE = 20;
  c.add(-1);
  c.add(7);
  EXPECT_EQ(itemsOf(c), (Longs{7, 3, 2, -1}));
  c.SORT();
  EXPECT_EQ(itemsOf(c), (Longs{-1, 2, 3, 7}));
  c.SORT(false);
  EXPECT_EQ(itemsOf(c), (Longs{7, 3, 2, -1}));
  // Cutting below the count drops the tail and shrinks the capacity to exactly 2.
  c.CUT(2);
  EXPECT_EQ(itemsOf(c), (Longs{7, 3}));
  EXPECT_EQ(c.MAX(), 2);
  // CLEAR also sets the growth step to 0, and a removal from the emptied list reports false.
  c.CLEAR();
  EXPECT_EQ(c.buffer(), 0);
  EXPECT_FALSE(c.REMOVE(0));
  EXPECT_EQ(c.Count(), 0);
}

// MERGE adds the other list's items under this list's rule 1, so its 2 and its second 3 are
// refused. DIFFERENCE then drops every item the other list holds, which leaves 1.
TEST(CollectionInt, MergeAndDifferenceTakeIntegerLists) {
  cls_CollectionInt c;
  fill(c, 1, {1, 2});
  cls_CollectionInt other;
  fill(other, 2, {2, 3, 3});
  c.MERGE(&other);
  EXPECT_EQ(itemsOf(c), (Longs{1, 2, 3}));
  c.DIFFERENCE(&other);
  EXPECT_EQ(itemsOf(c), (Longs{1}));
  const Object* none = nullptr;
  EXPECT_EQ(errorOf([&] { c.MERGE(none); }), err::kObjectNotSet);
  struct Other : Object {
    Text className() const override { return u"cls_Other"; }
  } stranger;
  EXPECT_EQ(errorOf([&] { c.DIFFERENCE(&stranger); }), err::kTypeMismatch);
}

// Slot 0 is written but does not show, because list and INFO print only items 1 to Count. Neither
// call shrinks the capacity of 11 or clears slot 0, and an empty list yields just the opening and
// closing texts.
TEST(CollectionInt, ListWritesDecimalTextsWithoutSideEffects) {
  cls_CollectionInt c;
  fill(c, 2, {3, -1});
  c.ITEM(0, 9);
  EXPECT_EQ(c.list(u"(", u";", u")"), u"(3;-1)");
  EXPECT_EQ(c.INFO(), u"3, -1");
  EXPECT_EQ(c.MAX(), 11);
  EXPECT_EQ(c.ITEM(0), 9);
  EXPECT_EQ(cls_CollectionInt().list(u"(", u";", u")"), u"()");
}

TEST(CollectionInt, FillRange) {
  // Each fill goes from start towards end in steps of interval and stops at the last value not
  // past end: 1 to 9 by 3 gives 1, 4, 7, since 10 lies beyond 9. A step pointing away from end
  // gives nothing, and equal bounds give one item. Text "2,5" reads as 2.5 and rounds to 2, and
  // 3.5 rounds to 4.
  struct Case {
    Variant start, end;
    int32_t interval;
    Longs expected;
  } cases[] = {
      {int32_t(1), int32_t(5), 1, {1, 2, 3, 4, 5}},
      {int32_t(1), int32_t(10), 3, {1, 4, 7, 10}},
      {int32_t(1), int32_t(9), 3, {1, 4, 7}},
      {int32_t(10), int32_t(1), -3, {10, 7, 4, 1}},
      {int32_t(5), int32_t(1), 1, {}},
      {int32_t(1), int32_t(5), -1, {}},
      {int32_t(4), int32_t(4), 7, {4}},
      {Text(u"2,5"), 3.5, 1, {2, 3, 4}},  // halves to even; numeric text in the locale's form
      {INT32_MAX - 1, INT32_MAX, 5, {INT32_MAX - 1}},
      {INT32_MIN + 1, INT32_MIN, -1, {INT32_MIN + 1, INT32_MIN}},
  };
  // Each case starts from 9s with rule 5 and growth step 4. All old items must go and no stale 9
  // may remain findable, while the rule and step stay.
  for (const auto& tc : cases) {
    cls_CollectionInt c;
    fill(c, 5, {9, 9});
    c.buffer(4);
    c.FILLRANGE(tc.start, tc.end, tc.interval);
    EXPECT_EQ(itemsOf(c), tc.expected) << tc.start << " " << tc.end << " " << tc.interval;
    EXPECT_EQ(c.MAX(), c.Count());
    EXPECT_EQ(c.RULE, 5);
    EXPECT_EQ(c.buffer(), 4);
    EXPECT_FALSE(c.EXISTS(9));
  }
}

TEST(CollectionInt, FillRangeFailsBeforeAnyChange) {
  // Every bad argument fails before anything is written. The full range from INT32_MIN to
  // INT32_MAX would need 2^32 items, which is more than a count can hold.
  struct Case {
    Variant start, end;
    int32_t interval;
    int error;
  } cases[] = {
      {int32_t(1), int32_t(5), 0, err::kDivisionByZero}, {Text(u"x"), int32_t(5), 1, err::kTypeMismatch},
      {int32_t(1), Text(u"a5"), 1, err::kTypeMismatch},  {int32_t(1), 3e10, 1, err::kOverflow},
      {INT32_MIN, INT32_MAX, 1, err::kOverflow},  // more items than a count can hold
  };
  for (const auto& tc : cases) {
    cls_CollectionInt c;
    fill(c, 2, {9, 8});
    EXPECT_EQ(errorOf([&] { c.FILLRANGE(tc.start, tc.end, tc.interval); }), tc.error);
    EXPECT_EQ(itemsOf(c), (Longs{9, 8}));
  }
}

TEST(CollectionInt, ImportQuick) {
  // With an empty separator, the separator is taken from the data: a slash wins over a semicolon
  // and a tab over a comma, and each part then reads only its leading number. A trailing separator
  // adds a 0. Blanks inside a number are ignored, &H and &O mark hexadecimal and octal, halves
  // round to even, and a part without a number reads as 0.
  struct Case {
    Text data, separator;
    Longs expected;
  } cases[] = {
      {u"1,2,3", u"", {1, 2, 3}},
      {u"7;8", u"", {7, 8}},
      {u"1;2/3;4", u"", {1, 3}},  // "/" wins over ";": the parts "1;2" and "3;4"
      {u"1/2;3", u"", {1, 2}},    // the part "2;3" reads as 2
      {u"1\r\n2\r\n3\r\n", u"", {1, 2, 3, 0}},
      {u"5\t6,7", u"", {5, 6}},
      {u"1,2,", u"", {1, 2, 0}},
      {u"", u"", {}},
      {u"", u"x", {}},
      {u"4x5", u"x", {4, 5}},
      {u"4ab5ab", u"ab", {4, 5, 0}},
      {u"2.5,3.5,-2.5", u"", {2, 4, -2}},
      {u" 1 2 ,&HFF,&O17,1e3,abc,-", u"", {12, 255, 15, 1000, 0, 0}},
      {u"42", u"", {42}},
  };
  // The unsorted results with their trailing 0s show that items are stored as read, not placed
  // under rule 5.
  for (const auto& tc : cases) {
    cls_CollectionInt c;
    fill(c, 5, {9});
    c.IMPORTQUICK(tc.data, tc.separator);
    EXPECT_EQ(itemsOf(c), tc.expected) << ::testing::PrintToString(toUtf8(tc.data));
    EXPECT_EQ(c.MAX(), c.Count());
    EXPECT_EQ(c.RULE, 5);
  }
}

// The list is sized for all four parts before reading. So when 3000000000 overflows, the items
// from that part on stay 0 and the capacity stays 4, and the search index already holds the 0s.
TEST(CollectionInt, ImportQuickOverflowKeepsWhatWasRead) {
  cls_CollectionInt c;
  fill(c, 2, {9});
  EXPECT_EQ(errorOf([&] { c.IMPORTQUICK(u"1,2,3000000000,4"); }), err::kOverflow);
  EXPECT_EQ(itemsOf(c), (Longs{1, 2, 0, 0}));
  EXPECT_EQ(c.MAX(), 4);
  EXPECT_TRUE(c.EXISTS(0));
  EXPECT_FALSE(c.EXISTS(9));
}

// Four positions are drawn, so the list starts with both 4s. Each drawn item is added back under
// rule 1, which refuses the second 4. The draw 0.999 also makes ITEMRANDOM return the last item.
TEST(CollectionInt, SortRandomMakesAnIntegerListUnderTheRule) {
  cls_CollectionInt c;
  fill(c, 1, {4, 4, 5, 6});
  RandomSourceOverride last([] { return 0.999; });  // always r = n
  c.SORTRANDOM();
  // pool 1,2,3,4: takes 4 (6), then 3 (5), then 2 (4), then 1 (4, a duplicate)
  EXPECT_EQ(itemsOf(c), (Longs{6, 5, 4}));
  EXPECT_EQ(c.MAX(), 3);
  EXPECT_EQ(c.ITEMRANDOM(), 4);
}
