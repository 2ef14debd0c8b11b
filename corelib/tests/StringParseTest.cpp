// g++ 12 in release builds misreads the deliberate aliasing of input and output below as
// an overlapping copy.
#pragma GCC diagnostic ignored "-Wrestrict"

#include "corelib/cls_StringParse.h"

#include <gtest/gtest.h>

#include <vector>

#include "corelib/cls_String.h"

using namespace vix;

namespace {

using Parts = std::vector<Text>;

// The parts at 1..count; element 0 is checked to exist and be empty.
Parts partsOf(int32_t count, const Parts& result) {
  EXPECT_FALSE(result.empty());
  if (result.empty()) return {};
  EXPECT_EQ(result[0], u"");
  EXPECT_EQ(result.size(), static_cast<size_t>(count) + 1);
  return Parts(result.begin() + 1, result.end());
}

Parts field(TextView text, TextView cut) {
  int32_t count = -1;
  Parts result;
  STRING().PARSE().FIELD(text, count, result, cut);
  return partsOf(count, result);
}

Parts commands(TextView text, TextView cut, TextView open, TextView close) {
  int32_t count = -1;
  Parts result;
  STRING().PARSE().COMMANDS(text, count, result, cut, open, close);
  return partsOf(count, result);
}

Parts complexSplit(TextView text, TextView cut, TextView open, TextView close, TextView mark) {
  int32_t count = -1;
  Parts result;
  STRING().PARSE().COMPLEX(text, count, result, cut, open, close, mark);
  return partsOf(count, result);
}

}  // namespace

TEST(StringParse, FieldSplitsAtEverySeparator) {
  struct Case {
    Text text, cut;
    Parts parts;
  };
  const Case cases[] = {
      {u"C:\\a\\b\\", u"\\", {u"C:", u"a", u"b", u""}},
      {u"a,,b,", u",", {u"a", u"", u"b", u""}},
      {u",a", u",", {u"", u"a"}},
      {u",", u",", {u"", u""}},
      {u"", u",", {u""}},
      {u"abc", u",", {u"abc"}},
      {u"abc", u"", {u"abc"}},
      {u"", u"", {u""}},
      {u"a--b", u"--", {u"a", u"b"}},
      {u"a---b", u"--", {u"a", u"-b"}},  // occurrences do not overlap
      {u"--", u"--", {u"", u""}},
      {u"aXbxc", u"x", {u"aXb", u"c"}},  // binary comparison
      {u"1\x08"
       u"2\x08",
       u"\x08",
       {u"1", u"2", u""}},
      {u"Größe;Maß", u";", {u"Größe", u"Maß"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(field(c.text, c.cut), c.parts) << toUtf8(c.text) << " / " << toUtf8(c.cut);
}

TEST(StringParse, ResultReplacesWhatTheArrayHeld) {
  cls_StringParse& parse = STRING().PARSE();
  int32_t count = 0;
  Parts result = {u"old0", u"old1", u"old2", u"old3", u"old4"};
  parse.FIELD(u"x|y", count, result, u"|");
  EXPECT_EQ(count, 2);
  EXPECT_EQ(result, (Parts{u"", u"x", u"y"}));

  parse.COMMANDS(u"", count, result, u",", u"(", u")");
  EXPECT_EQ(count, 0);
  EXPECT_EQ(result, Parts{u""});

  result = {u"stale", u"stale"};
  parse.COMPLEX(u"a,b,c", count, result, u",", u"(", u")", u"'");
  EXPECT_EQ(count, 3);
  EXPECT_EQ(result, (Parts{u"", u"a", u"b", u"c"}));
}

TEST(StringParse, InputMayBeAnElementOfTheOutput) {
  cls_StringParse& parse = STRING().PARSE();
  int32_t count = 0;
  Parts result;
  // Long enough to live outside the small-string buffer, and splitting into more parts
  // than the vector holds, so the vector grows while the text is still being read.
  parse.FIELD(u"one two three four five six seven", count, result, u" ");
  const Text firstTwo = result[1] + u"," + result[2];
  result[1] = u"alpha,beta,gamma,delta,epsilon,zeta,eta,theta";
  parse.FIELD(result[1], count, result, u",");
  EXPECT_EQ(count, 8);
  EXPECT_EQ(result[8], u"theta");
  result[2] = u",";
  parse.FIELD(firstTwo, count, result, result[2]);
  EXPECT_EQ(result, (Parts{u"", u"one", u"two"}));
  // A short text lives inside its element, which moves when the vector grows.
  result = Parts{u"", u"p,q,r,s"};
  parse.FIELD(result[1], count, result, u",");
  EXPECT_EQ(result, (Parts{u"", u"p", u"q", u"r", u"s"}));
  result = {u"", u"x,(y,z),w"};
  parse.COMMANDS(result[1], count, result, u",", u"(", u")");
  EXPECT_EQ(result, (Parts{u"", u"x", u"(y,z)", u"w"}));
}

TEST(StringParse, CommandsKeepsBracketedGroupsTogether) {
  struct Case {
    Text text, cut, open, close;
    Parts parts;
  };
  const Case cases[] = {
      {u"a,(b,c),d", u",", u"(", u")", {u"a", u"(b,c)", u"d"}},
      {u",a,,b,", u",", u"(", u")", {u"a", u"b", u""}},
      {u",", u",", u"(", u")", {u""}},
      {u",,,", u",", u"(", u")", {u""}},
      {u"a,", u",", u"(", u")", {u"a", u""}},
      {u"f(a,g(b,c)),d", u",", u"(", u")", {u"f(a,g(b,c))", u"d"}},
      {u"((a,b),c),d", u",", u"(", u")", {u"((a,b),c)", u"d"}},
      {u"'a,b',c", u",", u"'", u"'", {u"'a,b'", u"c"}},
      {u"'a,'b,c',d", u",", u"'", u"'", {u"'a,'b", u"c',d"}},  // equal brackets never nest
      {u"x,'a)b',y", u",", u"(", u")", {u"x", u"'a)b'", u"y"}},
      {u"x,'a(b',y", u",", u"(", u")", {u"x", u"'a(b',y"}},  // unclosed: the rest stays
      {u"a),b", u",", u"(", u")", {u"a)", u"b"}},
      // Only single characters take part.
      {u"a;;b;c", u";;", u"(", u")", {u"a;;b;c"}},
      {u"a,[[b,c]],d", u",", u"[[", u"]]", {u"a", u"[[b", u"c]]", u"d"}},
      {u"a,b", u"", u"(", u")", {u"a,b"}},
  };
  for (const auto& c : cases) EXPECT_EQ(commands(c.text, c.cut, c.open, c.close), c.parts) << toUtf8(c.text);
}

TEST(StringParse, ComplexAlsoKeepsMarkedTextTogether) {
  struct Case {
    Text text;
    Parts parts;
  };
  const Case cases[] = {
      {u"a,'x,(y',b", {u"a", u"'x,(y'", u"b"}},
      {u"x,'a)b',y", {u"x", u"'a)b'", u"y"}},
      {u"x,'a(b',y", {u"x", u"'a(b'", u"y"}},
      {u"f('a,)',b),c", {u"f('a,)',b)", u"c"}},
      {u",,'',", {u"''", u""}},
      {u"a,'b,c", {u"a", u"'b,c"}},  // unclosed mark: the rest stays
      {u"", {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(complexSplit(c.text, u",", u"(", u")", u"'"), c.parts) << toUtf8(c.text);

  // The closing mark goes through the separator rules like any other character, so a mark
  // that is also the separator closes the text and ends the part.
  EXPECT_EQ(complexSplit(u"a,b,c", u",", u"(", u")", u","), (Parts{u"a,b", u"c"}));
  // An opening mark that is also the opening bracket is swallowed by the text; the closing
  // one then opens a bracket.
  EXPECT_EQ(complexSplit(u"(a,b(c,d", u",", u"(", u")", u"("), (Parts{u"(a,b(c,d"}));
}
