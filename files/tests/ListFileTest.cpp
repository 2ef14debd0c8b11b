// The list file of format "1.1" through SAVE and LOAD, byte for byte, with and without a
// password, and the lists as objects inside value lines.
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>

#include "corelib/cls_Collection.h"
#include "corelib/cls_CollectionInt.h"
#include "corelib/cls_String.h"
#include "corelib/cls_StringCode.h"
#include "files/StoreFile.h"
#include "files/cls_File.h"
#include "files/tests/FileFixture.h"
#include "platform/runtime/Locale.h"
#include "testing/ListFixtures.h"

using namespace vix;
using vix::filetest::failureOf;
using vix::testing::fill;
using vix::testing::itemsOf;

namespace {

using Texts = std::vector<Text>;
using Longs = std::vector<int32_t>;

// Every test starts with the store files registered and the German locale profile in force. This
// setting is fixed here rather than taken from the machine, so the byte-exact expectations do not
// depend on where the tests run.
class ListFile : public vix::filetest::FileFixture {
 protected:
  void SetUp() override {
    FileFixture::SetUp();
    registerStoreFiles();
    LocaleProfile::use(LocaleProfile::german());
  }
  // A list file written value by value, as a list stores itself, under a password or none.
  void putValues(const std::string& pName, const Text& pPassword, const std::vector<Variant>& pValues) {
    // The bounds are inclusive, so n values need slots 0 to n-1. The array is filled slot by slot
    // from the std::vector the caller passes.
    VarArray values = VarArray::vector(0, static_cast<int32_t>(pValues.size()) - 1);
    for (size_t i = 0; i < pValues.size(); ++i) values.at(static_cast<int32_t>(i)) = pValues[i];
    cls_File f;
    // Mode 2 is the mode every test in this file writes with. Mode 1 is the mode it reads with.
    f.OPENURL(win(pName), 2, pPassword);
    // Writing the header values and the items one after another gives the layout a list's SAVE
    // writes. This lets a test end the file at any point, for example right after the count.
    f.STORE(values);
    f.CLOSEURL();
  }
  // The names in the scratch folder, so a test sees what a save leaves behind.
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& entry : std::filesystem::directory_iterator(scratch_))
      if (entry.is_regular_file()) out.push_back(entry.path().filename().string());
    // Directory iteration has no fixed order. Sorting lets a test compare the result with a
    // literal vector.
    std::sort(out.begin(), out.end());
    return out;
  }
};

// This is the failure text the file object gives when a read runs past the end. Every cut file
// below and every count too large for its file is expected to produce it.
constexpr char kCut[] = "4000 FILE_READ_LINE: Can't read from file. Access denied.";

// The lines of a value-line file: type lines plain, the others as given.
std::string lines(std::initializer_list<std::string> pLines) {
  std::string out;
  // Every line, the last one included, ends in CR LF, matching what the writer produces.
  for (const std::string& l : pLines) out += l + "\r\n";
  return out;
}

}  // namespace

TEST_F(ListFile, TextListFileByteForByte) {
  cls_Collection c;
  // The first number given to fill becomes RULE, so the file below must carry 5.
  fill(c, 5, {u"a", u"b\tc"});
  c.Data().id(Variant(u"L"));
  ASSERT_TRUE(c.SAVE(win("t.lst")));
  // The file holds, in order, the version text, the id, RULE, the item count and the items. Each
  // is a type line followed by its value line. The tab in the second item comes out escaped, so
  // the item stays on one line.
  EXPECT_EQ(get("t.lst"), lines({" 8 ", "1.1", " 8 ", "L", " 3 ", "5", " 3 ", "2", " 8 ", "a", " 8 ",
                                 "b\x1f"
                                 "AJc"}));

  cls_Collection back;
  // The buffer size is set before LOAD and checked after it, to show that loading leaves it alone.
  back.buffer(3);
  ASSERT_TRUE(back.LOAD(win("t.lst")));
  EXPECT_EQ(itemsOf(back), (Texts{u"a", u"b\tc"}));
  EXPECT_EQ(back.RULE, 5);
  EXPECT_EQ(back.Data().id(), Variant(u"L"));
  EXPECT_EQ(back.MAX(), 2);
  EXPECT_EQ(back.buffer(), 3);
}

TEST_F(ListFile, IntegerListFileAndAnEmptyId) {
  cls_CollectionInt n;
  fill(n, 2, {7, -1});
  ASSERT_TRUE(n.SAVE(win("n.lst")));
  // An empty id still takes its two lines: a type line of its own and an empty value line.
  EXPECT_EQ(get("n.lst"), lines({" 8 ", "1.1", " 0 ", "", " 3 ", "2", " 3 ", "2", " 3 ", "7", " 3 ", "-1"}));
  cls_CollectionInt back;
  ASSERT_TRUE(back.LOAD(win("n.lst")));
  EXPECT_EQ(itemsOf(back), (Longs{7, -1}));
  EXPECT_TRUE(back.Data().id().isEmpty());
}

TEST_F(ListFile, UnderAPasswordEveryValueHasItsOwnKey) {
  const Text password = u"geheim";
  cls_Collection c;
  fill(c, 1, {u"x", u"y"});
  c.Data().id(Variant(int32_t(12)));
  ASSERT_TRUE(c.SAVE(win("p.lst"), password));
  cls_StringCode& code = STRING().CODE();
  std::vector<Text> keys{password};
  // Each key is the previous key encrypted with itself and then demodulated. Starting from the
  // password, six steps give one key for each of the six values.
  for (int i = 0; i < 6; ++i) keys.push_back(code.DEMODULATE(code.CRYPT(keys.back(), keys.back())));
  const auto crypt = [&](const char16_t* plain, int key) { return toAnsi(code.CRYPT(plain, keys[key])); };
  // Only the value lines are encrypted; the type lines stay plain. The version text already uses
  // keys[1], so no value is encrypted with the raw password.
  EXPECT_EQ(get("p.lst"), lines({" 8 ", crypt(u"1.1", 1), " 3 ", crypt(u"12", 2), " 3 ", crypt(u"1", 3),
                                 " 3 ", crypt(u"2", 4), " 8 ", crypt(u"x", 5), " 8 ", crypt(u"y", 6)}));

  cls_Collection back;
  ASSERT_TRUE(back.LOAD(win("p.lst"), password));
  EXPECT_EQ(itemsOf(back), (Texts{u"x", u"y"}));
  EXPECT_EQ(back.Data().id(), Variant(int32_t(12)));

  // Another password reads another version text: nothing is loaded, as for a foreign version.
  cls_Collection other;
  fill(other, 1, {u"mine"});
  // LOAD still returns true here, and the list keeps the item it had.
  EXPECT_TRUE(other.LOAD(win("p.lst"), u"falsch"));
  EXPECT_EQ(itemsOf(other), Texts{u"mine"});
}

TEST_F(ListFile, OlderAndForeignVersions) {
  put("old.lst", lines({" 8 ", "1.0", " 8 ", "alt", " 3 ", "2", " 8 ", "p", " 8 ", "q"}));
  put("new.lst", lines({" 8 ", "2.0", " 8 ", "neu", " 3 ", "0", " 3 ", "0"}));
  cls_Collection c;
  c.RULE = 20;
  ASSERT_TRUE(c.LOAD(win("old.lst")));
  EXPECT_EQ(itemsOf(c), (Texts{u"p", u"q"}));
  EXPECT_EQ(c.RULE, 1);
  EXPECT_EQ(c.Data().id(), Variant(u"alt"));

  cls_CollectionInt n;
  // A value line of another type is turned into the integer list's item type. Here it loads as 2.
  put("old-int.lst", lines({" 8 ", "1.0", " 0 ", "", " 3 ", "1", " 5 ", "2,5"}));
  ASSERT_TRUE(n.LOAD(win("old-int.lst")));
  EXPECT_EQ(n.RULE, 1);  // not the integer list's default 2
  EXPECT_EQ(itemsOf(n), Longs{2});

  // A version the loader does not know changes neither the items nor the id, yet the call returns
  // true.
  ASSERT_TRUE(c.LOAD(win("new.lst")));
  EXPECT_EQ(itemsOf(c), (Texts{u"p", u"q"}));
  EXPECT_EQ(c.Data().id(), Variant(u"alt"));
}

TEST_F(ListFile, APartialLoadKeepsWhatWasRead) {
  // The file ends on a lone type line with no value after it. This is where the third of the three
  // counted items breaks off.
  put("cut.lst", lines({" 8 ", "1.1", " 8 ", "id", " 3 ", "4", " 3 ", "3", " 8 ", "first", " 8 ", "second"}) +
                     " 8 \r\n");
  cls_Collection c;
  fill(c, 1, {u"old"});
  EXPECT_FALSE(c.LOAD(win("cut.lst")));
  // The header and the two items read are kept. The missing third item is filled in as empty text.
  EXPECT_EQ(itemsOf(c), (Texts{u"first", u"second", u""}));
  EXPECT_EQ(c.RULE, 4);
  EXPECT_EQ(c.Data().id(), Variant(u"id"));
  EXPECT_EQ(c.MAX(), 3);
}

// A count of two billion with a single item after it is refused before any array is sized. That is
// why MAX still holds what fill left there.
TEST_F(ListFile, ACountTheFileCannotHoldFailsBeforeTheArrayIsMade) {
  put("huge.lst", lines({" 8 ", "1.1", " 8 ", "id", " 3 ", "1", " 3 ", "2000000000", " 8 ", "a"}));
  cls_Collection c;
  fill(c, 1, {u"old"});
  EXPECT_FALSE(c.LOAD(win("huge.lst")));
  EXPECT_EQ(itemsOf(c), Texts{u"old"});
  EXPECT_EQ(c.MAX(), 11);
}

// A file cut after its count loads the file's id, RULE and count, the items that are there
// and empty ones for the rest; only a count beyond a million that the rest of the file cannot
// hold is refused, and then the list stays exactly as it was.
TEST_F(ListFile, ACutFileLoadsItsCountWithTheMissingItemsEmpty) {
  // present is the number of items that follow the count. taken says whether LOAD keeps the file's
  // header and count even though it returns false.
  const struct {
    const char* what;
    int32_t count;
    size_t present;  // items in the file
    bool taken;
  } cases[] = {
      {"the file ends after the count", 1000, 0, true},
      {"two of a thousand items", 1000, 2, true},
      {"a million items, one present", 1000000, 1, true},
      {"one more than a million", 1000001, 1, false},
      {"two million", 2000000, 2, false},
      {"the largest count", INT32_MAX, 0, false},
  };
  const auto check = [&]<class List, class Item>(const char* pKind, const Text& pPassword,
                                                 const std::vector<Item>& pOld,
                                                 const std::vector<Item>& pInFile) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(pKind) + ", " + c.what + (pPassword.empty() ? "" : ", password"));
      // These are the header values as a list stores them: version, id, RULE 5, then the case's
      // count.
      std::vector<Variant> values{Variant(u"1.1"), Variant(u"datei"), Variant(int32_t(5)), Variant(c.count)};
      for (size_t i = 0; i < c.present; ++i) values.emplace_back(pInFile[i]);
      putValues("cut.lst", pPassword, values);
      List list;
      fill(list, 3, pOld);
      list.Data().id(Variant(u"vorher"));
      // Every case is a cut file, so LOAD returns false whether or not it takes the header.
      EXPECT_FALSE(list.LOAD(win("cut.lst"), pPassword));
      if (!c.taken) {
        EXPECT_EQ(itemsOf(list), pOld);
        EXPECT_EQ(list.RULE, 3);
        EXPECT_EQ(list.Data().id(), Variant(u"vorher"));
        EXPECT_EQ(list.MAX(), 11);
        continue;
      }
      // The expected list is count default items (empty text or 0) with the present ones copied to
      // the front. For example, count 1000 with 2 present gives a, b and 998 empty items.
      std::vector<Item> expected(static_cast<size_t>(c.count));
      std::copy_n(pInFile.begin(), c.present, expected.begin());
      EXPECT_EQ(itemsOf(list), expected);
      EXPECT_EQ(list.RULE, 5);
      EXPECT_EQ(list.Data().id(), Variant(u"datei"));
      EXPECT_EQ(list.MAX(), c.count);
    }
  };
  // Each table runs once plainly and once under a password, so the encrypted path must refuse and
  // accept the same counts.
  for (const Text& password : {Text(), Text(u"geheim")}) {
    check.operator()<cls_Collection, Text>("text list", password, {u"alt1", u"alt2"}, {u"a", u"b"});
    check.operator()<cls_CollectionInt, int32_t>("integer list", password, {11, 12}, {1, 2});
  }
}

TEST_F(ListFile, ACountBeyondAMillionThatTheFileCanHoldIsTaken) {
  // The one long item makes the file large enough that a count of 1000001 fits, so LOAD takes it.
  // The list then holds the long item first and empty items after it, while the call still returns
  // false because the file is cut.
  const Text longItem(2000010, u'x');
  putValues(
      "long.lst", Text(),
      {Variant(u"1.1"), Variant(u"id"), Variant(int32_t(1)), Variant(int32_t(1000001)), Variant(longItem)});
  cls_Collection c;
  fill(c, 1, {u"old"});
  EXPECT_FALSE(c.LOAD(win("long.lst")));
  EXPECT_EQ(c.Count(), 1000001);
  EXPECT_EQ(c.ITEM(1), longItem);
  EXPECT_EQ(c.ITEMLAST(), u"");
}

TEST_F(ListFile, AFailedSaveKeepsThePreviousFile) {
  cls_Collection c;
  fill(c, 1, {u"good"});
  ASSERT_TRUE(c.SAVE(win("keep.lst")));
  ::chmod(native("keep.lst").c_str(), 0640);
  const std::string before = get("keep.lst");

  cls_Collection broken;
  fill(broken, 1, {u"bad"});
  broken.Data().id(Variant::null());  // a null value cannot be written
  EXPECT_FALSE(broken.SAVE(win("keep.lst")));
  EXPECT_EQ(get("keep.lst"), before);
  // Only the target file remains, so the failed save left no temporary file beside it.
  EXPECT_EQ(names(), std::vector<std::string>{"keep.lst"});

  fill(c, 1, {u"better"});
  ASSERT_TRUE(c.SAVE(win("keep.lst")));
  struct stat st;
  ASSERT_EQ(::stat(native("keep.lst").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);  // the replaced file's mode stays
  EXPECT_EQ(names(), std::vector<std::string>{"keep.lst"});
}

TEST_F(ListFile, FilesThatCannotBeOpenedGiveFalse) {
  cls_Collection c;
  fill(c, 1, {u"a"});
  // The folder does not exist, so SAVE cannot create the file.
  EXPECT_FALSE(c.SAVE(win("missing/x.lst")));
  EXPECT_FALSE(c.LOAD(win("absent.lst")));
  EXPECT_EQ(itemsOf(c), Texts{u"a"});
  // The value line after the type line is not a number, so this file fails to load and the list
  // keeps its item.
  put("garbage.lst", " 3 \r\nabc\r\n");
  EXPECT_FALSE(c.LOAD(win("garbage.lst")));
  EXPECT_EQ(itemsOf(c), Texts{u"a"});
}

TEST_F(ListFile, ListsInsideValueLinesAreRebuiltByTheirClass) {
  auto texts = std::make_shared<cls_Collection>();
  // The empty first item checks that an empty text survives being stored inside a value line.
  fill(*texts, 9, {u"", u"z"});
  texts->Data().id(Variant(u"T"));
  auto longs = std::make_shared<cls_CollectionInt>();
  fill(*longs, 1, {3});
  for (const Text& password : {Text(), Text(u"pw")}) {
    {
      cls_File f;
      f.OPENURL(win("v.txt"), 2, password);
      // ObjectRef wraps the shared pointers, so the stored array holds the lists themselves rather
      // than copies of their data.
      VarArray values = VarArray::of({Variant(ObjectRef(texts)), Variant(ObjectRef(longs))});
      f.STORE(values);
      f.CLOSEURL();
    }
    cls_File f;
    f.OPENURL(win("v.txt"), 1, password);
    // The array is given bounds for the two stored values before READ fills it.
    VarArray back = VarArray::vector(0, 1);
    f.READ(back);
    f.CLOSEURL();
    // A null result from dynamic_cast would mean an object of another class was rebuilt.
    auto* t = dynamic_cast<cls_Collection*>(back.at(0).object().get());
    auto* n = dynamic_cast<cls_CollectionInt*>(back.at(1).object().get());
    ASSERT_NE(t, nullptr);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(itemsOf(*t), (Texts{u"", u"z"}));
    EXPECT_EQ(t->RULE, 9);
    EXPECT_EQ(t->Data().id(), Variant(u"T"));
    EXPECT_EQ(itemsOf(*n), Longs{3});
  }
}

// A list inside a value-line file that ends after the list's count, or whose count the file
// cannot hold, fails with the file object's own read error, as every other cut value does.
TEST_F(ListFile, AStoredListCutAfterItsCountReportsTheFilesReadError) {
  auto texts = std::make_shared<cls_Collection>();
  fill(*texts, 1, {u"a", u"b", u"c"});
  auto longs = std::make_shared<cls_CollectionInt>();
  fill(*longs, 2, {1, 2, 3});
  // The object's type and class lines, then version, id, rule and count: ten lines.
  const auto cutAfterCount = [](const std::string& pBytes) {
    size_t end = 0;
    // Each step moves past the next CR LF. After ten steps, end lies just after the count's value
    // line.
    for (int line = 0; line < 10; ++line) end = pBytes.find("\r\n", end) + 2;
    return pBytes.substr(0, end);
  };
  const auto readFailure = [&](const Text& pPassword) {
    cls_File f;
    f.OPENURL(win("v.txt"), 1, pPassword);
    // READFNC reads the next value. failureOf returns the failure text that the read produces.
    return failureOf([&] { f.READFNC(); });
  };
  for (const Text& password : {Text(), Text(u"pw")}) {
    for (const ObjectRef& list : {ObjectRef(texts), ObjectRef(longs)}) {
      {
        cls_File f;
        f.OPENURL(win("v.txt"), 2, password);
        VarArray values = VarArray::of({Variant(list)});
        f.STORE(values);
        f.CLOSEURL();
      }
      // The file is rewritten with only its first ten lines, so the list's items are missing.
      put("v.txt", cutAfterCount(get("v.txt")));
      EXPECT_EQ(readFailure(password), kCut) << toUtf8(password);
    }
  }
  // This object is written by hand, with its class line taken from the list's ACTIVEX text. Its
  // count of two million is followed by no items. The count the file cannot hold fails with the
  // same read error.
  put("v.txt", lines({" 9 ", toUtf8(texts->Data().ACTIVEX()), " 8 ", "1.1", " 8 ", "id", " 3 ", "1", " 3 ",
                      "2000000"}));
  EXPECT_EQ(readFailure(Text()), kCut);
}
