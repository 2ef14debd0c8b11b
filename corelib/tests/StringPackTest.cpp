/*
 * Checks a text format that writes each element of a zero-based VarArray as a type code field and
 * a content field, each ended by character 8, and reads such a package back into a caller's array.
 * Arrays add their bounds and then their elements, and objects write an identifier and content
 * through a delegate. Control characters in text are escaped so that the field end cannot appear
 * inside a field. Numbers and dates follow the active LocaleProfile, and a failing read leaves the
 * target as it was.
 */
#include "corelib/cls_StringPack.h"

#include <gtest/gtest.h>

#include <utility>

#include "corelib/cls_String.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/Locale.h"
#include "testing/StorableFakes.h"

using namespace vix;
using namespace vix::testing;

namespace {

// The field end. Every field written by PACK, the last one included, is followed by it.
constexpr char16_t BS = 8;

// The fields joined, each followed by the field end.
Text fields(std::initializer_list<Text> parts) {
  Text out;
  for (const auto& p : parts) {
    out += p;
    out += BS;
  }
  return out;
}

class StringPack : public ::testing::Test {
 protected:
  void SetUp() override {
    // Packing depends on the locale, so each test starts from the German profile. TearDown
    // restores it after tests that switch profiles.
    LocaleProfile::use(LocaleProfile::german());
    registerFakes();
  }
  void TearDown() override { LocaleProfile::use(LocaleProfile::german()); }

  cls_StringPack& pack = STRING().PACK();

  Text packOne(const Variant& v) { return pack.PACK(VarArray::of({v})); }
  Variant unpackOne(const Text& package) {
    // Bounds 0..0: the target's size decides how many values are read, so only the first one is.
    VarArray out = VarArray::vector(0, 0);
    pack.UNPACK(package, out);
    return out.at(0);
  }
  Variant roundTrip(const Variant& v) { return unpackOne(packOne(v)); }
};

}  // namespace

TEST_F(StringPack, WorkedExample) {
  // Traced: 42 gives code 3 and "42"; the text gives code 8 with its CR written as character 31
  // followed by AN; and true gives code 11 and True.
  const Text text = Text(u"A") + char16_t(13) + u"B";
  const VarArray data = VarArray::of({Variant(42), Variant(text), Variant(true)});
  const Text package = pack.PACK(data);
  EXPECT_EQ(package, fields({u"3", u"42", u"8", Text(u"A") + char16_t(31) + u"ANB", u"11", u"True"}));

  VarArray back = VarArray::vector(0, 2);
  pack.UNPACK(package, back);
  EXPECT_EQ(back.at(0), Variant(42));
  // The type check shows that 42 comes back as a Long and not merely as an equal value.
  EXPECT_EQ(back.at(0).varType(), vtLong);
  EXPECT_EQ(back.at(1), Variant(text));
  EXPECT_EQ(back.at(2), Variant(true));
}

TEST_F(StringPack, EveryWritableTypeCode) {
  struct Case {
    Variant value;
    Text type;
    Text field;
  };
  // Currency{123456} prints as 12,3456 and Decimal{-15, 1} as -1,5. Dates take three forms: date
  // only, date with time, and time only. In the escaped-text row, 9, 8 and 31 become character 31
  // followed by AJ, AI and BP, so neither the field end nor the escape itself appears bare.
  const Case cases[] = {
      {Variant(), u"0", u""},
      {Variant(int16_t(-7)), u"2", u"-7"},
      {Variant(2000000000), u"3", u"2000000000"},
      {Variant(1.5f), u"4", u"1,5"},
      {Variant(-1234.0625), u"5", u"-1234,0625"},
      {Variant(Currency{123456}), u"6", u"12,3456"},
      {Variant::date(*dateSerial(2026, 12, 24)), u"7", u"24.12.2026"},
      {Variant::date(*dateSerial(2026, 12, 24) + timeSerial(10, 30, 5)), u"7", u"24.12.2026 10:30:05"},
      {Variant::date(timeSerial(10, 30, 0)), u"7", u"10:30:00"},
      {Variant(Text(u"a") + char16_t(9) + char16_t(8) + char16_t(31) + u"b"), u"8",
       Text(u"a") + char16_t(31) + u"AJ" + char16_t(31) + u"AI" + char16_t(31) + u"BPb"},
      {Variant(T("Grüße")), u"8", T("Grüße")},
      {Variant(false), u"11", u"False"},
      {Variant(Decimal{-15, 1}), u"14", u"-1,5"},
      {Variant(uint8_t(200)), u"17", u"200"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(packOne(c.value), fields({c.type, c.field})) << c.value;
    const Variant back = roundTrip(c.value);
    EXPECT_EQ(back, c.value) << c.value;
    EXPECT_EQ(back.varType(), c.value.varType()) << c.value;
  }
}

TEST_F(StringPack, NumbersAndDatesFollowTheLocaleProfile) {
  LocaleProfile::use(LocaleProfile::english());
  // The English profile changes the decimal separator and the date order, and reading under that
  // same profile gives the value back.
  EXPECT_EQ(packOne(Variant(1.5)), fields({u"5", u"1.5"}));
  EXPECT_EQ(packOne(Variant::date(*dateSerial(2026, 12, 24))), fields({u"7", u"12/24/2026"}));
  EXPECT_EQ(roundTrip(Variant(1.5)), Variant(1.5));
  // A German field cannot be read in another profile that takes "," for thousands: the
  // package is bound to the locale that wrote it.
  LocaleProfile::use(LocaleProfile::german());
  EXPECT_EQ(errorOf([&] { unpackOne(fields({u"7", u"12/24/2026"})); }), err::kTypeMismatch);
}

TEST_F(StringPack, ErrorValuesAreWrittenAsTheirCodeAndReadAsWholeNumbers) {
  EXPECT_EQ(packOne(Variant(ErrorValue{5})), fields({u"10", u"5"}));
  EXPECT_EQ(packOne(Variant::missing()), fields({u"10", u"-2147352572"}));
  // On reading, the error kind is lost: the code 10 field becomes the plain whole number 5.
  EXPECT_EQ(roundTrip(Variant(ErrorValue{5})), Variant(5));
}

TEST_F(StringPack, ReadOnlyTypeCodes) {
  struct Case {
    Text package;
    Variant value;
  };
  // Codes that PACK is not seen writing are still read. Code 1 gives null whatever its field
  // holds, 12 unescapes its field, 13 takes its field as it is, and a code field that is not a
  // number yields Empty.
  const Case cases[] = {
      {fields({u"1", u"anything"}), Variant::null()},
      {fields({u"12", Text(u"x") + char16_t(31) + u"ANy"}), Variant(Text(u"x") + char16_t(13) + u"y")},
      {fields({u"13", u"some text"}), Variant(u"some text")},
      {fields({u"no number", u""}), Variant()},
      {fields({u"17", u"255"}), Variant(uint8_t(255))},
  };
  for (const auto& c : cases) EXPECT_EQ(unpackOne(c.package), c.value) << toUtf8(c.package);
}

TEST_F(StringPack, UnknownCodesStoreNothingAndSkipTheirTwoFields) {
  VarArray out = VarArray::vector(0, 2);
  out.at(0) = Variant(u"kept");
  // Traced: slot 0 takes the unknown 99 pair and keeps "kept", slot 1 gets 1, and slot 2 takes the
  // unknown 16 pair and stays empty. The last pair has no slot left, so each pair uses up one slot
  // whether or not it is stored.
  pack.UNPACK(fields({u"99", u"x", u"3", u"1", u"16", u"", u"3", u"2"}), out);
  EXPECT_EQ(out.at(0), Variant(u"kept"));
  EXPECT_EQ(out.at(1), Variant(1));
  EXPECT_TRUE(out.at(2).isEmpty());
}

TEST_F(StringPack, NullCannotBeWritten) {
  EXPECT_EQ(errorOf([&] { packOne(Variant::null()); }), err::kInvalidNull);
}

TEST_F(StringPack, NestedArrays) {
  VarArray integers = VarArray::vector(0, 1, vtInteger);
  integers.set(0, Variant(1));
  integers.set(1, Variant(2));
  // Traced: code 8194, bounds 0 and 1, then each element as its own pair, code 2 with 1 and code 2
  // with 2.
  EXPECT_EQ(packOne(Variant(integers)), fields({u"8194", u"0", u"1", u"2", u"1", u"2", u"2"}));
  VarArray variants = VarArray::vector(0, 1);
  variants.at(0) = Variant(int16_t(1));
  variants.at(1) = Variant(int16_t(2));
  EXPECT_EQ(packOne(Variant(variants)), fields({u"8204", u"0", u"1", u"2", u"1", u"2", u"2"}));

  // Bounds 3..5 with an array inside; every array reads back as variants.
  VarArray inner = VarArray::vector(-2, -1, vtString);
  inner.set(-2, Variant(u"a"));
  inner.set(-1, Variant(u"b"));
  VarArray outer = VarArray::vector(3, 5);
  outer.at(3) = Variant(inner);
  outer.at(4) = Variant(2.5);
  outer.at(5) = Variant(VarArray::vector(0, -1));
  const Variant back = roundTrip(Variant(outer));
  ASSERT_TRUE(back.isArray());
  EXPECT_EQ(back.varType(), vtArray + vtVariant);
  EXPECT_EQ(back.array().lbound(), 3);
  EXPECT_EQ(back.array().ubound(), 5);
  const Variant& innerBack = back.array().at(3);
  EXPECT_EQ(innerBack.varType(), vtArray + vtVariant);
  EXPECT_EQ(innerBack.array().lbound(), -2);
  EXPECT_EQ(innerBack.array().at(-2), Variant(u"a"));
  EXPECT_EQ(innerBack.array().at(-1), Variant(u"b"));
  EXPECT_EQ(back.array().at(4), Variant(2.5));
  EXPECT_EQ(back.array().at(5).array().size(), 0u);
}

TEST_F(StringPack, ArraysOfMoreThanOneDimensionAreRefused) {
  VarArray grid(vtVariant, {Bound{0, 1}, Bound{0, 1}});
  // The array is refused both as an element and as the top-level array, and an uninitialised
  // VarArray() is refused in the same way.
  EXPECT_EQ(errorOf([&] { packOne(Variant(grid)); }), err::kSubscript);
  EXPECT_EQ(errorOf([&] { pack.PACK(grid); }), err::kSubscript);
  EXPECT_EQ(errorOf([&] { packOne(Variant(VarArray())); }), err::kSubscript);
}

TEST_F(StringPack, ObjectsOfTheLibraryGoThroughTheirDataDelegate) {
  auto object = std::make_shared<Recorder>();
  object->Data().ACTIVEX(u"VixStarter-17.cls_Recorder");
  object->content = Text(u"line1") + char16_t(13) + char16_t(10) + u"line2";
  // The package holds code 9, the identifier set through ACTIVEX, and the content with CR LF
  // escaped as AN and AK. Reading it builds a new Recorder, marked by its name as created, and
  // hands it the content.
  const Text package = packOne(Variant(object));
  EXPECT_EQ(package, fields({u"9", u"VixStarter-17.cls_Recorder",
                             Text(u"line1") + char16_t(31) + u"AN" + char16_t(31) + u"AKline2"}));
  const Variant back = unpackOne(package);
  auto& rebuilt = dynamic_cast<Recorder&>(*back.object());
  EXPECT_EQ(rebuilt.name, "created");
  EXPECT_EQ(rebuilt.content, object->content);
  // The content is asked before the identifier, so an empty identifier fails after DataPack.
  auto unnamed = std::make_shared<Recorder>();
  EXPECT_EQ(errorOf([&] { packOne(Variant(unnamed)); }), 4000);
  EXPECT_EQ(*unnamed->log, (std::vector<std::string>{"r:DataPack"}));
}

TEST_F(StringPack, TheOlderProtocolIsAskedFirst) {
  auto both = std::make_shared<BothFake>();
  both->Data().ACTIVEX(u"VixStarter.cls_BothFake");
  both->content = u"through Data";
  both->connector.server = u"Outside.cls_BothFake";
  both->connector.content = u"through DBC";
  // When both protocols are offered, the connector's server name and content are used, and the
  // data delegate is never called. The connector is asked for its content before its server name.
  EXPECT_EQ(packOne(Variant(both)), fields({u"9", u"Outside.cls_BothFake", u"through DBC"}));
  EXPECT_EQ(both->connector.asked, (std::vector<std::string>{"Data get", "SERVER"}));
  EXPECT_TRUE(both->log->empty());

  const Variant back = unpackOne(fields({u"9", u"Outside.cls_BothFake", u"new"}));
  auto& rebuilt = dynamic_cast<BothFake&>(*back.object());
  EXPECT_EQ(rebuilt.connector.content, u"new");
  EXPECT_TRUE(rebuilt.content.empty());

  // A connector that fails leaves the text as it was and the data delegate answers.
  both->connector.failData = true;
  // With failData set, the connector fails and the data delegate's identifier and content are used
  // instead. An object that has only the connector round-trips on its own.
  EXPECT_EQ(packOne(Variant(both)), fields({u"9", u"VixStarter.cls_BothFake", u"through Data"}));
  const Variant plainDbc = roundTrip(Variant([] {
    auto d = std::make_shared<DbcFake>();
    d->content = u"dbc only";
    return d;
  }()));
  EXPECT_EQ(dynamic_cast<DbcFake&>(*plainDbc.object()).content, u"dbc only");
}

TEST_F(StringPack, ObjectFailures) {
  // An identifier that no class answers to fails on reading with kCannotCreate. An object with
  // neither protocol fails on writing with kNoSuchMember.
  EXPECT_EQ(errorOf([&] { unpackOne(fields({u"9", u"VixStarter.cls_Unknown", u""})); }), err::kCannotCreate);
  struct Plain : Object {
    Text className() const override { return u"cls_Plain"; }
  };
  EXPECT_EQ(errorOf([&] { packOne(Variant(std::make_shared<Plain>())); }), err::kNoSuchMember);
}

TEST_F(StringPack, NothingIsThreeFieldsAndTheValuesAfterItReadBack) {
  const VarArray data = VarArray::of({Variant::nothing(), Variant(42), Variant(u"x")});
  const Text package = pack.PACK(data);
  // Nothing takes the object code with the identifier Nothing and an empty content, so the values
  // after it stay on their own slots.
  EXPECT_EQ(package, fields({u"9", u"Nothing", u"", u"3", u"42", u"8", u"x"}));
  VarArray back = VarArray::vector(0, 2);
  pack.UNPACK(package, back);
  EXPECT_TRUE(back.at(0).isNothing());
  EXPECT_EQ(back.at(1), Variant(42));
  EXPECT_EQ(back.at(2), Variant(u"x"));
}

TEST_F(StringPack, TargetSizeDecidesHowManyValuesAreRead) {
  EXPECT_EQ(pack.PACK(VarArray::vector(0, -1)), u"");
  const Text package = pack.PACK(VarArray::of({Variant(1), Variant(2)}));

  // A larger target keeps its extra slots, and a smaller one ignores the surplus values. An empty
  // package, or one without any field end, leaves the target alone.
  VarArray larger = VarArray::vector(0, 3);
  larger.at(2) = Variant(u"stays");
  pack.UNPACK(package, larger);
  EXPECT_EQ(larger.at(0), Variant(1));
  EXPECT_EQ(larger.at(1), Variant(2));
  EXPECT_EQ(larger.at(2), Variant(u"stays"));

  VarArray smaller = VarArray::vector(0, 0);
  pack.UNPACK(package, smaller);
  EXPECT_EQ(smaller.at(0), Variant(1));

  VarArray untouched = VarArray::vector(0, 1);
  untouched.at(0) = Variant(u"stays");
  pack.UNPACK(u"", untouched);
  pack.UNPACK(u"no field end", untouched);
  EXPECT_EQ(untouched.at(0), Variant(u"stays"));
}

TEST_F(StringPack, TruncatedPackagesNeverReadPastTheLastField) {
  struct Case {
    Text package;
    int error;  // 0: reads, missing fields as empty texts
  };
  // Missing trailing fields read as empty text, but array bounds must be backed by the package.
  // Bounds that claim more elements than there are fields left, as with 0..1000000 or the whole
  // int32 range, fail with kSubscript. Numbers beyond 32 bits fail with kOverflow, in bounds and
  // in type codes alike.
  const Case cases[] = {
      {fields({u"8"}), 0},                               // text without its field: ""
      {Text(u"8") + BS + u"abc", 0},                     // last field without its end
      {fields({u"3"}), err::kTypeMismatch},              // "" is no number
      {fields({u"9", u"Nothing"}), 0},                   // content field missing
      {fields({u"8204", u"0"}), err::kSubscript},        // upper bound missing: 0..0 needs fields
      {fields({u"8204", u"0", u"0"}), err::kSubscript},  // no element follows
      {fields({u"8204", u"1", u"0"}), 0},                // empty array
      {fields({u"8204", u"5", u"3"}), err::kSubscript},  // bounds the wrong way round
      {fields({u"8204", u"0", u"1000000", u"0", u""}), err::kSubscript},
      {fields({u"8204", u"-2147483648", u"2147483647", u"0", u""}), err::kSubscript},
      {fields({u"8204", u"0", u"99999999999"}), err::kOverflow},
      {fields({u"99999999999", u""}), err::kOverflow},
  };
  for (const auto& c : cases) {
    VarArray out = VarArray::vector(0, 0);
    out.at(0) = Variant(u"before");
    EXPECT_EQ(errorOf([&] { pack.UNPACK(c.package, out); }), c.error) << toUtf8(c.package);
    // Only the failing rows check slot 0, because the successful rows overwrite it.
    if (c.error) {
      EXPECT_EQ(out.at(0), Variant(u"before")) << "a failing package changes nothing";
    }
  }
  EXPECT_EQ(unpackOne(fields({u"8"})), Variant(u""));
  EXPECT_EQ(unpackOne(Text(u"8") + BS + u"abc"), Variant(u"abc"));
}

TEST_F(StringPack, FailingPackagesChangeNothing) {
  VarArray out = VarArray::vector(0, 1);
  out.at(0) = Variant(u"a");
  out.at(1) = Variant(u"b");
  // The first value, 1, is valid and the second, x, is not. Slot 0 still holds a, so nothing is
  // stored until the whole package has been read.
  EXPECT_EQ(errorOf([&] { pack.UNPACK(fields({u"3", u"1", u"3", u"x"}), out); }), err::kTypeMismatch);
  EXPECT_EQ(out.at(0), Variant(u"a"));
  EXPECT_EQ(out.at(1), Variant(u"b"));
}

TEST_F(StringPack, NestingIsLimited) {
  // Wraps 1 in depth one-element arrays, so depth 0 is the bare number.
  auto nested = [](int depth) {
    Variant v(1);
    for (int i = 0; i < depth; ++i) {
      VarArray a = VarArray::vector(0, 0);
      a.at(0) = v;
      v = Variant(a);
    }
    return v;
  };
  const int limit = cls_StringPack::kMaxDepth;
  const Variant deepest = roundTrip(nested(limit));
  Variant inner = deepest;
  for (int i = 0; i < limit; ++i) {
    // The element is copied out before the assignment, because assigning inner from a reference
    // into its own array would replace the array that holds that element.
    const Variant element = std::as_const(inner).array().at(0);
    inner = element;
  }
  EXPECT_EQ(inner, Variant(1));
  EXPECT_EQ(errorOf([&] { packOne(nested(limit + 1)); }), 28);

  Text tooDeep;
  // Reading enforces the same limit: limit + 1 array headers of one element each, followed by the
  // innermost value, fail with error 28.
  for (int i = 0; i <= limit; ++i) tooDeep += fields({u"8204", u"0", u"0"});
  tooDeep += fields({u"3", u"1"});
  EXPECT_EQ(errorOf([&] { unpackOne(tooDeep); }), 28);
}

TEST_F(StringPack, TargetMustStartAtZero) {
  VarArray fromOne = VarArray::vector(1, 2);
  EXPECT_EQ(errorOf([&] { pack.UNPACK(fields({u"3", u"1"}), fromOne); }), err::kSubscript);
  VarArray never;
  EXPECT_EQ(errorOf([&] { pack.UNPACK(fields({u"3", u"1"}), never); }), err::kSubscript);
}

TEST_F(StringPack, TypedTargetsConvertOrStayAsTheyWere) {
  VarArray numbers = VarArray::vector(0, 1, vtLong);
  // In a Long target, the text 12 converts to 12 and 2,5 becomes 2. A value that cannot convert
  // fails the whole package, so slot 0 keeps 12 even though 7 was valid.
  pack.UNPACK(fields({u"8", u"12", u"5", u"2,5"}), numbers);
  EXPECT_EQ(numbers.at(0), Variant(12));
  EXPECT_EQ(numbers.at(1), Variant(2));
  EXPECT_EQ(errorOf([&] { pack.UNPACK(fields({u"3", u"7", u"8", u"x"}), numbers); }), err::kTypeMismatch);
  EXPECT_EQ(numbers.at(0), Variant(12));
}
