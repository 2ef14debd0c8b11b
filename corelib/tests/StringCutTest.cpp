/*
 * Checks the cutting helpers reached through STRING().CUT(): text before or after the first or
 * last occurrence of a part, text between two delimiters, removal of characters and blanks,
 * collapsing of repeats, trimming, fitting text to a width, and phonetic keys of German words.
 * Each test runs a table of cases through the object that cut() fetches on every call, and the
 * last test checks that CUT() always returns that same object.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "corelib/cls_String.h"
#include "corelib/cls_StringCut.h"
#include "platform/runtime/Error.h"

using namespace vix;

namespace {

cls_StringCut& cut() {
  return STRING().CUT();
}

}  // namespace

TEST(StringCut, CutsAtFirstAndLast) {
  struct Case {
    Text text, part;
    Text fromFirst, fromLast, toFirst, toLast;
  };
  // Traced on the first row, "a=b=c" with "=": FROMFIRST keeps the text before the first "=" (a),
  // FROMLAST the text before the last (a=b), TOFIRST the text after the first (b=c) and TOLAST the
  // text after the last (c).
  const Case cases[] = {
      {u"a=b=c", u"=", u"a", u"a=b", u"b=c", u"c"},
      {u"a==b", u"==", u"a", u"a", u"b", u"b"},
      {u"=", u"=", u"", u"", u"", u""},
      // An empty part is found at the start by the first search and at the end by the last.
      {u"abc", u"", u"", u"abc", u"abc", u""},
      {u"Köln\\Dom", u"\\", u"Köln", u"Köln", u"Dom", u"Dom"},
  };
  for (const auto& c : cases) {
    const std::string at = toUtf8(c.text) + " / " + toUtf8(c.part);
    EXPECT_EQ(cut().FROMFIRST(c.text, c.part), c.fromFirst) << at;
    EXPECT_EQ(cut().FROMLAST(c.text, c.part), c.fromLast) << at;
    EXPECT_EQ(cut().TOFIRST(c.text, c.part), c.toFirst) << at;
    EXPECT_EQ(cut().TOLAST(c.text, c.part), c.toLast) << at;
  }
}

TEST(StringCut, CutsWhenThePartIsMissing) {
  struct Case {
    Text text, part;
    bool emptyIfNotFound;
    Text fromFirst, fromLast, toFirst, toLast;
  };
  // The third argument decides what a missing part yields. False returns the whole text from all
  // four cuts, and true returns empty text. The "B" row misses although "b" is present.
  const Case cases[] = {
      {u"abc", u"=", false, u"abc", u"abc", u"abc", u"abc"},
      {u"abc", u"=", true, u"", u"", u"", u""},
      {u"", u"", false, u"", u"", u"", u""},
      {u"abc", u"B", false, u"abc", u"abc", u"abc", u"abc"},  // binary compare
  };
  for (const auto& c : cases) {
    const bool e = c.emptyIfNotFound;
    EXPECT_EQ(cut().FROMFIRST(c.text, c.part, e), c.fromFirst);
    EXPECT_EQ(cut().FROMLAST(c.text, c.part, e), c.fromLast);
    EXPECT_EQ(cut().TOFIRST(c.text, c.part, e), c.toFirst);
    EXPECT_EQ(cut().TOLAST(c.text, c.part, e), c.toLast);
  }
  // The defaults differ: the text before keeps the text, the text after is empty.
  EXPECT_EQ(cut().FROMFIRST(u"abc", u"="), u"abc");
  EXPECT_EQ(cut().FROMLAST(u"abc", u"="), u"abc");
  EXPECT_EQ(cut().TOFIRST(u"abc", u"="), u"");
  EXPECT_EQ(cut().TOLAST(u"abc", u"="), u"");
}

TEST(StringCut, PartBetween) {
  struct Case {
    Text text, from, to, expected;
  };
  // No opening delimiter gives empty text, and no closing one runs to the end. The first closing
  // after the opening ends the part, and a closing that comes before the opening is ignored.
  const Case cases[] = {
      {u"x[abc]y", u"[", u"]", u"abc"}, {u"xabc]y", u"[", u"]", u""}, {u"x[abc", u"[", u"]", u"abc"},
      {u"x[a]b]", u"[", u"]", u"a"},    {u"]x[a]", u"[", u"]", u"a"}, {u"x[]y", u"[", u"]", u""},
  };
  for (const auto& c : cases) EXPECT_EQ(cut().Part(c.text, c.from, c.to), c.expected) << toUtf8(c.text);
}

TEST(StringCut, RemovingCharacters) {
  EXPECT_EQ(cut().CHAR(u"a-b-c", u"-"), u"abc");
  EXPECT_EQ(cut().CHAR(u"aaa", u"aa"), u"a");  // occurrences do not overlap
  EXPECT_EQ(cut().CHAR(u"abc", u""), u"abc");
  EXPECT_EQ(cut().CHAR(u"", u"a"), u"");
  EXPECT_EQ(cut().SPACES(u" a b "), u"ab");
  // The explicit length 6 keeps the embedded NUL in the text. SPACES drops it along with the blank
  // but keeps the tab.
  EXPECT_EQ(cut().SPACES(Text(u"a\0b c\t", 6)), u"abc\t");
  EXPECT_EQ(cut().IDENT(u" Ab Cd ").text(), u"ABCD");
  EXPECT_EQ(cut().IDENT(u"Größe x").text(), u"GRÖßEX");
  EXPECT_EQ(cut().IDENT(u"ı İ").text(), u"Iİ");
  EXPECT_EQ(cut().VALID(u"C:\\a/b.c,d;e<f>g?h*i").text(), u"Cabcdefghi");
  // With a second argument, only the listed characters are removed, and an empty list removes
  // none.
  EXPECT_EQ(cut().VALID(u"a-b_c", u"-_").text(), u"abc");
  EXPECT_EQ(cut().VALID(u"a.b", u"").text(), u"a.b");
}

TEST(StringCut, DoublesAndEnds) {
  struct Case {
    Text in, expected;
  };
  // Each run of one character shrinks to a single one, compared exactly, so in aaBBbc the BB
  // shrinks but B and b stay side by side.
  const Case doubles[] = {
      {u"aaBBbc", u"aBbc"}, {u"", u""}, {u"a", u"a"}, {u"  x  ", u" x "}, {u"ßßs", u"ßs"}};
  for (const auto& c : doubles) EXPECT_EQ(cut().DOUBLES(c.in), c.expected) << toUtf8(c.in);
  EXPECT_EQ(cut().ENDS(u"  a b  "), u"a b");
  // Only blanks are trimmed, so the leading tab survives.
  EXPECT_EQ(cut().ENDS(u"\ta "), u"\ta");
  EXPECT_EQ(cut().ENDS(u"   "), u"");
}

TEST(StringCut, LengthPadsAndShortens) {
  struct Case {
    Text text;
    int32_t len;
    Text part;
    bool alignLeft, usePoints;
    Text expected;
  };
  // Traced on the first row: with alignLeft false the end is kept, and usePoints spends three of
  // the six places on "...", leaving fgh. At width 3 there is no room for points. Padding repeats
  // the first character of the part, so "xy" pads with x. An empty part is accepted as long as
  // nothing needs padding.
  const Case cases[] = {
      {u"abcdefgh", 6, u" ", false, true, u"...fgh"},  {u"abcdefgh", 6, u" ", true, true, u"abc..."},
      {u"abcdefgh", 3, u" ", false, true, u"fgh"},  // too narrow for points
      {u"abcdefgh", 3, u" ", true, true, u"abc"},      {u"abcdefgh", 4, u" ", false, true, u"...h"},
      {u"abcdefgh", 6, u" ", false, false, u"cdefgh"},  // shortening keeps the end
      {u"abcdefgh", 6, u" ", true, false, u"abcdef"},  {u"abcdefgh", 0, u" ", true, true, u""},
      {u"ab", 5, u" ", true, false, u"ab   "},         {u"ab", 5, u" ", false, false, u"   ab"},
      {u"ab", 5, u"0", true, false, u"ab000"},         {u"ab", 5, u"xy", false, true, u"xxxab"},
      {u"abc", 3, u"", false, true, u"abc"},           {u"", 2, u"-", true, false, u"--"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cut().Length(c.text, c.len, c.part, c.alignLeft, c.usePoints).text(), c.expected)
        << toUtf8(c.text) << " to " << c.len;
  }
  EXPECT_EQ(cut().Length(u"ab", 5).text(), u"ab   ");  // left-aligned by default
}

TEST(StringCut, LengthRefusesNegativeWidthAndEmptyPad) {
  struct Case {
    Text text;
    int32_t len;
    Text part;
  };
  // The third row differs from the accepted row with "abc", width 3 and an empty part only in that
  // padding is needed here.
  const Case cases[] = {{u"abc", -1, u" "}, {u"", -1, u" "}, {u"ab", 5, u""}};
  for (const auto& c : cases) {
    EXPECT_THAT([&] { cut().Length(c.text, c.len, c.part); },
                testing::Throws<VixError>(testing::Property(&VixError::number, err::kInvalidCall)))
        << toUtf8(c.text) << " to " << c.len;
  }
}

TEST(StringCut, PhoneticKeysOfGermanWords) {
  struct Case {
    Text word, key;
  };
  // Spellings that sound alike must meet. For example, Straße and Strasse both give ZDRAZE; Meier,
  // Meyer, Maier and Mayer all give MEIA; and Vogel and Fogel both give WOKEL.
  const Case cases[] = {
      {u"", u""},
      {u"Seite", u"ZEIDE"},
      {u"Saite", u"ZEIDE"},
      {u"Stadt", u"ZDAD"},
      {u"Statt", u"ZDAD"},
      {u"Straße", u"ZDRAZE"},
      {u"Strasse", u"ZDRAZE"},
      {u"Schule", u"SCHULE"},  // the folded SCH comes back whole, its H included
      {u"Fichte", u"WICHDE"},
      {u"Meier", u"MEIA"},
      {u"Meyer", u"MEIA"},
      {u"Maier", u"MEIA"},
      {u"Mayer", u"MEIA"},
      {u"Müller", u"MÜLA"},
      {u"Mueller", u"MÜLA"},
      {u"Schmidt", u"SCHMID"},
      {u"Schmitt", u"SCHMID"},
      {u"Vogel", u"WOKEL"},
      {u"Fogel", u"WOKEL"},
      {u"Philipp", u"WILIP"},
      {u"Fischer", u"WISCHA"},
      // "Ä" becomes "E" before "AE" becomes "Ä", so the two spellings part.
      {u"Schäfer", u"SCHEWA"},
      {u"Schaefer", u"SCHÄWA"},
      {u"Hesse", u"ÄZE"},
  };
  for (const auto& c : cases) EXPECT_EQ(cut().PHOENETIC(c.word), c.key) << toUtf8(c.word);
}

TEST(StringCut, PartIsMadeOnce) {
  EXPECT_EQ(&STRING().CUT(), &STRING().CUT());
}
