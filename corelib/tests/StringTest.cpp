/*
 * Checks searching, replacing, reversing, counting and wildcard matching on STRING(), plus its
 * ASCII constants and the comparison that ignores surrounding blanks and case. Positions are
 * 1-based, with 0 meaning not found, and a start below 1 is an invalid call.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "corelib/cls_String.h"
#include "corelib/cls_StringASCII.h"
#include "corelib/cls_StringCompare.h"
#include "platform/runtime/Error.h"

using namespace vix;

namespace {

auto raisesInvalidCall() {
  return testing::Throws<VixError>(testing::Property(&VixError::number, err::kInvalidCall));
}

}  // namespace

TEST(String, SearchFirstAndLast) {
  struct Case {
    Text text, part;
    int32_t direction;
    int32_t expected;
  };
  // Direction 0 searches from the front, direction 1 from the back, and any other value gives 0.
  // The search is case-sensitive. An empty part is found at 1 from the front and at length plus
  // one from the back, so abc gives 4, and aaa searched from the back for aa gives 2.
  const Case cases[] = {
      {u"abcabc", u"bc", 0, 2}, {u"abcabc", u"bc", 1, 5}, {u"ab", u"abc", 1, 0}, {u"ab", u"abc", 0, 0},
      {u"abc", u"x", 0, 0},     {u"abc", u"x", 1, 0},     {u"abc", u"", 0, 1},   {u"abc", u"", 1, 4},
      {u"", u"", 0, 0},         {u"", u"a", 1, 0},        {u"aaa", u"aa", 1, 2}, {u"abc", u"b", 2, 0},
      {u"abc", u"b", -1, 0},    {u"aBc", u"b", 0, 0},     {u"äöü", u"ü", 0, 3},  {u"abc", u"abc", 1, 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(STRING().SEARCH(c.text, c.part, c.direction), c.expected)
        << toUtf8(c.text) << " / " << toUtf8(c.part) << " dir " << c.direction;
  }
  EXPECT_EQ(STRING().SEARCH(u"abcabc", u"bc", 0, true), 0);
  EXPECT_EQ(STRING().SEARCH(u"abcabc", u"bc", 1, true), 0);
}

TEST(String, ReplaceModesAndResults) {
  struct Case {
    Text text, search, with;
    int32_t mode;
    Text expected;
  };
  // Mode 0 replaces every occurrence, mode 1 the first and mode 2 the last, scanning left to right
  // without overlap, so aaaa with aa replaced by a gives aa. An empty search text changes nothing.
  const Case cases[] = {
      {u"1,5,7", u",", u".", 0, u"1.5.7"},
      {u"aba", u"a", u"aa", 0, u"aabaa"},  // inserted text is not searched again
      {u"aaaa", u"aa", u"a", 0, u"aa"},
      {u"xax", u"x", u"y", 1, u"yax"},
      {u"xax", u"x", u"y", 2, u"xay"},
      {u"abc", u"", u"y", 0, u"abc"},
      {u"abc", u"", u"y", 1, u"abc"},
      {u"abc", u"", u"y", 2, u"abc"},
      {u"abc", u"z", u"y", 0, u"abc"},
      {u"abc", u"z", u"y", 2, u"abc"},
      {u"abc", u"abc", u"", 0, u""},
      {u"", u"a", u"b", 0, u""},
      {u"Straße", u"ß", u"ss", 0, u"Strasse"},
  };
  for (const auto& c : cases) {
    Text text = c.text;
    const Variant result = STRING().REPLACE(text, c.search, c.with, c.mode);
    EXPECT_EQ(result.text(), c.expected) << toUtf8(c.text) << " mode " << c.mode;
    // The text argument stays untouched, and the result comes only through the return value.
    EXPECT_EQ(text, c.text) << "argument changed: " << toUtf8(c.text);
  }
}

TEST(String, ReplaceInPlaceReturnsOnlyFirstOrLastChange) {
  struct Case {
    Text text;
    int32_t mode;
    Text changed;
    bool returnsText;
  };
  // In place, the text itself changes, but a text is returned only when mode 1 or 2 made a change.
  // Mode 0, no match and an odd mode all return Empty.
  const Case cases[] = {
      {u"x1x", 0, u"y1y", false}, {u"x1x", 1, u"y1x", true},  {u"x1x", 2, u"x1y", true},
      {u"abc", 1, u"abc", false}, {u"abc", 0, u"abc", false}, {u"x1x", 3, u"x1x", false},
  };
  for (const auto& c : cases) {
    Text text = c.text;
    const Variant result = STRING().REPLACE(text, u"x", u"y", c.mode, false, false);
    EXPECT_EQ(text, c.changed) << "mode " << c.mode;
    if (c.returnsText) {
      EXPECT_EQ(result.text(), c.changed) << "mode " << c.mode;
    } else {
      EXPECT_TRUE(result.isEmpty()) << "mode " << c.mode;
    }
  }
}

TEST(String, ReplaceOddModesAndPatternsChangeNothing) {
  for (int32_t mode : {-1, 3, 99}) {
    Text text = u"xax";
    EXPECT_TRUE(STRING().REPLACE(text, u"x", u"y", mode).isEmpty());
    EXPECT_EQ(text, u"xax");
  }
  for (int32_t mode : {0, 1, 2}) {
    Text text = u"xax";
    // With the fifth argument set, nothing is replaced, and the unchanged text is returned unless
    // the sixth argument is false, in which case the result is Empty.
    EXPECT_EQ(STRING().REPLACE(text, u"x", u"y", mode, true).text(), u"xax");
    EXPECT_TRUE(STRING().REPLACE(text, u"x", u"y", mode, true, false).isEmpty());
    EXPECT_EQ(text, u"xax");
  }
}

TEST(String, ReplaceWithItsOwnArgument) {
  Text text = u"abab";
  STRING().REPLACE(text, text, u"-", 0, false, false);
  EXPECT_EQ(text, u"-");
  text = u"ab";
  // The replacement is the text as it was before the change, so the a in ab becomes ab, giving
  // abb.
  STRING().REPLACE(text, u"a", text, 0, false, false);
  EXPECT_EQ(text, u"abb");
}

TEST(String, Reverse) {
  EXPECT_EQ(STRING().REVERSE(u"abc"), u"cba");
  EXPECT_EQ(STRING().REVERSE(u""), u"");
  EXPECT_EQ(STRING().REVERSE(u"Köln"), u"nlöK");
}

TEST(String, CountOccurrences) {
  struct Case {
    Text text, search;
    bool pattern, ignoreCases;
    int32_t beginAt;
    int32_t expected;
  };
  // Unlike REPLACE, counting lets occurrences overlap, so aaa holds aa twice, and beginAt is
  // 1-based. With patterns, each start position where the pattern matches the rest of the text
  // counts, so the empty pattern gives 3 for abc.
  const Case cases[] = {
      {u"aaa", u"aa", false, false, 1, 2},  // overlapping occurrences count
      {u"abc", u"b", false, false, 4, 0},
      {u"abc", u"b", false, false, 3, 0},
      {u"abcb", u"b", false, false, 3, 1},
      {u"aAa", u"a", false, false, 1, 2},
      {u"aAa", u"a", false, true, 1, 3},
      {u"äÄ", u"Ä", false, true, 1, 2},
      {u"abc", u"", false, false, 1, 0},
      {u"", u"a", false, false, 1, 0},
      // With patterns: the positions where the pattern matches the start of the rest.
      {u"abcabc", u"a?c", true, false, 1, 2},
      {u"abcabc", u"A?C", true, true, 1, 2},
      {u"abcabc", u"A?C", true, false, 1, 0},
      {u"abcabc", u"b", true, false, 3, 1},
      {u"abc", u"", true, false, 1, 3},
      {u"abc", u"*", true, false, 2, 2},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(STRING().Count(c.text, c.search, c.pattern, c.ignoreCases, c.beginAt), c.expected)
        << toUtf8(c.text) << " / " << toUtf8(c.search) << " pattern " << c.pattern << " at " << c.beginAt;
  }
}

TEST(String, MatchWildcards) {
  struct Case {
    Text text, pattern;
    bool ignoreCases;
    int32_t startPos;
    bool expected;
  };
  // Matching does not backtrack: after a star, the next literal run is taken at its first
  // occurrence. In a.txt.txt the star stops before the first .txt, the pattern then ends with .txt
  // left over, and the match fails. An empty text matches * and the empty pattern but not **.
  const Case cases[] = {
      {u"readme.txt", u"*.TXT", true, 1, true},
      {u"readme.txt", u"*.TXT", false, 1, false},
      {u"readme.txt", u"*.txt", false, 1, true},
      {u"abc", u"a?c", false, 1, true},
      {u"abc", u"a*", false, 1, true},
      {u"abc", u"ab", false, 1, false},
      {u"abc", u"abc", false, 1, true},
      {u"abc", u"*", false, 1, true},
      {u"abc", u"", false, 1, false},
      {u"", u"*", false, 1, true},
      {u"", u"", false, 1, true},
      {u"", u"?", false, 1, false},
      {u"", u"**", false, 1, false},
      {u"", u"*", false, 7, true},  // the start plays no part in an empty text
      // No backtracking: a run after a star is taken at its first occurrence.
      {u"a.txt", u"*.txt", false, 1, true},
      {u"a.txt.txt", u"*.txt", false, 1, false},
      {u"ab", u"*?", false, 1, false},
      {u"a", u"*?", false, 1, true},
      {u"abc", u"*b*", false, 1, true},
      {u"abc", u"*c?", false, 1, false},
      {u"abc", u"*x*", false, 1, false},
      {u"abc", u"a**c", false, 1, true},
      {u"abc", u"?b", false, 1, false},
      // "?" steps on without a character being there.
      {u"a", u"a?", false, 1, false},
      {u"ab", u"???", false, 1, false},
      {u"ab", u"a???*", false, 1, true},
      // From a later start the rest of the text is matched.
      {u"xabc", u"abc", false, 2, true},
      {u"xabc", u"abc", false, 1, false},
      {u"abc", u"", false, 4, true},
      {u"abc", u"a", false, 9, false},
      {u"KÖLN.vix", u"köln.*", true, 1, true},
      {u"Köln", u"KÖLN", false, 1, false},
      // The dotless and the dotted i are two letters.
      {u"ı", u"İ", true, 1, false},
      {u"ı", u"I", true, 1, true},
      {u"ǎạ", u"ǍẠ", true, 1, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(STRING().MATCH(c.text, c.pattern, c.ignoreCases, c.startPos), c.expected)
        << toUtf8(c.text) << " ~ " << toUtf8(c.pattern) << " ignore " << c.ignoreCases << " at "
        << c.startPos;
  }
}

TEST(String, StartsBelowOneAreInvalidCalls) {
  // A start of -5 fails even on an empty text, where a start of 7 plays no part.
  EXPECT_THAT([] { STRING().MATCH(u"abc", u"a*", false, 0); }, raisesInvalidCall());
  EXPECT_THAT([] { STRING().MATCH(u"", u"*", false, -5); }, raisesInvalidCall());
  EXPECT_THAT([] { STRING().Count(u"abc", u"a", false, false, 0); }, raisesInvalidCall());
  EXPECT_THAT([] { STRING().Count(u"abc", u"a", true, false, -1); }, raisesInvalidCall());
}

TEST(String, AsciiConstants) {
  EXPECT_EQ(STRING().ASCII().CR(), Text(1, char16_t(13)));
  EXPECT_EQ(STRING().ASCII().BS(), Text(1, char16_t(8)));
  EXPECT_EQ(STRING().ASCII().TABS(), Text(1, char16_t(9)));
  // CRC is the two-character pair 13, 10, and the next line checks that ASCII() hands out one
  // object.
  EXPECT_EQ(STRING().ASCII().CRC(), (Text{char16_t(13), char16_t(10)}));
  EXPECT_EQ(&STRING().ASCII(), &STRING().ASCII());
}

TEST(String, CompareEqualIgnoresBlanksAroundAndCase) {
  struct Case {
    Text a, b;
    bool expected;
  };
  // Only blanks around the text are ignored, so a tab or a blank inside still counts. Case is
  // folded for ß, umlauts, and accented and full-width letters. The dotless ı equals I, but
  // neither ı nor i equals the dotted İ.
  const Case cases[] = {
      {u" Abc ", u"aBC", true},  {u"a b", u"ab", false},       {u"", u"   ", true},
      {u"\tabc", u"abc", false}, {u"straße", u"STRAßE", true}, {u"äb ", u"  ÄB", true},
      {u"abc", u"abd", false},   {u"abc", u"abcd", false},     {u"ı", u"İ", false},
      {u"ı", u"I", true},        {u"İ", u"i", false},          {u"ǎ ạ ａ", u"Ǎ Ạ Ａ", true},
  };
  for (const auto& c : cases) {
    // EQUAL and EQUALBV must agree on every row.
    EXPECT_EQ(STRING().COMPARE().EQUAL(c.a, c.b), c.expected) << toUtf8(c.a) << " = " << toUtf8(c.b);
    EXPECT_EQ(STRING().COMPARE().EQUALBV(c.a, c.b), c.expected) << toUtf8(c.a) << " = " << toUtf8(c.b);
  }
}
