// Numbers read and write by the suite's own profile alone: the C library's locale, which Qt's
// application object sets from the environment, never changes a result.
#include "platform/runtime/Locale.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/runtime/Error.h"
#include "platform/runtime/Variant.h"
#include "testing/MadeLocales.h"
#include "testing/TestFiles.h"

using namespace vix;

namespace {

bool sameBits(double a, double b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// What every reader and writer must give, whichever C library locale is in force.
void expectTheProfilesForms() {
  struct Read {
    const LocaleProfile& profile;
    const char16_t* text;
    double value;
  };
  const LocaleProfile& de = LocaleProfile::german();
  const LocaleProfile& en = LocaleProfile::english();
  const Read reads[] = {
      {de, u"1,5", 1.5},
      {de, u" \t+7,25 ", 7.25},
      {de, u"-2,5e3", -2500},
      {de, u"1.234,5", 1234.5},
      {de, u",5", 0.5},
      {de, u"5,", 5},
      {de, u"1D2", 100},
      {de, u"0,1", 0.1},
      {de, u"&H10", 16},
      {de, u"1e-400", 0},
      {de, u"-1e-400", -0.0},
      {de, u"1,7976931348623157e308", 1.7976931348623157e308},
      {de, u"2,4703282292062328e-324", 4.9406564584124654e-324},
      {en, u"1.5", 1.5},
      {en, u"1,234.5", 1234.5},
      {en, u"-0.000125", -0.000125},
  };
  for (const Read& r : reads) {
    LocaleProfile::use(r.profile);
    const std::optional<double> got = parseNumber(r.text);
    ASSERT_TRUE(got.has_value()) << toUtf8(r.text);
    EXPECT_TRUE(sameBits(*got, r.value)) << toUtf8(r.text) << " gave " << *got;
  }

  LocaleProfile::use(de);
  // Forms the reader never took: C library words and prefixes stay no number.
  for (const char16_t* text : {u"inf", u"nan", u"0x10", u"1,5,5", u"e5", u"1e", u""}) {
    EXPECT_FALSE(parseNumber(text).has_value()) << toUtf8(text);
  }
  for (const char16_t* text : {u"1e309", u"-1e309", u"1,7976931348623159e308", u"1e99999999999999999999"}) {
    EXPECT_EQ(vix::testing::errorNumberOf([&] { (void)parseNumber(text); }), err::kOverflow) << toUtf8(text);
  }
  EXPECT_DOUBLE_EQ(Variant(u"1,5").toDouble(), 1.5);
  EXPECT_EQ(Variant(u"4,6").toLong(), 5);
  EXPECT_DOUBLE_EQ(*parseNumber(u"1.234.567,891"), 1234567.891);

  // Val always reads a point, in either profile.
  EXPECT_DOUBLE_EQ(val(u"1.5"), 1.5);
  EXPECT_DOUBLE_EQ(val(u" 2 . 5e1x"), 25);
  EXPECT_DOUBLE_EQ(val(u"1e-400"), 0);
  EXPECT_EQ(vix::testing::errorNumberOf([] { (void)val(u"2e1345"); }), err::kOverflow);

  EXPECT_EQ(formatDouble(1.5), u"1,5");
  EXPECT_EQ(formatDouble(-2.5e-7), u"-2,5E-07");
  EXPECT_EQ(formatSingle(0.1f), u"0,1");
  EXPECT_EQ(formatCurrency(Currency{12345}), u"1,2345");
  EXPECT_EQ(formatDecimal(Decimal{15, 1}), u"1,5");
  LocaleProfile::use(en);
  EXPECT_EQ(formatDouble(1.5), u"1.5");
  EXPECT_EQ(formatDouble(1e20), u"1E+20");
  LocaleProfile::use(de);
}

// Run as the death test's child: Qt sets the C library's locale from the environment once a
// process, with its first application object.
void checkInAProcessOfItsOwn() {
  int argc = 1;
  char name[] = "vix_runtime_tests";
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);
  // The locale really is in force: the C library reads a comma now, and stops at a point.
  EXPECT_STREQ(std::localeconv()->decimal_point, ",");
  EXPECT_EQ(std::strtod("1.5", nullptr), 1.0);
  expectTheProfilesForms();
  std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
}

class LocaleTest : public ::testing::Test {
 protected:
  void TearDown() override { LocaleProfile::use(LocaleProfile::german()); }
};

using LocaleMachineTest = ::testing::TestWithParam<const char*>;

}  // namespace

TEST_F(LocaleTest, TheProfilesFormsUnderTheCLocale) {
  expectTheProfilesForms();
}

TEST_P(LocaleMachineTest, TheProfilesFormsAfterQtTookTheLocaleFromTheEnvironment) {
  std::string reason;
  const std::optional<std::string> folder = vix::testing::MadeLocales::folderWith(GetParam(), reason);
  if (!folder) GTEST_SKIP() << "cannot run under " << GetParam() << ": " << reason;
  vix::testing::EnvironmentScope env;
  env.set("LOCPATH", *folder);
  env.unset("LC_ALL");
  env.unset("LC_NUMERIC");
  env.set("LANG", GetParam());
  EXPECT_EXIT(checkInAProcessOfItsOwn(), ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(Locales, LocaleMachineTest, ::testing::Values("de_DE.UTF-8", "tr_TR.UTF-8"),
                         [](const auto& pInfo) {
                           std::string name = pInfo.param;
                           return name.substr(0, name.find('.'));
                         });
