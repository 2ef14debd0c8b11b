/*
 * Checks how cls_File writes values with STORE and reads them back with READ and READFNC. Each
 * value becomes a type line, a number between spaces, followed by its value line. An array adds
 * its lower and upper bound lines and then each element in the same form. Under a password each
 * value line is encrypted with a key that by default rolls from line to line. The fixture opens
 * the one test file for a whole write or read, and lines() splits the bytes at CRLF for
 * line-by-line comparison.
 */
#include <cmath>

#include "corelib/cls_String.h"
#include "corelib/cls_StringCode.h"
#include "files/cls_File.h"
#include "files/tests/FileFixture.h"
#include "platform/runtime/Locale.h"
#include "testing/StorableFakes.h"

using namespace vix;
using vix::filetest::failureOf;

namespace {

constexpr char kCut[] = "4000 FILE_READ_LINE: Can't read from file. Access denied.";

class ValueLines : public vix::filetest::FileFixture {
 protected:
  // The five values of the documented example.
  static VarArray example() {
    VarArray inner = VarArray::of({Variant(int16_t(7)), Variant(Text(u"x"))});
    // Copies both elements into an array with bounds 1 and 2, which show up as the ' 1 ' and ' 2 '
    // lines of the stored example.
    inner = [&] {
      VarArray a = VarArray::vector(1, 2);
      a.at(1) = inner.at(0);
      a.at(2) = inner.at(1);
      return a;
    }();
    return VarArray::of({Variant(Text(u"A\tB")), Variant(int32_t(42)), Variant(true), Variant::nothing(),
                         Variant(std::move(inner))});
  }
  void store(VarArray values, const Text& pPassword = Text()) {
    cls_File f;
    f.OPENURL(win("v.txt"), 2, pPassword);
    f.STORE(values);
    f.CLOSEURL();
  }
  VarArray read(size_t pCount, const Text& pPassword = Text()) {
    cls_File f;
    f.OPENURL(win("v.txt"), 1, pPassword);
    // The array has exactly pCount slots starting at 0, so the ENDOFFILE check below proves the
    // file held no more values than were asked for.
    VarArray values = VarArray::vector(0, static_cast<int32_t>(pCount) - 1);
    f.READ(values);
    EXPECT_TRUE(f.ENDOFFILE());
    return values;
  }
  std::vector<std::string> lines() {
    std::vector<std::string> out;
    const std::string all = get("v.txt");
    size_t at = 0;
    while (at < all.size()) {
      const size_t end = all.find("\r\n", at);
      out.push_back(all.substr(at, end - at));
      at = end + 2;
    }
    return out;
  }
};

TEST_F(ValueLines, TheDocumentedExampleLineByLine) {
  // The tab of 'A\tB' is written as byte 0x1F plus two more characters, so no value line holds a
  // control character. ' 8204 ' marks the variant array that follows with its bounds.
  store(example());
  EXPECT_EQ(lines(), (std::vector<std::string>{" 8 ",
                                               "A\x1f"
                                               "AJB",
                                               " 3 ", "42", " 11 ", "True", " 9 ", "Nothing", " 8204 ", " 1 ",
                                               " 2 ", " 2 ", "7", " 8 ", "x"}));
  EXPECT_EQ(read(5), example());
}

TEST_F(ValueLines, UnderAPasswordEveryValueLineHasItsOwnRolledKey) {
  const Text password = u"geheim";
  store(example(), password);
  cls_StringCode& code = STRING().CODE();
  std::vector<Text> keys{password};
  // Each key is the previous one encrypted with itself and then demodulated. keys[0] is the
  // password itself, and the first value line already uses keys[1].
  for (int i = 0; i < 7; ++i) keys.push_back(code.DEMODULATE(code.CRYPT(keys.back(), keys.back())));
  // The number is the key index for each value line: the key rolls before every value line, except
  // that both bounds of the array share keys[5]. Bounds are encrypted without the spaces they get
  // in plain files.
  const std::vector<std::pair<Text, int>> values{{u"A\tB", 1}, {u"42", 2}, {u"True", 3}, {u"Nothing", 4},
                                                 {u"1", 5},    {u"2", 5},  {u"7", 6},    {u"x", 7}};
  std::vector<std::string> expected{" 8 "};
  // Type lines stay plain. Entry i is the type line that follows value i, and the upper bound and
  // the last value have none.
  const char* types[] = {" 3 ", " 11 ", " 9 ", " 8204 ", nullptr, " 2 ", " 8 ", nullptr};
  for (size_t i = 0; i < values.size(); ++i) {
    expected.push_back(toAnsi(code.CRYPT(values[i].first, keys[values[i].second])));
    if (types[i]) expected.push_back(types[i]);
  }
  EXPECT_EQ(lines(), expected);
  EXPECT_EQ(read(5, password), example());
}

TEST_F(ValueLines, EveryTypeRoundTripsWithAndWithoutPassword) {
  VarArray texts = VarArray::vector(-2, 0, vtString);
  texts.set(-2, Variant(Text(u"a")));
  texts.set(-1, Variant(Text(u"line\r\nend")));
  VarArray nested =
      VarArray::of({Variant(VarArray::of({Variant(int32_t(1))})), Variant(VarArray::vector(3, 2))});
  const std::vector<Variant> values{
      Variant(),
      Variant(int16_t(-32768)),
      Variant(int32_t(2147483647)),
      Variant(1.5f),
      Variant(-12345.6789),
      Variant(Currency{123456789}),
      Variant::date(46027.37508101852),  // 5 January 2026 09:00:07
      Variant(Text(T("Grüße\x01\x1f\x1e\t\"; = ,"))),
      Variant(Text()),
      Variant(true),
      Variant(false),
      Variant(uint8_t(255)),
      Variant(Decimal{12345, 3}),
      Variant::nothing(),
      Variant(std::move(texts)),
      Variant(std::move(nested)),
  };
  for (const Text& password : {Text(), Text(u"k"), Text(T("Schlüssel mit Länge"))}) {
    VarArray in = VarArray::vector(0, static_cast<int32_t>(values.size()) - 1);
    for (size_t i = 0; i < values.size(); ++i) in.at(static_cast<int32_t>(i)) = values[i];
    store(in, password);
    const VarArray out = read(values.size(), password);
    for (size_t i = 0; i < values.size(); ++i) {
      const Variant& got = out.at(static_cast<int32_t>(i));
      SCOPED_TRACE(debugString(values[i]) + " password " + toUtf8(password));
      // Elements that are arrays themselves are not compared here; only the outer bounds and the
      // other elements must match.
      if (values[i].isArray()) {
        // Arrays come back as arrays of variant values with their elements' own types.
        EXPECT_EQ(got.varType(), vtArray + vtVariant);
        EXPECT_EQ(got.array().lbound(), values[i].array().lbound());
        EXPECT_EQ(got.array().ubound(), values[i].array().ubound());
        for (int32_t k = got.array().lbound(); k <= got.array().ubound(); ++k) {
          if (!got.array().at(k).isArray()) {
            EXPECT_EQ(got.array().at(k), values[i].array().at(k));
          }
        }
      } else if (values[i].varType() == vtDate) {
        // Dates need only agree within 1e-5 days, about 0.86 seconds.
        EXPECT_NEAR(got.toDate().serial, values[i].toDate().serial, 1e-5);
      } else {
        EXPECT_EQ(got, values[i]);
      }
    }
  }
}

TEST_F(ValueLines, BoundsArePrintedAsNumbersWithTheirSign) {
  // Bounds -3 to -4 make an empty array, and the minus sign stands where a positive bound has its
  // leading space, as in ' 1 '.
  store(VarArray::of({Variant(VarArray::vector(-3, -4))}));
  EXPECT_EQ(lines(), (std::vector<std::string>{" 8204 ", "-3 ", "-4 "}));
  const Variant empty = read(1).at(0);
  EXPECT_EQ(empty.array().lbound(), -3);
  EXPECT_EQ(empty.array().size(), 0u);
}

TEST_F(ValueLines, ErrorValuesReadBackAsNumbersAndNullCannotBeWritten) {
  store(VarArray::of({Variant(ErrorValue{5})}));
  EXPECT_EQ(read(1).at(0), Variant(int32_t(5)));
  cls_File f;
  f.OPENURL(win("v.txt"), 2);
  VarArray null = VarArray::of({Variant::null()});
  // Null fails with error 94 only after its type line ' 1 ' has been written, which is all the
  // file then holds.
  EXPECT_EQ(failureOf([&] { f.STORE(null); }).substr(0, 3), "94 ");
  f.CLOSEURL();
  EXPECT_EQ(get("v.txt"), " 1 \r\n");
}

TEST_F(ValueLines, TheKeyStaysWhenMorphingIsOffAndAWrongPasswordReadsOtherTexts) {
  VarArray twice = VarArray::of({Variant(Text(u"same")), Variant(Text(u"same"))});
  store(twice, u"pw");
  EXPECT_NE(lines()[1], lines()[3]);
  {
    cls_File f;
    f.OPENURL(win("v.txt"), 2, u"pw");
    f.PASSWORD(u"pw", false);
    // There is no CLOSEURL here: leaving the block destroys f, and the lines below are read from
    // what that leaves in the file.
    f.STORE(twice);
  }
  EXPECT_EQ(lines()[1], lines()[3]);
  // A wrong password raises no error; the line decrypts to some other text that is still typed as
  // a string.
  const VarArray wrong = read(2, u"other");
  EXPECT_EQ(wrong.at(0).varType(), vtString);
  EXPECT_NE(wrong.at(0), Variant(Text(u"same")));
}

TEST_F(ValueLines, ACutFileIsNeverTakenAsRead) {
  const std::pair<std::string, std::string> cases[] = {
      {"type line only", " 8 \r\n"},
      {"array without its upper bound", " 8204 \r\n 1 \r\n"},
      {"array cut after one element", " 8204 \r\n 1 \r\n 2 \r\n 3 \r\n5\r\n"},
      {"array cut inside an element", " 8204 \r\n 1 \r\n 2 \r\n 3 \r\n5\r\n 3 \r\n"},
      {"bounds beyond the rest of the file", " 8204 \r\n 1 \r\n 2000000000 \r\n 3 \r\n5\r\n"},
  };
  // Each case ends before the lines its type or bounds call for. Even bounds of 1 to 2000000000
  // must be reported as a cut file, not as a value read.
  for (const auto& [name, bytes] : cases) {
    put("v.txt", bytes);
    cls_File f;
    f.OPENURL(win("v.txt"), 1);
    EXPECT_EQ(failureOf([&] { f.READFNC(); }), kCut) << name;
  }
}

TEST_F(ValueLines, AFailureInsideAnArrayLeavesThatElementEmpty) {
  // This is an array from 1 to 3 whose first element is a long that is no number and whose third
  // is an object of an unknown class. Both become empty, the 7 between them is kept, and the
  // reader stays in step, so the next READFNC finds 'ok'.
  put("v.txt",
      " 8204 \r\n 1 \r\n 3 \r\n 3 \r\nnot a number\r\n 3 \r\n7\r\n 9 \r\nNo.such_class\r\n 8 \r\nok\r\n");
  cls_File f;
  f.OPENURL(win("v.txt"), 1);
  const Variant got = f.READFNC();
  EXPECT_EQ(got.array().at(1), Variant());
  EXPECT_EQ(got.array().at(2), Variant(int32_t(7)));
  EXPECT_EQ(got.array().at(3), Variant());
  EXPECT_EQ(f.READFNC(), Variant(Text(u"ok")));
  // Outside an array the same failure reaches the caller.
  put("v.txt", " 3 \r\nnot a number\r\n");
  f.OPENURL(win("v.txt"), 1);
  EXPECT_EQ(failureOf([&] { f.READFNC(); }).substr(0, 3), "13 ");
}

TEST_F(ValueLines, ValuesNestedTooDeeplyFail) {
  std::string deep;
  // Two hundred one-element arrays, each holding the next, wrapped around a single long.
  for (int i = 0; i < 200; ++i) deep += " 8204 \r\n 1 \r\n 1 \r\n";
  deep += " 3 \r\n1\r\n";
  put("v.txt", deep);
  cls_File f;
  f.OPENURL(win("v.txt"), 1);
  Variant v = f.READFNC();  // the innermost levels fail and stay empty
  int depth = 0;
  // Walks down the first element until it is no array. Only 130 levels come back as arrays, and
  // the element below them is left empty, as any failure inside an array is.
  while (v.isArray()) {
    v = v.array().at(1);
    ++depth;
  }
  EXPECT_EQ(depth, 130);
}

TEST_F(ValueLines, ObjectsWriteAndReadThemselvesThroughEitherProtocol) {
  vix::testing::registerFakes();
  auto recorder = std::make_shared<vix::testing::Recorder>("stored");
  recorder->data.ACTIVEX(u"VixStarter.cls_Recorder");
  recorder->content =
      u"pack\x08of\x08"
      u"fields";
  auto outside = std::make_shared<vix::testing::DbcFake>();
  outside->content = u"outside content";
  for (const Text& password : {Text(), Text(u"pw")}) {
    // The plain number after the two objects proves that each object read exactly its own lines,
    // since read() also demands the end of the file.
    store(VarArray::of({Variant(recorder), Variant(outside), Variant(int32_t(3))}), password);
    const VarArray out = read(3, password);
    auto& r = dynamic_cast<vix::testing::Recorder&>(*out.at(0).object());
    EXPECT_EQ(r.content, recorder->content);
    EXPECT_EQ(dynamic_cast<vix::testing::DbcFake&>(*out.at(1).object()).content, u"outside content");
    EXPECT_EQ(out.at(2), Variant(int32_t(3)));
  }
  EXPECT_EQ(lines()[0], " 9 ");
}

}  // namespace

namespace {

TEST_F(ValueLines, ATypeTheFormatDoesNotKnowSkipsItsLineAndKeepsTheTarget) {
  // Type 15 and its line are skipped, leaving values[0] alone, and type 3 replaces the text in
  // values[1]. The array's single element has type 16, which is skipped as well.
  put("v.txt", " 15 \r\nwhatever\r\n 3 \r\n4\r\n 8204 \r\n 1 \r\n 1 \r\n 16 \r\nx\r\n");
  cls_File f;
  f.OPENURL(win("v.txt"), 1);
  VarArray values = VarArray::of({Variant(Text(u"keep")), Variant(Text(u"replaced")), Variant()});
  f.READ(values);
  EXPECT_EQ(values.at(0), Variant(Text(u"keep")));
  EXPECT_EQ(values.at(1), Variant(int32_t(4)));
  // Inside an array the element is new, so it stays empty.
  EXPECT_EQ(values.at(2).array().at(1), Variant());
  EXPECT_TRUE(f.ENDOFFILE());
}

}  // namespace
