/*
 * Checks the text list, which keeps items in slots 1 to Count with a spare slot 0 and a capacity
 * that grows and shrinks by a growth step. A rule governs trimming, empty texts, case-insensitive
 * uniqueness and sorted placement, and searches ignore case and return 1-based positions or -1.
 * Tests build lists with fill and read them through itemsOf, drive adds, inserts, removals,
 * writes, cuts, sorts, merges and pattern removal, and compare with hand-traced results. Random
 * operations take fixed numbers from RandomSourceOverride. A final randomized test checks FIND and
 * EXISTS against a linear scan after thousands of mixed changes.
 */
#include "corelib/cls_Collection.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <random>

#include "corelib/Random.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/Locale.h"
#include "testing/ListFixtures.h"
#include "testing/StorableFakes.h"

using namespace vix;
using vix::testing::errorOf;
using vix::testing::fill;
using vix::testing::itemsOf;

namespace {

using Texts = std::vector<Text>;

// Draws the given numbers one after another.
std::function<double()> draws(std::deque<double> values) {
  // The captured copy is used up one value per call, so each test supplies one number for every
  // draw.
  return [values]() mutable {
    const double u = values.front();
    values.pop_front();
    return u;
  };
}

}  // namespace

// Reads of slot 0 and of slot 1 of an empty list give empty text.
TEST(Collection, NewListIsEmptyWithDefaults) {
  cls_Collection c;
  EXPECT_EQ(c.Count(), 0);
  EXPECT_EQ(c.MAX(), 0);
  EXPECT_EQ(c.buffer(), 10);
  EXPECT_EQ(c.RULE, 1);
  EXPECT_EQ(c.ITEM(0), u"");
  EXPECT_EQ(c.ITEM(1), u"");
  EXPECT_EQ(c.ITEMFIRST(), u"");
  EXPECT_EQ(c.ITEMLAST(), u"");
  EXPECT_EQ(c.list(), u"");
  EXPECT_EQ(c.className(), u"cls_Collection");
}

TEST(Collection, AddTrimsAndFollowsTheRules) {
  // In these cases rule 1 trims blanks, drops empty texts and refuses case-insensitive duplicates.
  // Rule 9 keeps one empty text but refuses a second, rule 8 trims to empty text and keeps both,
  // and rules 0 and 2 keep duplicates.
  struct Case {
    int32_t rule;
    Texts added;
    Texts expected;
  } cases[] = {
      {1, {u" a "}, {u"a"}},
      {1, {u"", u"   "}, {}},
      {9, {u""}, {u""}},
      {8, {u"", u"  "}, {u"", u""}},
      {9, {u"", u"a", u""}, {u"", u"a"}},  // unique also for the empty text
      {1, {u"a", u"A"}, {u"a"}},
      {0, {u"a", u"A", u"a"}, {u"a", u"A", u"a"}},
      {2, {u"x", u"x"}, {u"x", u"x"}},
      {1, {u"a\t"}, {u"a\t"}},  // only blanks are trimmed
  };
  for (const auto& tc : cases) {
    cls_Collection c;
    c.RULE = tc.rule;
    for (const Text& t : tc.added) c.add(t);
    EXPECT_EQ(itemsOf(c), tc.expected) << "rule " << tc.rule;
  }
}

// Searches ignore case, also for ä against Ä, but do not trim the probe, and under rule 1 there is
// no empty item for FIND("") to hit.
TEST(Collection, FindExistsAndContainsIgnoreCase) {
  cls_Collection c;
  c.add(u"a");
  c.add(u"äb");
  EXPECT_TRUE(c.EXISTS(u"A"));
  EXPECT_TRUE(c.CONTAINS(u"A"));
  EXPECT_EQ(c.FIND(u"A"), 1);
  EXPECT_EQ(c.FIND(u"ÄB"), 2);
  EXPECT_EQ(c.FIND(u"zz"), -1);
  EXPECT_FALSE(c.EXISTS(u" a"));  // searches are not trimmed
  EXPECT_EQ(c.FIND(u""), -1);
}

// FIND must keep returning the lowest match as REMOVE moves the last b into slot 2,
// REMOVEKEEPORDER shifts B into it, and INSERT puts a b at 1.
TEST(Collection, FindReturnsTheFirstOfEqualItems) {
  cls_Collection c;
  fill(c, 0, {u"x", u"b", u"B", u"c", u"b"});
  EXPECT_EQ(c.FIND(u"b"), 2);
  c.REMOVE(2);  // the last b fills the hole
  EXPECT_EQ(c.FIND(u"b"), 2);
  c.REMOVEKEEPORDER(2);
  EXPECT_EQ(c.FIND(u"b"), 2);
  EXPECT_EQ(itemsOf(c), (Texts{u"x", u"B", u"c"}));
  c.INSERT(u"b", 1);
  EXPECT_EQ(c.FIND(u"b"), 1);
}

// The first add sizes the capacity to the count plus the step, 1 + 10 = 11, and the 12th add gives
// 12 + 10 = 22.
TEST(Collection, CapacityGrowsByTheStepAndShrinksPastIt) {
  cls_Collection c;
  c.add(u"1");
  EXPECT_EQ(c.MAX(), 11);
  for (int i = 2; i <= 11; ++i) c.add(formatInteger(i));
  EXPECT_EQ(c.Count(), 11);
  EXPECT_EQ(c.MAX(), 11);
  c.add(u"12");
  EXPECT_EQ(c.MAX(), 22);
  // With count 11 below 22 - 10 = 12, the capacity falls back to the count. After the next
  // removal, 10 is not below 11 - 10 = 1, so it stays.
  ASSERT_TRUE(c.REMOVE(12));
  EXPECT_EQ(c.Count(), 11);
  EXPECT_EQ(c.MAX(), 11);  // 11 < 22 - 10
  ASSERT_TRUE(c.REMOVEKEEPORDER(1));
  EXPECT_EQ(c.MAX(), 11);  // 10 < 11 - 10 does not hold
}

// MAX(n) below the count is ignored and otherwise sets the capacity without touching the items.
// With step 2 and capacity 3, a fourth item grows the capacity to 4 + 2 = 6.
TEST(Collection, MaxWriteAndBuffer) {
  cls_Collection c;
  fill(c, 1, {u"a", u"b", u"c"});
  EXPECT_EQ(c.MAX(), 11);
  c.MAX(2);  // below the count: ignored
  EXPECT_EQ(c.MAX(), 11);
  c.MAX(3);
  EXPECT_EQ(c.MAX(), 3);
  c.MAX(40);
  EXPECT_EQ(c.MAX(), 40);
  EXPECT_EQ(itemsOf(c), (Texts{u"a", u"b", u"c"}));
  c.buffer(2);
  EXPECT_EQ(c.buffer(), 2);
  c.MAX(3);
  c.add(u"d");
  EXPECT_EQ(c.MAX(), 6);
}

// A negative step is refused and 10 stays, while step 0 grows by exactly one. With step INT32_MAX
// the sum overflows, so the add fails and item and capacity stay.
TEST(Collection, GrowthStepLimits) {
  cls_Collection c;
  EXPECT_EQ(errorOf([&] { c.buffer(-1); }), err::kInvalidCall);
  EXPECT_EQ(c.buffer(), 10);
  c.buffer(0);
  c.add(u"a");
  EXPECT_EQ(c.MAX(), 1);
  c.buffer(INT32_MAX);  // Count + buffer beyond the 32-bit range
  EXPECT_EQ(errorOf([&] { c.add(u"b"); }), err::kOverflow);
  EXPECT_EQ(itemsOf(c), Texts{u"a"});
  EXPECT_EQ(c.MAX(), 1);
}

// CLEAR keeps the rule but zeroes capacity and step, so each add grows by one and each removal
// shrinks to the count.
TEST(Collection, ClearResetsCapacityAndBufferButKeepsTheRule) {
  cls_Collection c;
  fill(c, 9, {u"a", u"b"});
  c.CLEAR();
  EXPECT_EQ(c.Count(), 0);
  EXPECT_EQ(c.MAX(), 0);
  EXPECT_EQ(c.buffer(), 0);
  EXPECT_EQ(c.RULE, 9);
  EXPECT_FALSE(c.EXISTS(u"a"));
  for (int32_t n = 1; n <= 3; ++n) {
    c.add(formatInteger(n));
    EXPECT_EQ(c.MAX(), n);
  }
  c.REMOVE(1);
  EXPECT_EQ(c.MAX(), 2);  // shrinks to the count on every removal
}

TEST(Collection, Cut) {
  // CUT(n) keeps the first n items and sets the capacity to n when n is not above the count. A
  // larger n changes nothing, so 11 stays, and zero or a negative n empties the list.
  struct Case {
    int32_t max;
    Texts expected;
    int32_t capacity;
  } cases[] = {
      {1, {u"a"}, 1}, {3, {u"a", u"b", u"c"}, 3}, {5, {u"a", u"b", u"c"}, 11}, {0, {}, 0}, {-3, {}, 0}};
  for (const auto& tc : cases) {
    cls_Collection c;
    fill(c, 1, {u"a", u"b", u"c"});
    c.CUT(tc.max);
    EXPECT_EQ(itemsOf(c), tc.expected) << tc.max;
    EXPECT_EQ(c.MAX(), tc.capacity) << tc.max;
    // Cut items must also leave the search index.
    EXPECT_EQ(c.EXISTS(u"c"), tc.max >= 3) << tc.max;
  }
}

TEST(Collection, RemoveAndRemoveKeepOrder) {
  // REMOVE fills the hole with the last item, while REMOVEKEEPORDER shifts the later items down.
  // At index 0 this moves d or a into slot 0, index 4 removes the last item, and 5 or -1 return
  // false with no change.
  struct Case {
    bool keepOrder;
    int32_t index;
    bool result;
    Texts expected;
    Text spare;  // slot 0 afterwards
  } cases[] = {
      {false, 2, true, {u"a", u"d", u"c"}, u""},        {true, 2, true, {u"a", u"c", u"d"}, u""},
      {false, 0, true, {u"a", u"b", u"c"}, u"d"},       {true, 0, true, {u"b", u"c", u"d"}, u"a"},
      {false, 4, true, {u"a", u"b", u"c"}, u""},        {true, 4, true, {u"a", u"b", u"c"}, u""},
      {false, 5, false, {u"a", u"b", u"c", u"d"}, u""}, {true, -1, false, {u"a", u"b", u"c", u"d"}, u""},
  };
  for (const auto& tc : cases) {
    cls_Collection c;
    fill(c, 1, {u"a", u"b", u"c", u"d"});
    EXPECT_EQ(tc.keepOrder ? c.REMOVEKEEPORDER(tc.index) : c.REMOVE(tc.index), tc.result) << tc.index;
    EXPECT_EQ(itemsOf(c), tc.expected) << tc.keepOrder << " " << tc.index;
    EXPECT_EQ(c.ITEM(0), tc.spare) << tc.keepOrder << " " << tc.index;
  }
}

TEST(Collection, RemoveOnAnEmptyListReturnsFalse) {
  cls_Collection c;
  EXPECT_FALSE(c.REMOVE(0));
  EXPECT_FALSE(c.REMOVEKEEPORDER(0));
  EXPECT_EQ(c.Count(), 0);
  c.add(u"a");
  EXPECT_EQ(itemsOf(c), Texts{u"a"});
}

// With Count 0, ITEMRANDOM computes r = 0 + 1 = 1 and lowers it to 0, so the spare slot holding a
// is read.
TEST(Collection, RemoveLastOfOneItemIntoTheSpareSlot) {
  for (bool keepOrder : {false, true}) {
    cls_Collection c;
    fill(c, 1, {u"a"});
    EXPECT_TRUE(keepOrder ? c.REMOVEKEEPORDER(0) : c.REMOVE(0));
    EXPECT_EQ(c.Count(), 0);
    EXPECT_EQ(c.ITEM(0), u"a");
    EXPECT_EQ(c.ITEMRANDOM(), u"a");  // an empty list draws the spare slot
  }
}

TEST(Collection, InsertUnderTheRules) {
  // Under rule 1 every equal item is removed first, the last item filling each hole. Positions at
  // or below 0 insert first, positions past the count append, and 4 lands before d. Texts are
  // trimmed, or dropped when empty, as with add. Sorted rules ignore the position.
  struct Case {
    int32_t rule;
    Text text;
    int32_t index;
    Texts expected;
  } cases[] = {
      {1, u"b", 1, {u"b", u"a", u"d", u"c"}},  // every b removed first, the last item fills the hole
      {1, u"x", 0, {u"x", u"a", u"b", u"c", u"d"}},
      {1, u"x", -5, {u"x", u"a", u"b", u"c", u"d"}},
      {1, u"x", 9, {u"a", u"b", u"c", u"d", u"x"}},
      {1, u"x", 5, {u"a", u"b", u"c", u"d", u"x"}},
      {1, u"x", 4, {u"a", u"b", u"c", u"x", u"d"}},
      {1, u" x ", 2, {u"a", u"x", u"b", u"c", u"d"}},
      {1, u"  ", 2, {u"a", u"b", u"c", u"d"}},
      {9, u"", 2, {u"a", u"", u"b", u"c", u"d"}},
      {0, u"B", 1, {u"B", u"a", u"b", u"c", u"d"}},
      {4, u"bb", 1, {u"a", u"b", u"bb", u"c", u"d"}},  // sorted lists ignore the position
      {5, u"B", 1, {u"B", u"a", u"c", u"d"}},          // b removed (d placed behind c), then B sorted in
  };
  for (const auto& tc : cases) {
    cls_Collection c;
    fill(c, tc.rule, {u"a", u"b", u"c", u"d"});
    c.INSERT(tc.text, tc.index);
    EXPECT_EQ(itemsOf(c), tc.expected) << "rule " << tc.rule << " at " << tc.index;
  }
}

// Order is by code unit, so B (66) precedes a (97). Rule 5 refuses B as a duplicate of b, and
// rules 16 and 20 both place items in descending order.
TEST(Collection, SortedPlacementOnAdd) {
  struct Case {
    int32_t rule;
    Texts expected;
  } cases[] = {
      {4, {u"B", u"a", u"b", u"c"}},
      {5, {u"a", u"b", u"c"}},
      {20, {u"c", u"b", u"a", u"B"}},
      {16, {u"c", u"b", u"a", u"B"}},
  };
  for (const auto& tc : cases) {
    cls_Collection c;
    c.RULE = tc.rule;
    for (const char16_t* t : {u"b", u"a", u"c", u"B"}) c.add(t);
    EXPECT_EQ(itemsOf(c), tc.expected) << tc.rule;
  }
}

// A prefix sorts before the longer text, so a precedes ab, and each new copy joins its equal
// neighbours.
TEST(Collection, SortedPlacementPutsANewItemBehindEqualOnesAndLongerAfterPrefix) {
  cls_Collection c;
  fill(c, 4, {u"a", u"ab", u"b"});
  c.RULE = 12;
  c.add(u"ab");
  c.add(u"a");
  EXPECT_EQ(itemsOf(c), (Texts{u"a", u"a", u"ab", u"ab", u"b"}));
}

// ITEM replaces the item and moves it to its sorted place: d settles between c and e. " a" is
// stored untrimmed and sorts first, since a blank is code unit 32. REMOVE keeps the order, while
// ITEMFIRST and ITEMLAST write in place, which leaves z before A.
TEST(Collection, SortedPlacementOnItemWriteAndRemove) {
  cls_Collection c;
  fill(c, 4, {u"a", u"c", u"e"});
  c.ITEM(1, u"d");
  EXPECT_EQ(itemsOf(c), (Texts{u"c", u"d", u"e"}));
  c.ITEM(2, u" a");  // stored unchanged
  EXPECT_EQ(itemsOf(c), (Texts{u" a", u"c", u"e"}));

  cls_Collection r;
  fill(r, 4, {u"a", u"c", u"e"});
  r.REMOVE(1);
  EXPECT_EQ(itemsOf(r), (Texts{u"c", u"e"}));
  r.ITEMFIRST(u"z");
  EXPECT_EQ(itemsOf(r), (Texts{u"z", u"e"}));
  r.ITEMLAST(u"A");
  EXPECT_EQ(itemsOf(r), (Texts{u"z", u"A"}));
  EXPECT_EQ(r.ITEMFIRST(), u"z");
  EXPECT_EQ(r.ITEMLAST(), u"A");
}

// Writes outside 1 to Count are ignored, except that slot 0 holds a value without counting as an
// item. On an empty list, ITEMFIRST and ITEMLAST add nothing.
TEST(Collection, ItemOutsideTheRangeDoesNothing) {
  cls_Collection c;
  fill(c, 1, {u"a"});
  c.ITEM(2, u"x");
  c.ITEM(-1, u"x");
  EXPECT_EQ(itemsOf(c), Texts{u"a"});
  EXPECT_EQ(c.ITEM(2), u"");
  EXPECT_EQ(c.ITEM(-1), u"");
  c.ITEM(0, u"spare");
  EXPECT_EQ(c.ITEM(0), u"spare");
  EXPECT_EQ(c.Count(), 1);

  cls_Collection e;
  e.ITEMFIRST(u"x");
  e.ITEMLAST(u"x");
  EXPECT_EQ(e.Count(), 0);
}

// A new rule neither sorts the present items nor removes their duplicates; only later adds follow
// it.
TEST(Collection, WritingTheRuleChangesNothingPresent) {
  cls_Collection c;
  fill(c, 0, {u"b", u"a", u"b"});
  c.RULE = 5;
  EXPECT_EQ(itemsOf(c), (Texts{u"b", u"a", u"b"}));
  c.add(u"c");
  EXPECT_EQ(itemsOf(c), (Texts{u"b", u"a", u"b", u"c"}));
}

// SORT is case-sensitive by code unit, so ä (228) comes last. The rule stays 1, and FIND still
// ignores case, reporting AB at position 3 of the descending order.
TEST(Collection, SortByCodeUnit) {
  cls_Collection c;
  fill(c, 1, {u"b", u"a", u"B", u"ab", u"ä", u"a"});
  c.SORT();
  EXPECT_EQ(itemsOf(c), (Texts{u"B", u"a", u"a", u"ab", u"b", u"ä"}));
  c.SORT(false);
  EXPECT_EQ(itemsOf(c), (Texts{u"ä", u"b", u"ab", u"a", u"a", u"B"}));
  EXPECT_EQ(c.RULE, 1);
  EXPECT_EQ(c.FIND(u"AB"), 3);
}

TEST(Collection, SortComparesWholeCodeUnits) {
  cls_Collection c;
  fill(c, 1, {u"\u0200", u"\u01FF", u"\u00FF", u"\u0100", u"\uFFFF", u"", u"z"});
  c.SORT();
  EXPECT_EQ(itemsOf(c), (Texts{u"", u"z", u"\u00FF", u"\u0100", u"\u01FF", u"\u0200", u"\uFFFF"}));
}

// After list and INFO the capacity equals the count of 2 and slot 0 is empty, even for an empty
// list whose spare slot was written.
TEST(Collection, ListAndInfo) {
  cls_Collection c;
  fill(c, 1, {u"a", u"b"});
  EXPECT_EQ(c.list(u"[", u"|", u"]"), u"[a|b]");
  EXPECT_EQ(c.INFO(), u"a, b");
  EXPECT_EQ(c.MAX(), c.Count());
  EXPECT_EQ(c.ITEM(0), u"");
  cls_Collection e;
  e.ITEM(0, u"spare");
  EXPECT_EQ(e.list(u"[", u"|", u"]"), u"[]");
  EXPECT_EQ(e.ITEM(0), u"");
}

// REMOVECNT removes every case-insensitive match and reports whether any went. DIFFERENCE removes
// a, then C, then the second a, the last item filling each hole: {a, b, C, a, d} becomes {d, b}.
TEST(Collection, RemoveCntAndDifference) {
  cls_Collection c;
  fill(c, 0, {u"a", u"B", u"b", u"c", u"b"});
  EXPECT_TRUE(c.REMOVECNT(u"b"));
  EXPECT_EQ(itemsOf(c), (Texts{u"a", u"c"}));
  EXPECT_FALSE(c.REMOVECNT(u"b"));

  cls_Collection d;
  fill(d, 0, {u"a", u"b", u"C", u"a", u"d"});
  cls_Collection other;
  fill(other, 0, {u"A", u"c", u"x"});
  d.DIFFERENCE(&other);
  EXPECT_EQ(itemsOf(d), (Texts{u"d", u"b"}));
  EXPECT_EQ(itemsOf(other), (Texts{u"A", u"c", u"x"}));
}

// Merged items pass through this list's rule 5: " c" is trimmed, B is refused against b, the empty
// text is dropped and a is sorted in.
TEST(Collection, MergeAddsUnderThisListsRules) {
  cls_Collection c;
  fill(c, 5, {u"b"});
  cls_Collection other;
  fill(other, 0, {u" c", u"B", u"a", u""});
  c.MERGE(&other);
  EXPECT_EQ(itemsOf(c), (Texts{u"a", u"b", u"c"}));

  // Merging a list into itself adds each original item once, without running into the items it
  // appends.
  cls_Collection self;
  fill(self, 0, {u"x", u"y"});
  self.MERGE(&self);
  EXPECT_EQ(itemsOf(self), (Texts{u"x", u"y", u"x", u"y"}));
}

// A null object and a foreign one raise different errors, and both leave the list unchanged.
TEST(Collection, MergeAndDifferenceCheckTheOtherObject) {
  struct Other : Object {
    Text className() const override { return u"cls_Other"; }
  } stranger;
  cls_Collection c;
  fill(c, 1, {u"a"});
  EXPECT_EQ(errorOf([&] { c.MERGE(nullptr); }), err::kObjectNotSet);
  EXPECT_EQ(errorOf([&] { c.MERGE(&stranger); }), err::kTypeMismatch);
  EXPECT_EQ(errorOf([&] { c.DIFFERENCE(nullptr); }), err::kObjectNotSet);
  EXPECT_EQ(errorOf([&] { c.DIFFERENCE(&stranger); }), err::kTypeMismatch);
  EXPECT_EQ(itemsOf(c), Texts{u"a"});
}

TEST(Collection, RemovePattern) {
  // The result counts the removed items. Without keeping order, cat replaces Apple and bee then
  // replaces ant. With "*e" Apple matches but bee does not, and no item is one character long, so
  // ? removes nothing.
  struct Case {
    Text pattern;
    bool ignoreCases, keepOrder;
    int32_t removed;
    Texts expected;
  } cases[] = {
      {u"a*", true, false, 2, {u"cat", u"bee"}},  // cat fills Apple's hole, bee then ant's
      {u"a*", false, false, 1, {u"Apple", u"cat", u"bee"}},
      {u"a*", true, true, 2, {u"bee", u"cat"}},
      {u"*e", true, true, 1, {u"ant", u"bee", u"cat"}},  // bee: the run after * matches its first e only
      {u"?", true, false, 0, {u"Apple", u"ant", u"bee", u"cat"}},
      {u"*", true, false, 4, {}},
  };
  for (const auto& tc : cases) {
    cls_Collection c;
    fill(c, 1, {u"Apple", u"ant", u"bee", u"cat"});
    EXPECT_EQ(c.REMOVEPATTERN(tc.pattern, tc.ignoreCases, tc.keepOrder), tc.removed) << toUtf8(tc.pattern);
    EXPECT_EQ(itemsOf(c), tc.expected) << toUtf8(tc.pattern) << tc.ignoreCases << tc.keepOrder;
  }
}

// A single item is returned whatever the draw.
TEST(Collection, ItemRandom) {
  cls_Collection e;
  EXPECT_EQ(e.ITEMRANDOM(), u"");
  cls_Collection one;
  fill(one, 1, {u"only"});
  for (double u : {0.0, 0.5, 0.999}) {
    RandomSourceOverride fixed([u] { return u; });
    EXPECT_EQ(one.ITEMRANDOM(), u"only");
  }
  cls_Collection c;
  fill(c, 1, {u"a", u"b", u"c"});
  // r = whole part of u * (Count + 1) + 1, lowered to Count: the last item is twice as likely.
  struct Case {
    double u;
    Text expected;
  } cases[] = {{0.0, u"a"},  {0.24, u"a"},  {0.25, u"b"}, {0.5, u"c"},
               {0.75, u"c"}, {0.999, u"c"}, {-1.0, u"a"}};
  for (const auto& tc : cases) {
    RandomSourceOverride fixed([u = tc.u] { return u; });
    EXPECT_EQ(c.ITEMRANDOM(), tc.expected) << tc.u;
  }
}

// For {0.5, 0.2, 0.0}: 0.5 gives r = 3 and takes c, then 0.2 with n = 2 gives r = 1 and takes a.
// For {0.3, 0.4, 0.0}: 0.3 takes b while 3 moves into its place, then 0.4 gives r = 2, which now
// holds c.
TEST(Collection, SortRandomDrawsFromThePositionPool) {
  struct Case {
    std::deque<double> draws;
    Texts expected;
  } cases[] = {
      // pool 1,2,3: r = 1 takes a and moves 3 to the front; then r = 2 (0.9 lowered) takes 2
      {{0.0, 0.9, 0.0}, {u"a", u"b", u"c"}},
      {{0.5, 0.2, 0.0}, {u"c", u"a", u"b"}},
      {{0.99, 0.2, 0.0}, {u"c", u"a", u"b"}},  // the biased draw: 0.5 and 0.99 both give r = n
      {{0.3, 0.4, 0.0}, {u"b", u"c", u"a"}},
  };
  for (const auto& tc : cases) {
    cls_Collection c;
    fill(c, 1, {u"a", u"b", u"c"});
    RandomSourceOverride fixed(draws(tc.draws));
    c.SORTRANDOM();
    EXPECT_EQ(itemsOf(c), tc.expected);
    EXPECT_EQ(c.MAX(), 3);
  }
}

// Re-adding under rule 5 trims " " to empty text and drops it, refuses a after A and sorts the
// rest. The capacity ends at the count and the step of 3 stays.
TEST(Collection, SortRandomAppliesTheRulesAndKeepsTheBuffer) {
  cls_Collection c;
  fill(c, 5, {u"b", u"a", u"A", u" ", u"c"});
  c.buffer(3);
  RandomSourceOverride first([] { return 0.0; });  // draws b, c, " ", A, a
  c.SORTRANDOM();
  EXPECT_EQ(itemsOf(c), (Texts{u"A", u"b", u"c"}));  // sorted, unique, no empty text
  EXPECT_EQ(c.RULE, 5);
  EXPECT_EQ(c.buffer(), 3);
  EXPECT_EQ(c.MAX(), 3);
  EXPECT_EQ(c.FIND(u"C"), 3);
}

// Every operation against a plain model with linear scans: the search index must never
// drift from the items, whatever mix of changes comes before a search.
TEST(Collection, SearchesAgreeWithAScanAfterAnyMixOfChanges) {
  // The fixed seed 7 repeats the same operations on every run. Positions range from 0 to Count +
  // 1, so slot 0 and one past the end are hit as well.
  std::mt19937 rng(7);
  const Texts pool{u"a", u"A", u"b", u"c", u"C", u"d", u"", u"e"};
  for (int32_t rule : {0, 1, 4, 5, 16, 9}) {
    cls_Collection c;
    c.RULE = rule;
    for (int step = 0; step < 3000; ++step) {
      const Text& t = pool[rng() % pool.size()];
      const int32_t at = static_cast<int32_t>(rng() % (c.Count() + 2));
      switch (rng() % 12) {
        case 0:
          c.add(t);
          break;
        case 1:
          c.ADDQUICK(t);
          break;
        case 2:
          c.INSERT(t, at);
          break;
        case 3:
          c.REMOVE(at);
          break;
        case 4:
          c.REMOVEKEEPORDER(at);
          break;
        case 5:
          c.ITEM(at, t);
          break;
        case 6:
          c.REMOVECNT(t);
          break;
        case 7:
          c.SORT(rng() % 2);
          break;
        case 8:
          c.ITEMFIRST(t);
          break;
        case 9:
          c.ITEMLAST(t);
          break;
        case 10:
          c.CUT(c.Count() - 1);
          break;
        default:
          c.add(t);
          c.add(t);
          break;
      }
      for (const Text& probe : pool) {
        // The model is the first position whose upper-cased item equals the upper-cased probe, or
        // -1 when there is none.
        int32_t expected = -1;
        for (int32_t i = 1; i <= c.Count() && expected == -1; ++i)
          if (upper(c.ITEM(i)) == upper(probe)) expected = i;
        ASSERT_EQ(c.FIND(probe), expected) << "rule " << rule << " step " << step;
        ASSERT_EQ(c.EXISTS(probe), expected != -1);
      }
      ASSERT_LE(c.Count(), c.MAX());
    }
  }
}
