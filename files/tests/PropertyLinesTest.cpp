/*
 * Tests the property lines of cls_File. STOREPROPERTY writes an indented "name = value;" line, and
 * READPROPERTY parses one back, choosing the value's type from the form of its text. Arrays expand
 * into LBound, UBound and Item lines, one nesting level deeper each time. Objects write their
 * class name and escaped content. The fixture's helpers either write raw text and read one
 * property, or store a value and read it back through the same scratch file.
 */
#include "files/cls_File.h"
#include "files/tests/FileFixture.h"
#include "platform/runtime/Locale.h"
#include "testing/StorableFakes.h"

using namespace vix;
using vix::filetest::failureOf;

namespace {

// This is the failure text READPROPERTY gives for a line that holds no property. The tests below
// expect it both for empty values and for lines without an equals sign.
constexpr char kNoProperty[] = "4000 READPROPERTY: No property in this line";

class PropertyLines : public vix::filetest::FileFixture {
 protected:
  // Writes the lines as they stand and reads one property from them.
  Variant readOne(const std::string& pLines, Text* pcName = nullptr) {
    put("p.txt", pLines);
    cls_File f;
    f.OPENURL(win("p.txt"), 1);
    Text name;
    Variant value;
    f.READPROPERTY(name, value);
    if (pcName) *pcName = name;
    return value;
  }
  // Stores one property at indent 4 and reads it back.
  Variant roundTrip(const Variant& pValue) {
    cls_File f;
    f.OPENURL(win("p.txt"), 2);
    f.STOREPROPERTY(u"Value", pValue);
    f.CLOSEURL();
    f.OPENURL(win("p.txt"), 1);
    Text name;
    Variant value;
    f.READPROPERTY(name, value);
    EXPECT_EQ(name, u"Value");
    // Reaching the end of the file shows that the value took exactly one line.
    EXPECT_TRUE(f.ENDOFFILE());
    return value;
  }
};

TEST_F(PropertyLines, TheDocumentedExample) {
  // The date and time serials are added, so the value carries both a date and a time of day.
  const double when = *dateSerial(2026, 1, 5) + timeSerial(9, 3, 7);
  VarArray list = VarArray::of({Variant(int32_t(7)), Variant(Text(u"x"))});
  const std::vector<std::pair<Text, Variant>> properties{
      {u"Count", Variant(int32_t(42))}, {u"Ratio", Variant(1.5)},    {u"Price", Variant(Currency{125000})},
      {u"When", Variant::date(when)},   {u"Enabled", Variant(true)}, {u"Owner", Variant::nothing()},
      {u"Title", Variant(Text(u"Hi"))}, {u"List", Variant(list)},
  };
  cls_File f;
  f.OPENURL(win("p.txt"), 2);
  // The indent of 4 is passed explicitly here. Elsewhere it is left out and the lines still start
  // with four blanks.
  for (const auto& [name, value] : properties) f.STOREPROPERTY(name, value, 4);
  f.CLOSEURL();
  // Currency{125000} prints as 12.5$, the stored integer divided by 10000. Date parts are not
  // zero-padded. The array takes a bound line for each end and then one Item line per slot.
  EXPECT_EQ(get("p.txt"),
            "    Count = 42;\r\n    Ratio = 1.5;\r\n    Price = 12.5$;\r\n    When = 2026-1-5 9:3:7;\r\n"
            "    Enabled = True;\r\n    Owner = Nothing;\r\n    Title = \"Hi\";\r\n    List.LBound = 0;\r\n"
            "    List.UBound = 1;\r\n    List.Item[0] = 7;\r\n    List.Item[1] = \"x\";\r\n");
  f.OPENURL(win("p.txt"), 1);
  for (const auto& [name, value] : properties) {
    Text readName;
    Variant readValue;
    f.READPROPERTY(readName, readValue);
    EXPECT_EQ(readName, name);
    EXPECT_EQ(readValue, value) << toUtf8(name);
  }
}

TEST_F(PropertyLines, ValuesReadBackByTheFormOfTheirText) {
  // The type comes from the form of the text. Integer-looking text reads as a 32-bit integer; this
  // covers int16, uint8 and the double 3.0, which prints as "3". Text with a point reads as a
  // double, and a trailing "$" reads as Currency.
  const std::pair<Variant, Variant> cases[] = {
      {Variant(int16_t(-5)), Variant(int32_t(-5))},
      {Variant(uint8_t(200)), Variant(int32_t(200))},
      {Variant(0.25f), Variant(0.25)},
      {Variant(3.0), Variant(int32_t(3))},
      {Variant(Decimal{-125, 2}), Variant(-1.25)},
      {Variant(Currency{-15}), Variant(Currency{-15})},
      {Variant(false), Variant(false)},
      {Variant(Text(u"line\r\nend \"quoted\" = ;")), Variant(Text(u"line\r\nend \"quoted\" = ;"))},
      {Variant(Text()), Variant(Text())},
      // Without a point but with an exponent, or beyond 32 bits: still the double.
      {Variant(1e20), Variant(1e20)},
      {Variant(3e9), Variant(3e9)},
      {Variant(2.5e-7), Variant(2.5e-7)},
      {Variant(-4e15), Variant(-4e15)},
  };
  for (const auto& [stored, expected] : cases) {
    EXPECT_EQ(roundTrip(stored), expected) << debugString(stored) << " as " << get("p.txt");
  }
}

TEST_F(PropertyLines, NumbersKeepTheirPointInEveryLocale) {
  const LocaleProfile& before = LocaleProfile::current();
  for (const LocaleProfile* profile : {&LocaleProfile::german(), &LocaleProfile::english()}) {
    // Each locale profile is used in turn. The file text must keep the point either way.
    LocaleProfile::use(*profile);
    EXPECT_EQ(roundTrip(Variant(-1234.5)), Variant(-1234.5));
    EXPECT_EQ(get("p.txt"), "    Value = -1234.5;\r\n");
    EXPECT_EQ(roundTrip(Variant(Currency{12345678})), Variant(Currency{12345678}));
  }
  // EXPECT failures do not leave the loop, so the previous profile is always restored for the
  // tests that follow.
  LocaleProfile::use(before);
}

TEST_F(PropertyLines, LinesThatAreNoPropertiesFailOrAreSkipped) {
  cls_File f;
  f.OPENURL(win("p.txt"), 2);
  f.STOREPROPERTY(u"Empty", Variant());
  f.STOREPROPERTY(u"Null", Variant::null());
  f.STORELINE(u"no equals sign;");
  f.CLOSEURL();
  // Empty and null values both write nothing after the equals sign.
  EXPECT_EQ(get("p.txt"),
            "    Empty = \r\n    Null = \r\n"
            "no equals sign;\r\n");
  f.OPENURL(win("p.txt"), 1);
  Text name = u"kept";
  Variant value(int32_t(1));
  // A failing read still takes its line. The two reads with false skip the Null line and the plain
  // line, leaving name and value untouched. The fourth read then finds the end of the file.
  EXPECT_EQ(failureOf([&] { f.READPROPERTY(name, value); }), kNoProperty);
  f.READPROPERTY(name, value, false);
  f.READPROPERTY(name, value, false);
  EXPECT_EQ(name, u"kept");
  EXPECT_EQ(value, Variant(int32_t(1)));
  EXPECT_EQ(failureOf([&] { f.READPROPERTY(name, value); }),
            "4000 FILE_READ_LINE: Can't read from file. Access denied.");
}

TEST_F(PropertyLines, ReaderIgnoresBlanksAndCaseWhereTheFormatAllows) {
  Text name;
  // The keyword's case and the blanks around the value do not matter. Leading tabs in the name are
  // kept.
  EXPECT_EQ(readOne("\t  My Name   =   nOtHiNg ;  \r\n", &name), Variant::nothing());
  EXPECT_EQ(name, u"\t  My Name");  // only blanks are trimmed
  EXPECT_EQ(readOne("x=TRUE;"), Variant(true));
  EXPECT_EQ(readOne("x = \"inner  blanks\" ;"), Variant(Text(u"inner  blanks")));
  EXPECT_EQ(readOne("x = 2026-12-24 23:59:58;"),
            Variant::date(*dateSerial(2026, 12, 24) + timeSerial(23, 59, 58)));
}

TEST_F(PropertyLines, TextsThatAreNoNumbersFail) {
  // Each line comes close to a valid number, date or currency but must fail. Only that some
  // failure text comes back is checked.
  const char* cases[] = {"x = 12abc;", "x = 1.2.3;", "x = -1.5E-05;", "x = 2026-13-1 0:0:0;", "x = 1,5$x;"};
  for (const char* line : cases) {
    EXPECT_NE(failureOf([&] { readOne(line); }), "") << line;
  }
}

TEST_F(PropertyLines, ArraysWriteBoundAndItemLines) {
  VarArray inner = VarArray::vector(-1, -1);
  inner.at(-1) = Variant(Text(u"deep"));
  VarArray outer = VarArray::vector(2, 3);
  outer.at(2) = Variant(std::move(inner));
  outer.at(3) = Variant(true);
  cls_File f;
  f.OPENURL(win("p.txt"), 2);
  f.STOREPROPERTY(u"A", Variant(outer), 0);
  f.STOREPROPERTY(u"After", Variant(int32_t(1)), 0);
  f.CLOSEURL();
  // The inner array's lines get four more blanks of indent and the "A.Item[2]" prefix. A negative
  // bound such as -1 is written as it is.
  EXPECT_EQ(get("p.txt"),
            "A.LBound = 2;\r\nA.UBound = 3;\r\n    A.Item[2].LBound = -1;\r\n    A.Item[2].UBound = -1;\r\n"
            "    A.Item[2].Item[-1] = \"deep\";\r\n    A.Item[3] = True;\r\nAfter = 1;\r\n");
  f.OPENURL(win("p.txt"), 1);
  Text name;
  Variant value;
  f.READPROPERTY(name, value);
  EXPECT_EQ(name, u"A");
  // The array comes back as an array of variants. "After" is read next, so the whole array, inner
  // lines included, was taken by a single read.
  EXPECT_EQ(value.varType(), vtArray + vtVariant);
  EXPECT_EQ(value.array().at(2).array().at(-1), Variant(Text(u"deep")));
  EXPECT_EQ(value.array().at(3), Variant(true));
  f.READPROPERTY(name, value);
  EXPECT_EQ(name, u"After");
}

TEST_F(PropertyLines, ArraysLargerThanTheFileFailAsACutFile) {
  // With an upper bound of two billion and only one item line, the read fails like a cut file
  // instead of sizing the array first.
  EXPECT_EQ(failureOf([&] { readOne("A.LBound = 1;\r\nA.UBound = 2000000000;\r\nA.Item[1] = 1;\r\n"); }),
            "4000 FILE_READ_LINE: Can't read from file. Access denied.");
}

TEST_F(PropertyLines, ObjectContentWithControlCharactersReadsBackUnchanged) {
  vix::testing::registerFakes();
  auto recorder = std::make_shared<vix::testing::Recorder>("stored");
  recorder->data.ACTIVEX(u"VixStarter.cls_Recorder");
  recorder->content = u"one\x08two\x08\r\n";
  auto outside = std::make_shared<vix::testing::DbcFake>();
  outside->content = u"dbc";
  cls_File f;
  f.OPENURL(win("p.txt"), 2);
  f.STOREPROPERTY(u"Obj", Variant(recorder));
  f.STOREPROPERTY(u"Ext", Variant(outside));
  f.CLOSEURL();
  // The backspaces and the CR LF in the content are written as escapes, so the value stays on one
  // line.
  EXPECT_EQ(get("p.txt"),
            "    Obj = VixStarter.cls_Recorder: \"one\x1f"
            "AItwo\x1f"
            "AI\x1f"
            "AN\x1f"
            "AK\";\r\n"
            "    Ext = Outside.cls_DbcFake: \"dbc\";\r\n");
  // The reader rebuilds each object by its class. This class is registered under the part of the
  // name after the dot, and only before reading.
  vix::ClassFactory::instance().add(u"cls_DbcFake",
                                    [] { return ObjectRef(std::make_shared<vix::testing::DbcFake>()); });
  f.OPENURL(win("p.txt"), 1);
  Text name;
  Variant value;
  f.READPROPERTY(name, value);
  EXPECT_EQ(dynamic_cast<vix::testing::Recorder&>(*value.object()).content, recorder->content);
  f.READPROPERTY(name, value);
  EXPECT_EQ(dynamic_cast<vix::testing::DbcFake&>(*value.object()).content, u"dbc");
}

}  // namespace
