#include "corelib/mdl_Tools.h"

#include <gtest/gtest.h>

#include <vector>

#include "corelib/cls_String.h"
#include "corelib/cls_StringParse.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/Locale.h"

using namespace vix;

namespace {

class ToolsLocale : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = &LocaleProfile::current();
    LocaleProfile::use(LocaleProfile::german());
  }
  void TearDown() override { LocaleProfile::use(*saved_); }

 private:
  const LocaleProfile* saved_ = nullptr;
};

Variant dateOf(int year, int month, int day) {
  return Variant::date(*dateSerial(year, month, day));
}

struct ValueCase {
  Text text;
  Variant value;
};

}  // namespace

TEST_F(ToolsLocale, ParseValueReadsTypedValues) {
  const ValueCase cases[] = {
      // Truth words in any case, but only the whole text.
      {u"Ja", true},
      {u"nein", false},
      {u"wahr", true},
      {u"FALSCH", false},
      {u"ok", true},
      {u"Yes", true},
      {u"no", false},
      {u"TRUE", true},
      {u"False", false},
      {u"Ok ", Text(u"Ok ")},
      {u"jawohl", Text(u"jawohl")},
      // The empty text stays a text.
      {u"", Text()},
      // Quoted text loses its outer marks only.
      {u"\"abc\"", Text(u"abc")},
      {u"\"\"", Text()},
      {u"\"a\"b\"", Text(u"a\"b")},
      {u"\"12\"", Text(u"12")},
      {u"\"ja\"", Text(u"ja")},
      {u" \"a\"", Text(u" \"a\"")},
      {u"\"", Text(u"\"")},  // a lone mark is no quoted text
      {u"\"abc", Text(u"\"abc")},
      // Digits, points, commas and minus signs: a date when the profile reads one, else the
      // leading number with "." as decimal point.
      {u"12", 12.0},
      {u"-1,5", -1.0},
      {u"1,5", 1.0},
      {u"1.5", 1.5},
      {u"-0.25", -0.25},
      {u"1-2", 1.0},
      {u"--1", 0.0},
      {u"-", 0.0},
      {u".", 0.0},
      {u"24.12.2026", dateOf(2026, 12, 24)},
      {u"1.2.26", dateOf(2026, 2, 1)},
      {u"1.2.95", dateOf(1995, 2, 1)},
      {u"2026-12-24", dateOf(2026, 12, 24)},
      {u"31.02.2026", 31.02},  // no such day
      {u"2026-13-01", 2026.0},
      // Anything else is the text itself, times included: ":" and " " are no number characters.
      {u"12a", Text(u"12a")},
      {u"1 000", Text(u"1 000")},
      {u"24.12.2026 10:30", Text(u"24.12.2026 10:30")},
      {u"10:30", Text(u"10:30")},
      {u"&H10", Text(u"&H10")},
  };
  for (const auto& c : cases) {
    const Variant v = mdl_Tools::PARSEVALUE(c.text);
    EXPECT_EQ(v, c.value) << toUtf8(c.text);
    EXPECT_EQ(v.varType(), c.value.varType()) << toUtf8(c.text);
  }
}

TEST_F(ToolsLocale, ParseValueFollowsTheLocaleProfile) {
  LocaleProfile::use(LocaleProfile::english());
  EXPECT_EQ(mdl_Tools::PARSEVALUE(u"24.12.2026"), Variant(24.12));
  EXPECT_EQ(mdl_Tools::PARSEVALUE(u"2026-12-24"), dateOf(2026, 12, 24));
  EXPECT_EQ(mdl_Tools::PARSEVALUE(u"12/24/2026"), Variant(Text(u"12/24/2026")));
  EXPECT_EQ(mdl_Tools::PARSEVALUE(u"Wahr"), Variant(true));
}

TEST_F(ToolsLocale, ParseValueBeyondTheDoubleRangeOverflows) {
  const Text huge = u"1" + Text(400, u'0');
  try {
    mdl_Tools::PARSEVALUE(huge);
    FAIL() << "no overflow";
  } catch (const VixError& e) {
    EXPECT_EQ(e.number(), err::kOverflow);
  }
}

TEST(Tools, InArrayComparesExactly) {
  const std::vector<Text> names = {u"setup.exe", u"readme.txt"};
  struct Case {
    Text text;
    bool found;
  };
  const Case cases[] = {
      {u"readme.txt", true},   {u"setup.exe", true}, {u"README.TXT", false},
      {u"readme.txt ", false}, {u"readme", false},   {u"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(mdl_Tools::hInArray(names, c.text), c.found) << toUtf8(c.text);
  EXPECT_FALSE(mdl_Tools::hInArray({}, u""));
}

TEST(Tools, InArraySeesTheEmptyFirstElementOfASplit) {
  std::vector<Text> parts;
  int32_t count = 0;
  STRING().PARSE().FIELD(u"a.dll|b.dll", count, parts, u"|");
  EXPECT_TRUE(mdl_Tools::hInArray(parts, u"b.dll"));
  EXPECT_TRUE(mdl_Tools::hInArray(parts, u""));
}
