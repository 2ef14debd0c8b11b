#include "platform/runtime/Text.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/runtime/Error.h"

using namespace vix;

TEST(Text, Utf8RoundTripAndInvalidInput) {
  const std::string german = "Grüße aus Köln – 5 €";
  EXPECT_EQ(toUtf8(fromUtf8(german)), german);
  EXPECT_TRUE(isUtf8(german));
  EXPECT_EQ(fromUtf8("\xF0\x9F\x98\x80").size(), 2u);  // one surrogate pair
  // Every byte that is no part of a well-formed sequence stands for itself and comes back.
  struct Case {
    std::string in;
    Text out;
  };
  const Case cases[] = {
      {"\xC3", u"\xDCC3"},  // truncated sequence
      {"a\xFF"
       "b",
       u"a\xDCFF"
       "b"},                                              // byte that never starts a sequence
      {"\xC0\xAF", u"\xDCC0\xDCAF"},                      // overlong form
      {"\xED\xA0\x80", u"\xDCED\xDCA0\xDC80"},            // encoded surrogate
      {"\xED\xB3\xA4", u"\xDCED\xDCB3\xDCA4"},            // the encoded form of an escape itself
      {"\xE2\x82", u"\xDCE2\xDC82"},                      // cut inside a three-byte sequence
      {"\xE2\x82\xAC\x80", u"€\xDC80"},                   // a stray continuation after a whole one
      {"\xF4\x90\x80\x80", u"\xDCF4\xDC90\xDC80\xDC80"},  // beyond U+10FFFF
      {"Daten-\xE4.txt", u"Daten-\xDCE4.txt"},            // Latin-1
      {"Daten-\x80\x9F.txt", u"Daten-\xDC80\xDC9F.txt"},  // CP1252
      {"\xC3\xA4\xE4", u"ä\xDCE4"},                       // UTF-8 and Latin-1 in one name
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fromUtf8(c.in), c.out) << c.in;
    EXPECT_EQ(toUtf8(fromUtf8(c.in)), c.in) << c.in;
    EXPECT_FALSE(isUtf8(c.in)) << c.in;
  }
  EXPECT_EQ(toUtf8(Text(1, char16_t(0xD800))), "\xEF\xBF\xBD");  // lone surrogate of no byte
  EXPECT_EQ(toUtf8(Text(1, char16_t(0xDC7F))), "\xEF\xBF\xBD");  // would be an ASCII byte
  EXPECT_EQ(shownUtf8(fromUtf8("Daten-\xE4 \xC3\xA4.txt")), "Daten-\\xe4 ä.txt");
  // A character outside the Basic Multilingual Plane whose low half has an escape's value
  // (U+F3CF3 is DB8F DCF3).
  EXPECT_EQ(shownUtf8(fromUtf8("\xF3\xB3\xB3\xB3\xE4")), "\xF3\xB3\xB3\xB3\\xe4");
}

TEST(Text, EveryByteStringRoundTripsAndDifferentOnesStayDifferent) {
  // All one- and two-byte strings and a sample of three-byte ones: fromUtf8 is one to one.
  std::set<Text> seen;
  size_t count = 0;
  const auto check = [&](const std::string& pBytes) {
    const Text text = fromUtf8(pBytes);
    EXPECT_EQ(toUtf8(text), pBytes);
    EXPECT_TRUE(seen.insert(text).second);
    ++count;
  };
  for (int a = 0; a < 256; ++a) {
    check(std::string(1, char(a)));
    for (int b = 0; b < 256; ++b) check(std::string{char(a), char(b)});
  }
  for (int a = 0xC0; a < 0x100; a += 3)
    for (int b = 0x70; b < 0xC0; b += 5)
      for (int c = 0x70; c < 0xC0; c += 7) check(std::string{char(a), char(b), char(c)});
  EXPECT_EQ(seen.size(), count);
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

// Letters of every script follow their one-character Unicode case; the dotless and the dotted
// i are two letters, each with the case partner of its own.
TEST(Text, CaseMappingFollowsTheUnicodeDataAcrossThePlane) {
  struct Case {
    const char* what;
    char16_t ch, up, low;
  };
  const Case cases[] = {
      {"dotless i", u'ı', u'I', u'ı'},
      {"dotted capital I", u'İ', u'İ', u'i'},
      {"i", u'i', u'I', u'i'},
      {"I", u'I', u'I', u'i'},
      {"a with caron", u'ǎ', u'Ǎ', u'ǎ'},
      {"A with caron", u'Ǎ', u'Ǎ', u'ǎ'},
      {"a with dot below", u'ạ', u'Ạ', u'ạ'},
      {"A with dot below", u'Ạ', u'Ạ', u'ạ'},
      {"fullwidth a", u'ａ', u'Ａ', u'ａ'},
      {"fullwidth A", u'Ａ', u'Ａ', u'ａ'},
      {"dz digraph in title case", u'ǅ', u'Ǆ', u'ǆ'},
      {"Armenian ayb", u'ա', u'Ա', u'ա'},
      {"circled a", u'ⓐ', u'Ⓐ', u'ⓐ'},
      {"Greek beta symbol", u'ϐ', u'Β', u'ϐ'},
      {"capital sharp s", u'ẞ', u'ẞ', u'ß'},
      {"Kelvin sign", char16_t(0x212A), char16_t(0x212A), u'k'},
      // Windows-1252 characters keep their case inside the code page.
      {"sharp s", u'ß', u'ß', u'ß'},
      {"micro sign", u'µ', u'µ', u'µ'},
      {"y with diaeresis", u'ÿ', u'Ÿ', u'ÿ'},
      {"Y with diaeresis", u'Ÿ', u'Ÿ', u'ÿ'},
      {"f with hook", u'ƒ', u'ƒ', u'ƒ'},
      // Without a case, and the halves of a surrogate pair, stay.
      {"CJK ideograph", u'日', u'日', u'日'},
      {"high surrogate", char16_t(0xD801), char16_t(0xD801), char16_t(0xD801)},
      {"low surrogate", char16_t(0xDC28), char16_t(0xDC28), char16_t(0xDC28)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(int(toUpper(c.ch)), int(c.up)) << c.what;
    EXPECT_EQ(int(toLower(c.ch)), int(c.low)) << c.what;
  }
  EXPECT_EQ(upper(u"ıi İI"), u"II İI");
  EXPECT_EQ(lower(u"ıi İI"), u"ıi ii");
  EXPECT_EQ(upper(u"straße ǎạａ"), u"STRAßE ǍẠＡ");
}

// Stored formats and keys of ANSI texts: every character of the code page cases as it always
// has, and never to a character outside the code page.
TEST(Text, CaseOfEveryWindows1252CharacterStaysInTheCodePage) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  std::string up = all, low = all;
  for (int b = 0; b < 256; ++b) {
    const bool small = (b >= 'a' && b <= 'z') || (b >= 0xE0 && b <= 0xFE && b != 0xF7);
    const bool capital = (b >= 'A' && b <= 'Z') || (b >= 0xC0 && b <= 0xDE && b != 0xD7);
    if (small) up[b] = static_cast<char>(b - 32);
    if (capital) low[b] = static_cast<char>(b + 32);
  }
  const std::pair<int, int> pairs[] = {
      {0x9A, 0x8A}, {0x9C, 0x8C}, {0x9E, 0x8E}, {0xFF, 0x9F}};  // šŠ œŒ žŽ ÿŸ
  for (const auto& [small, capital] : pairs) {
    up[small] = static_cast<char>(capital);
    low[capital] = static_cast<char>(small);
  }
  EXPECT_EQ(toAnsi(upper(fromAnsi(all))), up);
  EXPECT_EQ(toAnsi(lower(fromAnsi(all))), low);
  for (int b = 0; b < 256; ++b) {
    const char16_t ch = ansiToChar(static_cast<unsigned char>(b));
    EXPECT_NE(charToAnsi(toUpper(ch)), -1) << b;
    EXPECT_NE(charToAnsi(toLower(ch)), -1) << b;
  }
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
