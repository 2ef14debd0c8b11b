// The property list's text in a file and the object database's file: golden texts, the
// round-trip limits the text keeps, SAVE and LOAD with entries of two classes, and saves and
// loads that fail without losing anything.
#include <filesystem>

#include "corelib/cls_Database.h"
#include "corelib/cls_Property.h"
#include "corelib/cls_PropertyList.h"
#include "files/StoreFile.h"
#include "files/cls_File.h"
#include "files/tests/FileFixture.h"
#include "testing/CycleShapes.h"
#include "testing/StorableFakes.h"

using namespace vix;
using vix::filetest::failureOf;

namespace {

// This is the failure text READ reports when it meets a line holding no property. The cases below
// expect it wherever an empty value appears.
constexpr char kNoProperty[] = "4000 READPROPERTY: No property in this line";

class StoredLists : public vix::filetest::FileFixture {
 protected:
  void SetUp() override {
    FileFixture::SetUp();
    registerStoreFiles();
    vix::testing::registerFakes();  // program name "VixStarter"
  }

  void store(tmp_Data& pObject, const std::string& pName) {
    // The object writes its own property lines into an open file, so the result can be compared
    // with golden text.
    cls_File f;
    f.OPENURL(win(pName), 2);
    pObject.Data().STORE(f);
    f.CLOSEURL();
  }
  // Reads the object from the text; the failure text, "" when it reads.
  std::string read(tmp_Data& pObject, const std::string& pText) {
    // The text goes into its own file, so a test can read either what store wrote or a text
    // written by hand.
    put("read.txt", pText);
    cls_File f;
    f.OPENURL(win("read.txt"), 1);
    return failureOf([&] { pObject.Data().READ(f); });
  }

  std::vector<std::string> folderNames() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(scratch_)) {
      if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
    }
    // Directory order is not fixed. Sorting lets a test compare the names with a literal vector.
    std::sort(names.begin(), names.end());
    return names;
  }
};

std::vector<std::pair<Text, Variant>> entriesOf(cls_PropertyList& pList) {
  std::vector<std::pair<Text, Variant>> entries;
  // Entries are taken from 1 to Count, in the order ITEM gives them.
  for (int32_t i = 1; i <= pList.Count(); ++i)
    entries.emplace_back(pList.ITEM(i)->NAME(), pList.ITEM(i)->value);
  return entries;
}

std::shared_ptr<cls_PropertyList> sampleList() {
  auto list = std::make_shared<cls_PropertyList>();
  list->NAME(u"Options");
  list->add(u"Count", Variant(int32_t(42)));
  list->add(u"Title", Variant(u"Hi\tthere"));
  list->add(u"Flag", Variant(true));
  list->add(u"Ratio", Variant(1.5));
  list->add(u"Small", Variant(int16_t(7)));
  return list;
}

// The list's name comes first and the end line last. The tab inside Title is written escaped, so
// each value keeps to one line.
constexpr char kSampleText[] =
    "    ListName = \"Options\";\r\n"
    "    Count = 42;\r\n"
    "    Title = \"Hi\x1f"
    "AJthere\";\r\n"
    "    Flag = True;\r\n"
    "    Ratio = 1.5;\r\n"
    "    Small = 7;\r\n"
    "    ListEnd = True;\r\n";

}  // namespace

TEST_F(StoredLists, PropertyListTextIsGolden) {
  auto list = sampleList();
  store(*list, "list.txt");
  EXPECT_EQ(get("list.txt"), kSampleText);

  // DIRECTMODE changes reading only: the text is the same.
  list->DIRECTMODE = true;
  list->ITEM(1)->DIRECTMODE = true;
  store(*list, "direct.txt");
  EXPECT_EQ(get("direct.txt"), kSampleText);

  cls_Property one;
  one.NAME(u"Alone");
  one.value = Variant(u"x");
  store(one, "one.txt");
  // A single property writes only its own line, without the list's name and end lines.
  EXPECT_EQ(get("one.txt"), "    Alone = \"x\";\r\n");
}

TEST_F(StoredLists, PropertyListTextReadsBack) {
  cls_PropertyList back;
  back.add(u"old", Variant(int32_t(1)));
  ASSERT_EQ(read(back, kSampleText), "");
  EXPECT_EQ(back.NAME(), u"Options");
  // The types are the ones property lines give back: a 16-bit number reads as 32 bits.
  const std::vector<std::pair<Text, Variant>> expected{{u"Count", Variant(int32_t(42))},
                                                       {u"Title", Variant(u"Hi\tthere")},
                                                       {u"Flag", Variant(true)},
                                                       {u"Ratio", Variant(1.5)},
                                                       {u"Small", Variant(int32_t(7))}};
  EXPECT_EQ(entriesOf(back), expected);
}

TEST_F(StoredLists, RoundTripLimitsOfTheText) {
  struct Case {
    const char* what;
    std::string text;
    std::string failure;
    std::vector<Text> names;
  };
  // failure is the text READ reports, "" when it succeeds. names lists the entries the list holds
  // afterwards, in order.
  const Case cases[] = {
      {"an end line in lower case ends the reading",
       "    ListName = \"L\";\r\n    a = 1;\r\n    listend = true;\r\n    b = 2;\r\n",
       "",
       {u"a"}},
      {"a file without the end line loses its last property",
       "    ListName = \"L\";\r\n    a = 1;\r\n    b = 2;\r\n",
       "",
       {u"a"}},
      {"an empty value stops the reading; the entries before it stay",
       "    ListName = \"L\";\r\n    a = 1;\r\n    Empty = \r\n    b = 2;\r\n    ListEnd = True;\r\n",
       kNoProperty,
       {u"a"}},
      {"a line without a name is skipped", "    = 5;\r\n    a = 1;\r\n    ListEnd = True;\r\n", "", {u"a"}},
      {"names keep their blanks and case",
       "    Two Words = 1;\r\n    ListEnd = True;\r\n",
       "",
       {u"Two Words"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    cls_PropertyList list;
    EXPECT_EQ(read(list, c.text), c.failure);
    std::vector<Text> names;
    for (const auto& entry : entriesOf(list)) names.push_back(entry.first);
    EXPECT_EQ(names, c.names);
  }

  // A list whose entry holds an empty value writes a line it cannot read back.
  cls_PropertyList withEmpty;
  withEmpty.add(u"before", Variant(int32_t(1)));
  withEmpty.add(u"Empty", Variant());
  store(withEmpty, "empty.txt");
  cls_PropertyList back;
  // The stored empty value reads as no property. The read fails after the first entry, which stays
  // in the list.
  EXPECT_EQ(read(back, get("empty.txt")), kNoProperty);
  EXPECT_EQ(back.Count(), 1);
}

TEST_F(StoredLists, DirectModeDoesNotReadTheText) {
  cls_PropertyList list;
  list.DIRECTMODE = true;
  // In direct mode the property-line text is not read: the read fails and the list stays empty.
  EXPECT_NE(read(list, kSampleText), "");
  EXPECT_EQ(list.Count(), 0);

  cls_Property one;
  one.DIRECTMODE = true;
  EXPECT_NE(read(one, "    Alone = \"x\";\r\n"), "");

  // What DIRECTMODE does read: the name and the entries as two values.
  auto entry = std::make_shared<cls_Property>();
  entry->NAME(u"a");
  entry->value = Variant(int32_t(1));
  // This is an object array with Nothing in slot 0 and the entry in slot 1.
  VarArray items = VarArray::vector(0, 1, vtObject);
  items.at(0) = Variant::nothing();
  items.at(1) = Variant(ObjectRef(entry));
  VarArray values = VarArray::of({Variant(u"Direct"), Variant(items)});
  cls_File f;
  f.OPENURL(win("values.txt"), 2);
  f.STORE(values);
  f.CLOSEURL();
  ASSERT_EQ(read(list, get("values.txt")), "");
  EXPECT_EQ(list.NAME(), u"Direct");
  ASSERT_EQ(list.Count(), 1);
  // The lookup by name ignores case: "A" finds the entry stored as "a".
  EXPECT_EQ(list.value(u"A"), Variant(int32_t(1)));
  EXPECT_TRUE(list.ITEM(0)->NAME().empty());
}

TEST_F(StoredLists, ObjectValuesAreRebuiltByClass) {
  auto inner = sampleList();
  cls_PropertyList outer;
  outer.add(u"Inner", Variant());
  outer.ITEM(1)->value = Variant(ObjectRef(inner));
  store(outer, "outer.txt");
  // The nested list is written as its class name followed by its content in quotes.
  EXPECT_THAT(get("outer.txt"), ::testing::HasSubstr("Inner = VixStarter.cls_PropertyList: \""));

  cls_PropertyList back;
  ASSERT_EQ(read(back, get("outer.txt")), "");
  const Variant value = back.ITEM(1)->value;
  ASSERT_TRUE(value.isObject());
  auto innerBack = std::dynamic_pointer_cast<cls_PropertyList>(value.object());
  ASSERT_TRUE(innerBack);
  EXPECT_EQ(innerBack->NAME(), u"Options");
  // The entries read back have the same names, values and order as the list that was stored.
  EXPECT_EQ(entriesOf(*innerBack), entriesOf(*inner));
}

namespace {

std::shared_ptr<cls_Database> sampleDatabase() {
  auto db = std::make_shared<cls_Database>();
  db->NAME = u"Anwendungen";
  db->AUTHOR = u"Jörg";
  // The description's CR LF and tab check that stored text keeps its control characters through a
  // save and a load.
  db->DESCRIPTION = u"zwei Zeilen\r\nund ein Tab\t";
  db->Data().id(Variant(u"DB-1"));
  auto property = std::make_shared<cls_Property>();
  property->value = Variant(int32_t(5));
  // The two entries are of different classes, so LOAD has to rebuild each by its own class.
  db->DATABASE().IMPORT(property, Variant(u"Eins"));
  db->DATABASE().IMPORT(sampleList(), Variant(u"Zwei"));
  return db;
}

void expectSampleDatabase(cls_Database& pDb) {
  EXPECT_EQ(pDb.NAME, u"Anwendungen");
  EXPECT_EQ(pDb.AUTHOR, u"Jörg");
  EXPECT_EQ(pDb.DESCRIPTION, u"zwei Zeilen\r\nund ein Tab\t");
  EXPECT_EQ(pDb.Data().id(), Variant(u"DB-1"));
  ASSERT_EQ(pDb.DATABASE().Count(), 2);
  // Keys are looked up in lower case against "Eins" and "Zwei", which shows that the lookup
  // ignores case.
  auto property = std::dynamic_pointer_cast<cls_Property>(pDb.DATABASE().ITEM(Variant(u"eins")));
  ASSERT_TRUE(property);
  EXPECT_EQ(property->value, Variant(int32_t(5)));
  auto list = std::dynamic_pointer_cast<cls_PropertyList>(pDb.DATABASE().ITEM(Variant(u"zwei")));
  ASSERT_TRUE(list);
  auto expected = sampleList();
  EXPECT_EQ(list->value(u"title"), Variant(u"Hi\tthere"));
  EXPECT_EQ(list->Count(), expected->Count());
}

}  // namespace

TEST_F(StoredLists, DatabaseSavesAndLoadsEntriesOfTwoClasses) {
  for (const Text& password : {Text(), Text(u"geheim")}) {
    SCOPED_TRACE(toUtf8(password));
    auto db = sampleDatabase();
    ASSERT_TRUE(db->SAVE(win("apps.db"), password));
    cls_Database back;
    ASSERT_TRUE(back.LOAD(win("apps.db"), password));
    expectSampleDatabase(back);
  }
  // Two saves in a row, one of them under a password, leave only the target file and no temporary.
  EXPECT_EQ(folderNames(), std::vector<std::string>{"apps.db"});
}

TEST_F(StoredLists, DatabaseFileLayout) {
  cls_Database db;
  db.NAME = u"N";
  db.DATABASE().IMPORT(std::make_shared<cls_Property>(), Variant(u"p"));
  ASSERT_TRUE(db.SAVE(win("layout.db")));
  // Without a password both the type lines and the values are written plain, so the whole file can
  // be compared byte for byte.
  EXPECT_EQ(get("layout.db"),
            " 0 \r\n\r\n"                         // the empty id
            " 8 \r\nN\r\n 8 \r\n\r\n 8 \r\n\r\n"  // NAME, AUTHOR, DESCRIPTION
            " 8201 \r\n 0 \r\n 1 \r\n"            // the objects, bounds 0 to 1
            " 9 \r\nNothing\r\n"                  // slot 0
            " 9 \r\nVixStarter.cls_Property\r\n"  // the entry's class
            "    p = \r\n");                      // the entry's own property line
}

TEST_F(StoredLists, FailedSavesKeepThePreviousFile) {
  auto db = sampleDatabase();
  ASSERT_TRUE(db->SAVE(win("apps.db")));
  const std::string good = get("apps.db");

  // An entry that cannot store itself (no class identifier) fails the save half-way.
  db->DATABASE().IMPORT(std::make_shared<vix::testing::Recorder>());
  EXPECT_FALSE(db->SAVE(win("apps.db")));
  EXPECT_EQ(get("apps.db"), good);
  EXPECT_EQ(folderNames(), std::vector<std::string>{"apps.db"});

  // A target in a folder that does not exist, and a target that is itself a folder, both fail
  // without leaving files behind.
  EXPECT_FALSE(db->SAVE(win("missing\\apps.db")));
  std::filesystem::create_directory(native("folder.db"));
  EXPECT_FALSE(db->SAVE(win("folder.db")));
  EXPECT_EQ(folderNames(), std::vector<std::string>{"apps.db"});
}

TEST_F(StoredLists, SaveKeepsThePermissionsOfTheFileItReplaces) {
  auto db = sampleDatabase();
  ASSERT_TRUE(db->SAVE(win("apps.db")));
  // A distinct mode is set, so the second save must carry it over to the file that replaces this
  // one.
  std::filesystem::permissions(native("apps.db"), std::filesystem::perms(0640));
  ASSERT_TRUE(db->SAVE(win("apps.db")));
  EXPECT_EQ(std::filesystem::status(native("apps.db")).permissions() & std::filesystem::perms::all,
            std::filesystem::perms(0640));
}

// Saves go through a temporary beside the file and the file object's own temporary beside that:
// both fit the name limit whatever the file is called.
TEST_F(StoredLists, NamesUpToTheLimitSaveAndLoad) {
  auto db = sampleDatabase();
  ASSERT_TRUE(db->SAVE(win("apps.db")));
  const std::string good = get("apps.db");
  std::vector<std::string> expected = {"apps.db"};
  for (size_t length : {245u, 250u, 252u, 255u}) {
    SCOPED_TRACE(length);
    // length−3 blanks of 'd' plus ".db" make a name exactly length characters long. The last
    // length, 255, is the limit itself.
    const std::string name = std::string(length - 3, 'd') + ".db";
    ASSERT_TRUE(db->SAVE(win(name)));
    // The second save replaces an existing file, which takes the path through both temporaries.
    ASSERT_TRUE(db->SAVE(win(name)));  // over the file it wrote
    EXPECT_EQ(get(name), good);
    auto loaded = sampleDatabase();
    EXPECT_TRUE(loaded->LOAD(win(name)));
    expected.push_back(name);
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(folderNames(), expected);
}

TEST_F(StoredLists, FailedLoadsChangeNothing) {
  auto db = sampleDatabase();
  ASSERT_TRUE(db->SAVE(win("apps.db"), u"richtig"));
  const std::string good = get("apps.db");
  // The head holds the empty id, the name N, an empty author and description, and the type line of
  // the object array. The cases append bounds and slots to it.
  const std::string head = " 0 \r\n\r\n 8 \r\nN\r\n 8 \r\n\r\n 8 \r\n\r\n 8201 \r\n";
  const struct {
    const char* what;
    std::string bytes;
    Text password;
  } cases[] = {
      {"a wrong password", good, u"falsch"},
      {"a count larger than the file can hold", head + " 0 \r\n 99999999 \r\n 9 \r\nNothing\r\n", u""},
      {"a cut file", good.substr(0, good.size() / 2), u"richtig"},
      {"objects that do not start at slot 0", head + " 1 \r\n 1 \r\n 9 \r\nNothing\r\n", u""},
      {"an unknown class", head + " 0 \r\n 1 \r\n 9 \r\nNothing\r\n 9 \r\nEvil.cls_Unknown\r\n", u""},
      {"an empty file", "", u""},
      {"an id that cannot be kept (an object of the library)",
       " 9 \r\nVixStarter.cls_Property\r\n    p = 1;\r\n 8 \r\nN\r\n 8 \r\n\r\n 8 \r\n\r\n 8201 \r\n 0 \r\n "
       "0 "
       "\r\n 9 \r\nNothing\r\n",
       u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    put("bad.db", c.bytes);
    cls_Database target;
    target.NAME = u"unchanged";
    target.DATABASE().IMPORT(std::make_shared<cls_Property>(), Variant(u"kept"));
    // Every bad file makes LOAD return false. The target keeps its name and its one entry, and the
    // file on disk is not touched.
    EXPECT_FALSE(target.LOAD(win("bad.db"), c.password));
    EXPECT_EQ(target.NAME, u"unchanged");
    EXPECT_EQ(target.DATABASE().Count(), 1);
    EXPECT_EQ(get("bad.db"), c.bytes);
  }
  cls_Database none;
  // A missing file gives false as well.
  EXPECT_FALSE(none.LOAD(win("missing.db")));
}

TEST_F(StoredLists, ContainersHoldingThemselvesFailToStoreAndSave) {
  for (const auto& shape : vix::testing::cycleShapes()) {
    SCOPED_TRACE(shape.what);
    vix::testing::Cycle cycle;
    shape.build(cycle);
    const std::string before = cycle.state();
    {
      cls_File f;
      f.OPENURL(win("store.txt"), 2);
      // A container that holds itself fails to store with a stack-space failure instead of
      // recursing without end.
      EXPECT_EQ(failureOf([&] { cycle.root->Data().STORE(f); }), "28 VIX: Out of stack space");
      f.CLOSEURL();
    }
    for (const auto& db : cycle.databases) {
      put("apps.db", "previous");
      // Each database in the cycle fails to save and leaves the previous content of the file as it
      // was.
      EXPECT_FALSE(db->SAVE(win("apps.db")));
      EXPECT_EQ(get("apps.db"), "previous");
    }
    EXPECT_EQ(cycle.state(), before);
    EXPECT_EQ(folderNames(), (std::vector<std::string>{"apps.db", "store.txt"}));
    // No temporary file is left behind by any of the failed saves.
    EXPECT_TRUE(temporaries().empty());

    // Without the cycle, the same objects store and save again.
    cycle.breakCycle();
    // Once the cycle is broken, the same objects store again and each database saves and loads
    // with its name and entry count.
    EXPECT_EQ(failureOf([&] { store(*cycle.root, "store.txt"); }), "");
    for (const auto& db : cycle.databases) {
      ASSERT_TRUE(db->SAVE(win("apps.db")));
      cls_Database back;
      ASSERT_TRUE(back.LOAD(win("apps.db")));
      EXPECT_EQ(back.NAME, db->NAME);
      EXPECT_EQ(back.DATABASE().Count(), db->DATABASE().Count());
    }
  }
}

TEST_F(StoredLists, DeeplyNestedDatabasesSaveAndLoad) {
  // As deep as the writer lets objects nest: whatever SAVE wrote, LOAD reads back.
  const auto chain = vix::testing::databaseChain(63);
  ASSERT_TRUE(chain->SAVE(win("deep.db")));
  const auto back = std::make_shared<cls_Database>();
  ASSERT_TRUE(back->LOAD(win("deep.db")));
  // chainDepth counts the nesting levels of the loaded chain. All 63 must come back.
  EXPECT_EQ(vix::testing::chainDepth(back), 63);
}
