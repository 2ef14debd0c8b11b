/*
 * Tests the registry wrappers reached through REGISTRY() (STORE, READ, DEL) against the underlying
 * reg::Registry store. Each test runs in a fixture that points VIX_REGISTRY_DIR at a new temporary
 * folder and resets the store singleton, so the next use of the store starts from that empty
 * folder. Values written through the wrappers are checked as raw type and bytes with the store's
 * openKey/queryValue. In the other direction, raw values put into the store are read back through
 * the wrappers. The tests cover value encodings, defaults, string buffer limits, the delete lock,
 * recursive and automatic deletes, a read-only machine database, arrays packed into text, and a
 * value written by a forked child.
 */
#include "corelib/cls_Registry.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "platform/registry/Registry.h"
#include "platform/runtime/Error.h"

using namespace vix;
namespace reg = vix::registry;

namespace {

// Every test on a store of its own: VIX_REGISTRY_DIR points at a fresh temporary folder.
class RegistryRoot : public ::testing::Test {
 protected:
  // mkdtemp replaces the XXXXXX in the buffer it is given, so templ must be a writable string and
  // its data() is passed. The variable is set before resetInstance so that a store made afterwards
  // sees the new folder.
  void SetUp() override {
    std::string templ = (std::filesystem::temp_directory_path() / "vixreg-root-XXXXXX").string();
    dir_ = ::mkdtemp(templ.data());
    ::setenv("VIX_REGISTRY_DIR", dir_.c_str(), 1);
    reg::Registry::resetInstance();
  }
  // The store is reset before the folder is removed so that no store object is left on deleted
  // files. The permissions are widened because ReadOnlyMachineStore leaves machine.db read-only.
  // The error_code overloads keep teardown from throwing when machine.db was never created.
  void TearDown() override {
    reg::Registry::resetInstance();
    ::unsetenv("VIX_REGISTRY_DIR");
    std::error_code ec;
    std::filesystem::permissions(dir_ + "/machine.db", std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(dir_, ec);
  }

  // After any resetInstance this returns the newly made singleton, so callers must not keep the
  // reference across a reset.
  reg::Registry& store() { return reg::Registry::instance(); }

  // The stored type and bytes of a value, through the store itself.
  std::pair<uint32_t, std::string> stored(reg::HKEY hive, const Text& path, const Text& name) {
    // A type of 0xFFFFFFFF together with a text in brackets marks "not there". Tests compare
    // .first against 0xFFFFFFFF to prove that a value is gone.
    reg::HKEY key = 0;
    if (store().openKey(hive, path, &key) != reg::kSuccess) return {0xFFFFFFFF, "(no key)"};
    uint32_t type = 0;
    std::string data;
    // The comma expression sets both the marker text and the marker type when the query fails.
    if (store().queryValue(key, name, &type, &data) != reg::kSuccess) data = "(no value)", type = 0xFFFFFFFF;
    store().closeKey(key);
    return {type, data};
  }
  // openKey is used here, not createKey, so checking a missing key reports false without creating
  // it.
  bool keyExists(reg::HKEY hive, const Text& path) {
    reg::HKEY key = 0;
    if (store().openKey(hive, path, &key) != reg::kSuccess) return false;
    store().closeKey(key);
    return true;
  }
  // createKey makes deep paths such as Starter\\A\\B in one call. An ASSERT failure returns only
  // from put, not from the calling test.
  void put(reg::HKEY hive, const Text& path, const Text& name, uint32_t type, const std::string& data) {
    reg::HKEY key = 0;
    ASSERT_EQ(store().createKey(hive, path, &key), reg::kSuccess);
    ASSERT_EQ(store().setValue(key, name, type, data), reg::kSuccess);
    store().closeKey(key);
  }

  // The folder made in SetUp; ReadOnlyMachineStore reaches machine.db through it.
  std::string dir_;
};

}  // namespace

// Strings are stored as kRegSz with one byte per character and a closing NUL. Longs and booleans
// are stored as 4-byte little-endian dwords. A path ending in a backslash names the key's default
// value, and a path without a backslash names a value at the hive root.
TEST_F(RegistryRoot, StoredTypesAndBytes) {
  cls_RegistryStore& s = REGISTRY().STORE();
  EXPECT_TRUE(s.STRINGVAL(HKEY_CURRENT_USER, u"Software\\Morvane\\Config\\BasePath", T("Z:\\Vix Köln")));
  EXPECT_TRUE(s.LONGVAL(HKEY_CURRENT_USER, u"Software\\Morvane\\Config\\Count", -2));
  EXPECT_TRUE(s.BOOLVAL(HKEY_CURRENT_USER, u"Software\\Morvane\\Config\\On", true));
  EXPECT_TRUE(s.BOOLVAL(HKEY_CURRENT_USER, u"Software\\Morvane\\Config\\Off", false));
  EXPECT_TRUE(
      s.STRINGVAL(HKEY_CURRENT_USER, u"Software\\Morvane\\Config\\", u"standard"));  // the default value
  EXPECT_TRUE(s.STRINGVAL(HKEY_CURRENT_USER, u"RootValue", u"at the root"));
  const reg::HKEY hkcu = reg::kCurrentUser;
  const Text config = u"Software\\Morvane\\Config";
  // 12 bytes: eleven characters plus the NUL, with ö stored as the single byte F6.
  EXPECT_EQ(stored(hkcu, config, u"BasePath"),
            std::make_pair(reg::kRegSz, std::string("Z:\\Vix K\xF6ln\0", 12)));
  // -2 in two's complement, low byte first.
  EXPECT_EQ(stored(hkcu, config, u"Count"),
            std::make_pair(reg::kRegDword, std::string("\xFE\xFF\xFF\xFF", 4)));
  EXPECT_EQ(stored(hkcu, config, u"On"), std::make_pair(reg::kRegDword, std::string("\x01\0\0\0", 4)));
  EXPECT_EQ(stored(hkcu, config, u"Off"), std::make_pair(reg::kRegDword, std::string("\0\0\0\0", 4)));
  // The default value lives under the empty name.
  EXPECT_EQ(stored(hkcu, config, u""), std::make_pair(reg::kRegSz, std::string("standard\0", 9)));
  EXPECT_EQ(stored(hkcu, u"", u"RootValue"), std::make_pair(reg::kRegSz, std::string("at the root\0", 12)));

  cls_RegistryRead& r = REGISTRY().READ();
  // The read finds the value even in lower case, so key and value names are matched without regard
  // to case.
  EXPECT_EQ(r.STRINGVAL(HKEY_CURRENT_USER, u"software\\morvane\\config\\basepath"), T("Z:\\Vix Köln"));
  EXPECT_EQ(r.LONGVAL(HKEY_CURRENT_USER, u"Software\\Morvane\\Config\\Count"), -2);
  EXPECT_TRUE(r.BOOLVAL(HKEY_CURRENT_USER, u"Software\\Morvane\\Config\\On"));
  EXPECT_EQ(r.STRINGVAL(HKEY_CURRENT_USER, u"Software\\Morvane\\Config\\"), u"standard");
  EXPECT_EQ(r.STRINGVAL(HKEY_CURRENT_USER, u"RootValue"), u"at the root");
  // Classes root and machine hive.
  EXPECT_TRUE(s.STRINGVAL(HKEY_CLASSES_ROOT, u".vix\\", u"VixDoc"));
  // A write to the classes root lands under the machine hive's Software\\Classes, as the raw read
  // shows.
  EXPECT_EQ(stored(reg::kLocalMachine, u"Software\\Classes\\.vix", u"").second, std::string("VixDoc\0", 7));
  EXPECT_EQ(r.STRINGVAL(HKEY_LOCAL_MACHINE, u"Software\\Classes\\.vix\\"), u"VixDoc");
}

// Without a default argument, a missing value reads as "" for text, -1 for a long and false for a
// bool. A given default is returned unchanged.
TEST_F(RegistryRoot, ReadsAnswerTheirDefaults) {
  cls_RegistryRead& r = REGISTRY().READ();
  EXPECT_EQ(r.STRINGVAL(HKEY_CURRENT_USER, u"Software\\Nobody\\Value"), u"");
  EXPECT_EQ(r.STRINGVAL(HKEY_CURRENT_USER, u"Software\\Nobody\\Value", u"dflt"), u"dflt");
  EXPECT_EQ(r.LONGVAL(HKEY_CURRENT_USER, u"Software\\Nobody\\Value"), -1);
  EXPECT_EQ(r.LONGVAL(HKEY_CURRENT_USER, u"Software\\Nobody\\Value", 7), 7);
  EXPECT_FALSE(r.BOOLVAL(HKEY_CURRENT_USER, u"Software\\Nobody\\Value"));
  EXPECT_TRUE(r.BOOLVAL(HKEY_CURRENT_USER, u"Software\\Nobody\\Value", true));
  // The read opened the key with create semantics: it is there now, empty.
  EXPECT_TRUE(keyExists(reg::kCurrentUser, u"Software\\Nobody"));
  std::vector<reg::ValueEntry> values;
  reg::HKEY key = 0;
  // The key can be opened, yet it lists no values: the reads made the key but wrote nothing into
  // it.
  ASSERT_EQ(store().openKey(reg::kCurrentUser, u"Software\\Nobody", &key), reg::kSuccess);
  EXPECT_EQ(store().listValues(key, &values), reg::kSuccess);
  EXPECT_TRUE(values.empty());
  store().closeKey(key);
  // A hive that is no predefined root and no open key.
  EXPECT_EQ(r.STRINGVAL(0x12345, u"Software\\X", u"dflt"), u"dflt");
  // The store side refuses the unknown hive and reports false instead of writing.
  EXPECT_FALSE(REGISTRY().STORE().STRINGVAL(0x12345, u"Software\\X", u"v"));
}

TEST_F(RegistryRoot, StringBufferBoundaries) {
  struct Case {
    size_t length;       // characters stored (the NUL comes on top)
    int32_t bufferSize;  // 0: the default 1000
    bool whole;
  };
  // A text fits only when its length plus the NUL is within the buffer. 999+1 = 1000 fits the
  // default; 1000+1 does not, so "dflt" comes back. The same holds for 9+1 against 10 and 1+1
  // against 1.
  const Case cases[] = {{999, 0, true}, {1000, 0, false}, {9, 10, true}, {10, 10, false},
                        {0, 1, true},   {0, 0, true},     {1, 1, false}, {9999, 10000, true}};
  for (const Case& c : cases) {
    const Text text(c.length, u'x');
    ASSERT_TRUE(REGISTRY().STORE().STRINGVAL(HKEY_CURRENT_USER, u"Software\\B\\V", text));
    // A bufferSize of 0 in the table selects the overload without a size, which means the default
    // of 1000, not a buffer of zero; a buffer of zero is tested separately below.
    const Text got =
        c.bufferSize == 0
            ? REGISTRY().READ().STRINGVAL(HKEY_CURRENT_USER, u"Software\\B\\V", u"dflt")
            : REGISTRY().READ().STRINGVAL(HKEY_CURRENT_USER, u"Software\\B\\V", u"dflt", c.bufferSize);
    EXPECT_EQ(got, c.whole ? text : Text(u"dflt")) << c.length << " in " << c.bufferSize;
  }
  // A stored text of no bytes at all reads as the empty text.
  put(reg::kCurrentUser, u"Software\\B", u"Zero", reg::kRegSz, "");
  EXPECT_EQ(REGISTRY().READ().STRINGVAL(HKEY_CURRENT_USER, u"Software\\B\\Zero", u"dflt"), u"");
  // A buffer of no bytes still is a buffer: any stored text needs more, so the default comes
  // back; only the text of no bytes fits.
  ASSERT_TRUE(REGISTRY().STORE().STRINGVAL(HKEY_CURRENT_USER, u"Software\\B\\V", u"abc"));
  EXPECT_EQ(REGISTRY().READ().STRINGVAL(HKEY_CURRENT_USER, u"Software\\B\\V", u"dflt", 0), u"dflt");
  EXPECT_EQ(REGISTRY().READ().STRINGVAL(HKEY_CURRENT_USER, u"Software\\B\\Zero", u"dflt", 0), u"");
}

// Each read converts whatever bytes are stored, whatever their stored type.
TEST_F(RegistryRoot, StoredTypeIsNotChecked) {
  put(reg::kCurrentUser, u"Software\\T", u"Dword", reg::kRegDword, "\x44\x43\x42\x41");
  put(reg::kCurrentUser, u"Software\\T", u"Text", reg::kRegSz, std::string("ab\0", 3));
  put(reg::kCurrentUser, u"Software\\T", u"Two", reg::kRegBinary, "\x01\x02");
  put(reg::kCurrentUser, u"Software\\T", u"Five", reg::kRegBinary, "\x01\x02\x03\x04\x05");
  put(reg::kCurrentUser, u"Software\\T", u"Zero", reg::kRegSz, std::string("\0\0\0\0", 4));
  put(reg::kCurrentUser, u"Software\\T", u"Number5", reg::kRegDword, std::string("\x05\0\0\0", 4));
  cls_RegistryRead& r = REGISTRY().READ();
  EXPECT_EQ(r.STRINGVAL(HKEY_CURRENT_USER, u"Software\\T\\Dword"), u"DCB");  // size 4, one less
  // The three bytes 61 62 00 are read low byte first, which gives 0x6261.
  EXPECT_EQ(r.LONGVAL(HKEY_CURRENT_USER, u"Software\\T\\Text"), 0x6261);
  EXPECT_EQ(r.LONGVAL(HKEY_CURRENT_USER, u"Software\\T\\Two"), 0x0201);   // only the low bytes
  EXPECT_EQ(r.LONGVAL(HKEY_CURRENT_USER, u"Software\\T\\Five"), -1);      // more data
  EXPECT_TRUE(r.BOOLVAL(HKEY_CURRENT_USER, u"Software\\T\\Five", true));  // more data: the default
  // The four zero bytes fit a number, so they give false rather than the default.
  EXPECT_FALSE(r.BOOLVAL(HKEY_CURRENT_USER, u"Software\\T\\Zero", true));
  EXPECT_TRUE(r.BOOLVAL(HKEY_CURRENT_USER, u"Software\\T\\Number5"));
}

// With the lock on, which is the default, DEL().KEY refuses the listed top-level and protected
// paths. Case, surrounding blanks and a trailing backslash make no difference to the match. Deeper
// keys below those paths, and other keys, can be deleted. The last case is refused for that hive
// value.
TEST_F(RegistryRoot, SecurityLockTable) {
  struct Case {
    int32_t hive;
    Text key;
    bool deleted;
  };
  const Case cases[] = {
      {HKEY_CURRENT_USER, u"Software\\Microsoft", false},
      {HKEY_CURRENT_USER, u"software\\microsoft\\", false},
      {HKEY_LOCAL_MACHINE, u" SOFTWARE\\MICROSOFT\\WINDOWS\\", false},  // blanks around are ignored
      {HKEY_CURRENT_USER, u"Software\\Microsoft\\Windows\\CurrentVersion", false},
      {HKEY_CURRENT_USER, u"Software\\Microsoft\\Windows NT", false},
      {HKEY_CURRENT_USER, u"Software\\Microsoft\\Windows NT\\CurrentVersion\\", false},
      {HKEY_CURRENT_USER, u"Software", false},
      {HKEY_CURRENT_USER, u"System\\Morvane", false},
      {HKEY_CURRENT_USER, u"Software\\Microsoft\\Windows\\CurrentVersion\\Run", true},
      {HKEY_LOCAL_MACHINE, u"Software\\Morvane\\Tools\\Starter", true},
      {HKEY_CLASSES_ROOT, u"\\", false},
      {HKEY_CLASSES_ROOT, u"a", true},
      {HKEY_CLASSES_ROOT, u".vix", true},
      {static_cast<int32_t>(0x80000003u), u"Software\\Morvane", false},
  };
  for (const Case& c : cases) {
    const reg::HKEY hive = static_cast<reg::HKEY>(c.hive);
    // The path is normalised the way the cases imply (trimmed, with one trailing backslash
    // dropped) so that the raw store sees the same key.
    Text path = trim(c.key);
    if (!path.empty() && path.back() == u'\\') path.pop_back();
    reg::HKEY key = 0;
    // The key is created first so that a refusal can be told apart from a key that is simply
    // missing. Empty paths and hives the store rejects leave made false.
    const bool made = !path.empty() && store().createKey(hive, path, &key) == reg::kSuccess;
    if (made) store().closeKey(key);
    EXPECT_EQ(REGISTRY().DEL().KEY(c.hive, c.key), c.deleted) << toUtf8(c.key);
    // Existence is only checked when the key was really made. A refused delete must leave the key
    // in place; an allowed one must remove it.
    if (made) {
      EXPECT_EQ(keyExists(hive, path), !c.deleted) << toUtf8(c.key);
    }
  }
  // With the lock off the store decides.
  put(reg::kCurrentUser, u"Software\\Microsoft\\X", u"v", reg::kRegSz, "x");
  // Passing false turns the lock off. The key then goes together with its sub-key X.
  EXPECT_TRUE(REGISTRY().DEL().KEY(HKEY_CURRENT_USER, u"Software\\Microsoft", false));
  EXPECT_FALSE(keyExists(reg::kCurrentUser, u"Software\\Microsoft"));
  EXPECT_FALSE(REGISTRY().DEL().KEY(HKEY_LOCAL_MACHINE, u"Software\\Classes", false));  // the classes root
}

// Deleting Starter also removes its nested sub-keys A\\B and C, while the sibling Other stays.
TEST_F(RegistryRoot, DeleteKeyRecursionAndEmptyKeyTexts) {
  put(reg::kCurrentUser, u"Software\\Morvane\\Tools\\Starter", u"LastStart", reg::kRegSz, "x");
  put(reg::kCurrentUser, u"Software\\Morvane\\Tools\\Starter\\A\\B", u"v", reg::kRegSz, "x");
  put(reg::kCurrentUser, u"Software\\Morvane\\Tools\\Starter\\C", u"v", reg::kRegSz, "x");
  put(reg::kCurrentUser, u"Software\\Morvane\\Tools\\Other", u"v", reg::kRegSz, "x");
  EXPECT_TRUE(REGISTRY().DEL().KEY(HKEY_CURRENT_USER, u"Software\\Morvane\\Tools\\Starter"));
  EXPECT_FALSE(keyExists(reg::kCurrentUser, u"Software\\Morvane\\Tools\\Starter"));
  EXPECT_TRUE(keyExists(reg::kCurrentUser, u"Software\\Morvane\\Tools\\Other"));
  // A key that does not exist is made while listing and deleted again.
  EXPECT_TRUE(REGISTRY().DEL().KEY(HKEY_CURRENT_USER, u"Software\\Morvane\\Never"));
  EXPECT_FALSE(keyExists(reg::kCurrentUser, u"Software\\Morvane\\Never"));
  // Mended: an empty key text names the hive root; refused with the lock off too.
  for (const Text& empty : {Text(), Text(u"\\"), Text(u"  "), Text(u" \\ ")}) {
    EXPECT_FALSE(REGISTRY().DEL().KEY(HKEY_CURRENT_USER, empty, false)) << toUtf8(empty);
    EXPECT_FALSE(REGISTRY().DEL().AUTO(HKEY_CURRENT_USER, empty, false)) << toUtf8(empty);
    EXPECT_FALSE(REGISTRY().DEL().KEY(HKEY_CLASSES_ROOT, empty, false)) << toUtf8(empty);
  }
  // The refused deletes touched nothing else in the hive.
  EXPECT_TRUE(keyExists(reg::kCurrentUser, u"Software\\Morvane\\Tools\\Other"));
}

// value() takes the last path segment as the value name. V matches the stored v because names are
// compared without case, so the first call deletes it and the second finds nothing.
TEST_F(RegistryRoot, DeleteValueAndAuto) {
  put(reg::kCurrentUser, u"Software\\Morvane\\Update", u"Pack1", reg::kRegSz, "x");
  put(reg::kCurrentUser, u"Software\\Morvane\\Update\\Pack1", u"v", reg::kRegSz, "x");
  put(reg::kCurrentUser, u"Software\\Morvane\\Update\\Empty", u"v", reg::kRegSz, "x");
  cls_RegistryDel& d = REGISTRY().DEL();
  EXPECT_TRUE(d.value(HKEY_CURRENT_USER, u"Software\\Morvane\\Update\\Empty\\V"));
  EXPECT_FALSE(d.value(HKEY_CURRENT_USER, u"Software\\Morvane\\Update\\Empty\\V"));
  // A key without sub-keys goes as a key.
  EXPECT_TRUE(d.AUTO(HKEY_CURRENT_USER, u"Software\\Morvane\\Update\\Empty"));
  EXPECT_FALSE(keyExists(reg::kCurrentUser, u"Software\\Morvane\\Update\\Empty"));
  // "Pack1" has a sub-key: the value of that name below the parent goes instead.
  put(reg::kCurrentUser, u"Software\\Morvane\\Update\\Pack1\\Sub", u"v", reg::kRegSz, "x");
  EXPECT_TRUE(d.AUTO(HKEY_CURRENT_USER, u"Software\\Morvane\\Update\\Pack1"));
  // AUTO removed neither Pack1 nor its sub-key; only the value named Pack1 in the parent went,
  // which .first equal to 0xFFFFFFFF confirms.
  EXPECT_TRUE(keyExists(reg::kCurrentUser, u"Software\\Morvane\\Update\\Pack1\\Sub"));
  EXPECT_EQ(stored(reg::kCurrentUser, u"Software\\Morvane\\Update", u"Pack1").first, 0xFFFFFFFF);
  EXPECT_FALSE(d.AUTO(HKEY_CURRENT_USER, u"Software\\Microsoft"));  // the lock
}

// The machine value is written first. The store is then reset so that the next use opens
// machine.db again after it has been made read-only. Writes and deletes on the machine hive fail,
// while reads still answer. A missing value still gives its default, and the user hive can still
// be written.
TEST_F(RegistryRoot, ReadOnlyMachineStore) {
  ASSERT_TRUE(
      REGISTRY().STORE().STRINGVAL(HKEY_LOCAL_MACHINE, u"Software\\Morvane\\Core\\Path", u"Z:\\Core"));
  reg::Registry::resetInstance();
  std::filesystem::permissions(dir_ + "/machine.db", std::filesystem::perms::owner_read);
  EXPECT_FALSE(REGISTRY().STORE().STRINGVAL(HKEY_LOCAL_MACHINE, u"Software\\Morvane\\Core\\Path", u"other"));
  EXPECT_FALSE(REGISTRY().STORE().LONGVAL(HKEY_LOCAL_MACHINE, u"Software\\Morvane\\New\\N", 1));
  EXPECT_EQ(REGISTRY().READ().STRINGVAL(HKEY_LOCAL_MACHINE, u"Software\\Morvane\\Core\\Path"), u"Z:\\Core");
  EXPECT_EQ(REGISTRY().READ().STRINGVAL(HKEY_LOCAL_MACHINE, u"Software\\Morvane\\New\\N", u"d"), u"d");
  EXPECT_FALSE(REGISTRY().DEL().KEY(HKEY_LOCAL_MACHINE, u"Software\\Morvane\\Core"));
  EXPECT_TRUE(REGISTRY().STORE().STRINGVAL(HKEY_CURRENT_USER, u"Software\\Morvane\\Core\\Path", u"mine"));
}

namespace {

// The error number a call raises, 0 when it raises none.
template <typename F>
int errorOf(F call) {
  // Only VixError is caught; any other exception leaves the test.
  try {
    call();
  } catch (const VixError& e) {
    return e.number();
  }
  return 0;
}

}  // namespace

// STORE().value packs the whole array, including the nested array, into a single kRegSz text.
// READ().value fills the target element by element over the target's own indexes.
TEST_F(RegistryRoot, ArraysThroughThePackString) {
  const VarArray nested = VarArray::of({Variant(int32_t(1)), Variant(u"zwei")});
  const VarArray three = VarArray::of({Variant(int32_t(42)), Variant(T("Köln")), Variant(nested)});
  ASSERT_TRUE(REGISTRY().STORE().value(HKEY_CURRENT_USER, u"Software\\Morvane\\Arrays\\Three", three));
  EXPECT_EQ(stored(reg::kCurrentUser, u"Software\\Morvane\\Arrays", u"Three").first, reg::kRegSz);

  VarArray back = VarArray::vector(0, 2);
  EXPECT_TRUE(REGISTRY().READ().value(HKEY_CURRENT_USER, u"Software\\Morvane\\Arrays\\Three", back));
  EXPECT_EQ(back, three);
  // A narrower target takes the stored elements at its own indexes.
  VarArray middle = VarArray::vector(1, 1);
  EXPECT_TRUE(REGISTRY().READ().value(HKEY_CURRENT_USER, u"Software\\Morvane\\Arrays\\Three", middle));
  EXPECT_EQ(middle.at(1), Variant(T("Köln")));

  // Nothing stored: false, and the target keeps its contents.
  VarArray kept = VarArray::of({Variant(u"mine")});
  EXPECT_FALSE(REGISTRY().READ().value(HKEY_CURRENT_USER, u"Software\\Morvane\\Arrays\\None", kept));
  EXPECT_EQ(kept.at(0), Variant(u"mine"));

  // A wider target: the elements before the missing index are copied, then error 9.
  VarArray wide = VarArray::vector(0, 4);
  EXPECT_EQ(
      errorOf([&] { REGISTRY().READ().value(HKEY_CURRENT_USER, u"Software\\Morvane\\Arrays\\Three", wide); }),
      err::kSubscript);
  // Indexes 0 to 2 were copied before the missing index 3 raised, so index 3 stays empty.
  EXPECT_EQ(wide.at(0), Variant(int32_t(42)));
  EXPECT_EQ(wide.at(2), Variant(nested));
  EXPECT_TRUE(wide.at(3).isEmpty());

  // An undimensioned target fails before anything is read (the key is not even made).
  VarArray undimensioned;
  EXPECT_EQ(
      errorOf([&] { REGISTRY().READ().value(HKEY_CURRENT_USER, u"Software\\Never\\V", undimensioned); }),
      err::kSubscript);
  EXPECT_FALSE(keyExists(reg::kCurrentUser, u"Software\\Never"));

  // A text that is no packed array.
  ASSERT_TRUE(REGISTRY().STORE().STRINGVAL(HKEY_CURRENT_USER, u"Software\\Morvane\\Arrays\\Plain", u"hello"));
  // Text that cannot be unpacked as an array raises the same subscript error.
  VarArray target = VarArray::vector(0, 0);
  EXPECT_EQ(errorOf([&] {
              REGISTRY().READ().value(HKEY_CURRENT_USER, u"Software\\Morvane\\Arrays\\Plain", target);
            }),
            err::kSubscript);

  // A package of 10000 characters or more is not read back.
  VarArray big = VarArray::vector(0, 0);
  // 12000 characters are above the 10000 limit. The store accepts the package, but reading it
  // gives false and leaves the target empty.
  big.at(0) = Variant(Text(12000, u'x'));
  ASSERT_TRUE(REGISTRY().STORE().value(HKEY_CURRENT_USER, u"Software\\Morvane\\Arrays\\Big", big));
  VarArray bigBack = VarArray::vector(0, 0);
  EXPECT_FALSE(REGISTRY().READ().value(HKEY_CURRENT_USER, u"Software\\Morvane\\Arrays\\Big", bigBack));
  EXPECT_TRUE(bigBack.at(0).isEmpty());
}

// The forked child writes through the store it inherited and exits with 0 on success or 1 on
// failure. The parent then reads without calling resetInstance, so it must see what another
// process wrote.
TEST_F(RegistryRoot, QuitRequestWrittenByAnotherProcessIsSeenByTheNextRead) {
  const Text quitNow = u"Software\\Morvane\\Config\\QuitNow";
  // The parent's store is used once before the fork, and this first read also creates the key.
  EXPECT_EQ(REGISTRY().READ().STRINGVAL(HKEY_CURRENT_USER, quitNow), u"");
  const pid_t pid = ::fork();
  if (pid == 0)
    ::_exit(REGISTRY().STORE().STRINGVAL(HKEY_CURRENT_USER, quitNow, u"2026-12-15 06:00:00") ? 0 : 1);
  ASSERT_GT(pid, 0);
  int status = -1;
  // The child is polled every 5 ms, with waited counting milliseconds: 6000 rounds of 5 ms give up
  // after about 30 s.
  for (int waited = 0; waited < 30000 && ::waitpid(pid, &status, WNOHANG) == 0; waited += 5) ::usleep(5000);
  // A child still running after the wait is killed and reaped, so no process is left behind and
  // status becomes final.
  if (!WIFEXITED(status)) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
  }
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(REGISTRY().READ().STRINGVAL(HKEY_CURRENT_USER, quitNow), u"2026-12-15 06:00:00");
}
