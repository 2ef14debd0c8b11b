#include "platform/runtime/Text.h"

#include <gtest/gtest.h>

#include "platform/runtime/Error.h"

using namespace vix;

TEST(Text, Utf8RoundTripAndInvalidInput) {
  const std::string german = "Grüße aus Köln – 5 €";
  EXPECT_EQ(toUtf8(fromUtf8(german)), german);
  EXPECT_EQ(fromUtf8("\xF0\x9F\x98\x80").size(), 2u);  // one surrogate pair
  struct Case {
    std::string in;
    Text out;
  };
  const Case cases[] = {
      {"\xC3", u"\xFFFD"},  // truncated sequence
      {"a\xFF"
       "b",
       u"a\xFFFD"
       "b"},                        // byte that never starts a sequence
      {"\xC0\xAF", u"\xFFFD"},      // overlong form
      {"\xED\xA0\x80", u"\xFFFD"},  // encoded surrogate
      {"\xE2\x82", u"\xFFFD"},      // cut inside a three-byte sequence
  };
  for (const auto& c : cases) EXPECT_EQ(fromUtf8(c.in), c.out) << c.in;
  EXPECT_EQ(toUtf8(Text(1, char16_t(0xD800))), "\xEF\xBF\xBD");  // lone surrogate
}

TEST(Text, EveryAnsiByteRoundTrips) {
  for (int b = 0; b < 256; ++b) {
    const char16_t ch = ansiToChar(static_cast<unsigned char>(b));
    EXPECT_EQ(charToAnsi(ch), b) << b;
    EXPECT_EQ(static_cast<unsigned char>(toAnsi(Text(1, ch))[0]), b) << b;
  }
  EXPECT_EQ(ansiToChar(0x80), u'€');
  EXPECT_EQ(ansiToChar(0x81), char16_t(0x81));
  EXPECT_EQ(ansiToChar(0x9D), char16_t(0x9D));
  EXPECT_EQ(toAnsi(u"Ж\x2603"), "??");  // outside the code page
  EXPECT_EQ(charToAnsi(0x85), -1);      // a C1 control that Windows-1252 puts elsewhere
}

TEST(Text, CaseMappingIsFixedAndOneToOne) {
  struct Case {
    char16_t lower, upper;
  };
  const Case pairs[] = {{u'a', u'A'}, {u'ä', u'Ä'}, {u'ö', u'Ö'}, {u'ü', u'Ü'}, {u'ÿ', u'Ÿ'},
                        {u'ā', u'Ā'}, {u'ł', u'Ł'}, {u'ž', u'Ž'}, {u'α', u'Α'}, {u'ω', u'Ω'},
                        {u'ά', u'Ά'}, {u'я', u'Я'}, {u'ё', u'Ё'}, {u'ѣ', u'Ѣ'}};
  for (const auto& p : pairs) {
    EXPECT_EQ(toUpper(p.lower), p.upper) << int(p.lower);
    EXPECT_EQ(toLower(p.upper), p.lower) << int(p.upper);
  }
  for (char16_t same : {u'ß', u'µ', u'1', u'€', u'÷', u'×'}) {
    EXPECT_EQ(toUpper(same), same);
    EXPECT_EQ(toLower(same), same);
  }
  EXPECT_EQ(upper(u"straße"), u"STRAßE");
  EXPECT_EQ(toUpper(u'ς'), u'Σ');
}

TEST(Text, CharacterFunctionsAndBounds) {
  EXPECT_EQ(charCode(u"Ab"), 65);
  EXPECT_EQ(charOf(228), u"ä");
  EXPECT_EQ(charOf(-1), Text(1, char16_t(0xFFFF)));
  EXPECT_THROW(charCode(u""), VixError);
  EXPECT_THROW(charOf(65536), VixError);
  EXPECT_EQ(mid(u"abcdef", 2, 3), u"bcd");
  EXPECT_EQ(mid(u"abc", 5), u"");
  EXPECT_EQ(mid(u"abc", 2), u"bc");
  EXPECT_EQ(left(u"abc", 10), u"abc");
  EXPECT_EQ(right(u"abc", 2), u"bc");
  EXPECT_EQ(inStr(u"abcabc", u"c", 4), 6);
  EXPECT_EQ(inStr(u"abc", u"", 2), 2);
  EXPECT_EQ(inStr(u"", u""), 0);
  EXPECT_EQ(trim(u"  a b\t "), u"a b\t");
  try {
    mid(u"abc", 0);
    FAIL();
  } catch (const VixError& e) {
    EXPECT_EQ(e.number(), 5);
  }
  EXPECT_THROW(left(u"abc", -1), VixError);
}
