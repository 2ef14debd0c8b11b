#include "platform/runtime/Variant.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/runtime/Error.h"
#include "platform/runtime/Locale.h"

using namespace vix;

namespace {

int errorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const VixError& e) {
    return e.number();
  }
  return 0;
}

struct Thing : Object {
  Text className() const override { return u"cls_Thing"; }
  int value = 0;
};

class VariantTest : public ::testing::Test {
 protected:
  void SetUp() override { LocaleProfile::use(LocaleProfile::german()); }
  void TearDown() override { LocaleProfile::use(LocaleProfile::german()); }
};

}  // namespace

TEST_F(VariantTest, TypeCodes) {
  struct Case {
    Variant v;
    uint16_t code;
  };
  const Case cases[] = {
      {Variant(), 0},
      {Variant::null(), 1},
      {Variant(int16_t(1)), 2},
      {Variant(42), 3},
      {Variant(1.5f), 4},
      {Variant(1.5), 5},
      {Variant(Currency{15000}), 6},
      {Variant::date(1), 7},
      {Variant(u"x"), 8},
      {Variant::nothing(), 9},
      {Variant::missing(), 10},
      {Variant(true), 11},
      {Variant(Decimal{15, 1}), 14},
      {Variant(uint8_t(7)), 17},
      {Variant(VarArray::vector(0, 1)), 8204},
      {Variant(VarArray::vector(0, 1, vtInteger)), 8194},
  };
  for (const auto& c : cases) EXPECT_EQ(c.v.varType(), c.code) << c.v;
  EXPECT_TRUE(Variant::missing().isMissing());
  EXPECT_FALSE(Variant(ErrorValue{5}).isMissing());
}

TEST_F(VariantTest, TextToNumberInTheGermanProfile) {
  struct Case {
    const char16_t* text;
    double value;
  };
  const Case good[] = {
      {u"1,5", 1.5},  {u" -2,25 ", -2.25}, {u"1.000", 1000}, {u"1.000,5", 1000.5},
      {u"&HFF", 255}, {u"&O17", 15},       {u"&HFFFF", -1},  {u"&H10000", 65536},
      {u"1E3", 1000}, {u"2,5e-1", 0.25},   {u"+7", 7},       {u"&HFFFFFFFF", -1},
  };
  for (const auto& c : good) EXPECT_DOUBLE_EQ(Variant(c.text).toDouble(), c.value) << toUtf8(c.text);
  for (const char16_t* bad : {u"", u"abc", u"1,5x", u"--1", u"&HG"}) {
    EXPECT_EQ(errorOf([&] { Variant(bad).toDouble(); }), 13) << toUtf8(bad);
  }
  EXPECT_EQ(errorOf([] { Variant(u"&H100000000").toDouble(); }), 6);
  LocaleProfile::use(LocaleProfile::english());
  EXPECT_DOUBLE_EQ(Variant(u"1.5").toDouble(), 1.5);
  EXPECT_DOUBLE_EQ(Variant(u"1,000.5").toDouble(), 1000.5);
}

TEST_F(VariantTest, ValReadsLeniently) {
  struct Case {
    const char16_t* text;
    double value;
  };
  const Case cases[] = {
      {u"  12 34 ", 1234}, {u"1.5", 1.5}, {u"1,5", 1},  {u"-1,5", -1}, {u"&HFF", 255},
      {u"&O17", 15},       {u"&17", 15},  {u"abc", 0},  {u"", 0},      {u"2e3x", 2000},
      {u"12a", 12},        {u"\t-3", -3}, {u".5", 0.5}, {u"1e", 1},    {u"&HFFFF", -1},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(val(c.text), c.value) << toUtf8(c.text);
}

TEST_F(VariantTest, WholeNumbersRoundHalfToEvenAndOverflow) {
  struct Case {
    double in;
    int32_t out;
  };
  const Case cases[] = {{2.5, 2}, {3.5, 4}, {-2.5, -2},  {-3.5, -4},
                        {0.5, 0}, {1.5, 2}, {2.4999, 2}, {-0.4, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(Variant(c.in).toLong(), c.out) << c.in;
    EXPECT_EQ(Variant(c.in).toInteger(), c.out) << c.in;
  }
  EXPECT_EQ(Variant(u"2,5").toInteger(), 2);
  EXPECT_EQ(Variant(32767.4).toInteger(), 32767);
  EXPECT_EQ(errorOf([] { Variant(32767.5).toInteger(); }), 6);
  EXPECT_EQ(errorOf([] { Variant(-32768.6).toInteger(); }), 6);
  EXPECT_EQ(errorOf([] { Variant(2147483648.0).toLong(); }), 6);
  EXPECT_EQ(Variant(-2147483648.0).toLong(), INT32_MIN);
  EXPECT_EQ(errorOf([] { Variant(256).toByte(); }), 6);
  EXPECT_EQ(errorOf([] { Variant(-1).toByte(); }), 6);
  EXPECT_EQ(Variant(true).toLong(), -1);
  EXPECT_EQ(Variant(Currency{25000}).toLong(), 2);
  EXPECT_EQ(Variant(Currency{35000}).toLong(), 4);
}

TEST_F(VariantTest, NullEmptyAndMismatch) {
  EXPECT_EQ(errorOf([] { Variant::null().toText(); }), 94);
  EXPECT_EQ(errorOf([] { Variant::null().toLong(); }), 94);
  EXPECT_EQ(Variant().toText(), u"");
  EXPECT_EQ(Variant().toLong(), 0);
  EXPECT_EQ(errorOf([] { Variant::nothing().toText(); }), 13);
  EXPECT_EQ(errorOf([] { Variant(VarArray::vector(0, 0)).toLong(); }), 13);
  EXPECT_EQ(errorOf([] { Variant(u"x").array(); }), 13);
}

TEST_F(VariantTest, TextForms) {
  struct Case {
    Variant v;
    const char16_t* german;
    const char16_t* english;
  };
  const Case cases[] = {
      {Variant(1.5), u"1,5", u"1.5"},
      {Variant(-0.25), u"-0,25", u"-0.25"},
      {Variant(1e20), u"1E+20", u"1E+20"},
      {Variant(1.5e-7), u"1,5E-07", u"1.5E-07"},
      {Variant(123456789012345.0), u"123456789012345", u"123456789012345"},
      {Variant(1.0 / 3), u"0,333333333333333", u"0.333333333333333"},
      {Variant(0.1f), u"0,1", u"0.1"},
      {Variant(Currency{-15}), u"-0,0015", u"-0.0015"},
      {Variant(Currency{20000}), u"2", u"2"},
      {Variant(Decimal{-1250, 3}), u"-1,25", u"-1.25"},
      {Variant(true), u"True", u"True"},
      {Variant(int16_t(-7)), u"-7", u"-7"},
      {Variant(uint8_t(200)), u"200", u"200"},
      {Variant(ErrorValue{5}), u"Error 5", u"Error 5"},
      {Variant::date(*dateSerial(2026, 12, 24)), u"24.12.2026", u"12/24/2026"},
      {Variant::date(*dateSerial(2026, 12, 24) + timeSerial(10, 30, 5)), u"24.12.2026 10:30:05",
       u"12/24/2026 10:30:05 AM"},
      {Variant::date(timeSerial(15, 0, 0)), u"15:00:00", u"3:00:00 PM"},
      {Variant::date(0), u"00:00:00", u"12:00:00 AM"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.v.toText(), c.german) << c.v;
  LocaleProfile::use(LocaleProfile::english());
  for (const auto& c : cases) EXPECT_EQ(c.v.toText(), c.english) << c.v;
}

TEST_F(VariantTest, DatesReadOnlyInTheirForms) {
  const double christmas = *dateSerial(2026, 12, 24);
  struct Case {
    const char16_t* text;
    std::optional<double> serial;
  };
  const Case cases[] = {
      {u"24.12.2026", christmas},
      {u"24.12.26", christmas},
      {u"1.1.30", *dateSerial(1930, 1, 1)},
      {u"2026-12-24", christmas},
      {u"24.12.2026 10:30", christmas + timeSerial(10, 30, 0)},
      {u"2026-12-24 23:59:59", christmas + timeSerial(23, 59, 59)},
      {u"10:30:00", timeSerial(10, 30, 0)},
      {u"29.02.2024", *dateSerial(2024, 2, 29)},
      {u"29.02.2023", std::nullopt},
      {u"12", std::nullopt},
      {u"1,5", std::nullopt},
      {u"24.12", std::nullopt},
      {u"24.12.2026x", std::nullopt},
      {u"31.04.2026", std::nullopt},
      {u"24:00", std::nullopt},
      {u"-1.5", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto got = parseDate(c.text);
    ASSERT_EQ(got.has_value(), c.serial.has_value()) << toUtf8(c.text);
    if (got) {
      EXPECT_NEAR(*got, *c.serial, 1e-9) << toUtf8(c.text);
    }
  }
  EXPECT_EQ(Variant(u"24.12.2026").toDate().serial, christmas);
  EXPECT_EQ(errorOf([] { Variant(u"gestern").toDate(); }), 13);
}

TEST_F(VariantTest, CalendarAgreesAtKnownDays) {
  EXPECT_EQ(*dateSerial(1899, 12, 30), 0);
  EXPECT_EQ(*dateSerial(1900, 1, 1), 2);
  EXPECT_EQ(*dateSerial(2000, 1, 1), 36526);
  EXPECT_EQ(*dateSerial(100, 1, 1), -657434);
  EXPECT_FALSE(dateSerial(99, 12, 31));
  const CivilTime t = civilFromSerial(-1.25);  // before day 0 the fraction still counts forward
  EXPECT_EQ(t.year, 1899);
  EXPECT_EQ(t.day, 29);
  EXPECT_EQ(t.hour, 6);
  for (double serial : {-657434.0, -1.25, 0.5, 36526.75, 2958465.0}) {
    EXPECT_DOUBLE_EQ(serialFromCivil(civilFromSerial(serial)), serial);
  }
}

TEST_F(VariantTest, BooleansAndCurrency) {
  EXPECT_TRUE(Variant(u"True").toBool());
  EXPECT_TRUE(Variant(u"wahr").toBool());
  EXPECT_FALSE(Variant(u"Falsch").toBool());
  EXPECT_TRUE(Variant(u"-1").toBool());
  EXPECT_FALSE(Variant(0.0).toBool());
  EXPECT_EQ(errorOf([] { Variant(u"vielleicht").toBool(); }), 13);
  EXPECT_EQ(Variant(u"0,0001").toCurrency().raw, 1);
  EXPECT_EQ(Variant(1.23455).toCurrency().raw, 12346);
  EXPECT_EQ(Variant(0.00005).toCurrency().raw, 0);  // half to even
  EXPECT_EQ(errorOf([] { Variant(1e16).toCurrency(); }), 6);
}

TEST_F(VariantTest, ArraysWithBoundsAndValueSemantics) {
  VarArray a = VarArray::vector(-2, 1, vtString);
  EXPECT_EQ(a.lbound(), -2);
  EXPECT_EQ(a.ubound(), 1);
  EXPECT_EQ(a.size(), 4u);
  EXPECT_EQ(a.at(-2), Variant(Text()));
  a.set(-1, Variant(42));
  EXPECT_EQ(a.at(-1), Variant(u"42"));  // converted to the element type
  EXPECT_EQ(errorOf([&] { a.at(2); }), 9);
  EXPECT_EQ(errorOf([&] { a.at(-3); }), 9);
  EXPECT_EQ(errorOf([&] { a.lbound(2); }), 9);

  Variant v1(a);
  Variant v2 = v1;
  v2.array().set(1, Variant(u"changed"));
  EXPECT_EQ(v1.array().at(1), Variant(Text()));
  EXPECT_EQ(v2.array().at(1), Variant(u"changed"));

  VarArray empty = VarArray::vector(0, -1);
  EXPECT_EQ(empty.size(), 0u);
  EXPECT_EQ(empty.ubound(), -1);
  VarArray never;
  EXPECT_FALSE(never.dimensioned());
  EXPECT_EQ(errorOf([&] { never.lbound(); }), 9);

  VarArray grid(vtLong, {{1, 2}, {0, 2}});
  const int32_t at12[] = {1, 2};
  grid.at(at12) = Variant(7);
  EXPECT_EQ(grid.size(), 6u);
  EXPECT_EQ(grid.items()[4], Variant(7));  // first index runs fastest
  grid.redimPreserve(3);
  EXPECT_EQ(grid.at(at12), Variant(7));
  EXPECT_EQ(grid.size(), 8u);
  EXPECT_EQ(errorOf([] { VarArray::vector(5, 2); }), 9);
}

TEST_F(VariantTest, ObjectsAreShared) {
  auto thing = std::make_shared<Thing>();
  Variant a(thing);
  Variant b = a;
  std::static_pointer_cast<Thing>(b.object())->value = 5;
  EXPECT_EQ(thing->value, 5);
  EXPECT_EQ(a, b);
  EXPECT_TRUE(Variant::nothing().isNothing());
  EXPECT_FALSE(a.isNothing());
}

TEST_F(VariantTest, ComparisonAsTheRuntimeDoes) {
  struct Case {
    Variant a, b;
    std::optional<int> result;
  };
  const Case cases[] = {
      {Variant(1), Variant(1.0), 0},      {Variant(2), Variant(10), -1},
      {Variant(u"2"), Variant(u"10"), 1},  // texts compare by character
      {Variant(5), Variant(u"1"), -1},     // a number is below any text
      {Variant(), Variant(0), 0},         {Variant(), Variant(u""), 0},
      {Variant(), Variant(u"a"), -1},     {Variant(true), Variant(-1), 0},
      {Variant(u"a"), Variant(u"A"), 1},  {Variant::null(), Variant(1), std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(compareVariants(c.a, c.b), c.result) << c.a << " " << c.b;
  EXPECT_EQ(compareVariants(Variant(u"a"), Variant(u"A"), true), 0);
  EXPECT_FALSE(variantEquals(Variant::null(), Variant::null()));
  EXPECT_EQ(errorOf([] { compareVariants(Variant::nothing(), Variant(1)); }), 13);
}
