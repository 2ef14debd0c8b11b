// The built vixreg program, run on a store in a temporary folder.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <thread>

#include "platform/registry/RegFile.h"
#include "testing/ChildProcess.h"
#include "testing/CutOffWrite.h"
#include "testing/OtherUser.h"
#include "testing/RunProcess.h"
#include "testing/SmallDisk.h"
#include "testing/TempStore.h"
#include "testing/TestFiles.h"

using namespace vix;
using namespace vix::registry;
using namespace vix::testing;
using vix::testing::kUserB;

namespace {

// The exact standard output of every successful add, delete, import and export, newline included;
// ok() compares against it verbatim.
constexpr const char* kDone = "The operation completed successfully.\n";
// Shared by the cases whose arguments are malformed, such as a missing operand, an unknown switch
// or a switch given twice.
constexpr const char* kSyntax = "ERROR: Invalid syntax. Type \"vixreg /?\" for usage.\n";
constexpr const char* kEmptyString = "ERROR: REG_MULTI_SZ data cannot hold an empty string.\n";
constexpr const char* kNotFound =
    "ERROR: The system was unable to find the specified registry key or value.\n";

// Each TEST_F gets its own TempStore, so every test starts from empty stores. Both the vixreg
// child processes and the in-process Registry objects are pointed at the same files.
class Vixreg : public ::testing::Test {
 protected:
  // Only VIX_REGISTRY_DIR is passed to point the program at the fixture's store. The exit status,
  // standard output and standard error come back separately in the ProcessResult.
  ProcessResult run(const std::vector<std::string>& args) {
    return runProcess(vixregPath(), args, {{"VIX_REGISTRY_DIR", store.dir()}});
  }
  // Runs and expects success with the usual message.
  void ok(const std::vector<std::string>& args) {
    const ProcessResult r = run(args);
    // The command word and standard error are streamed into the failure message, so a failed ok()
    // says which command failed and what it printed.
    EXPECT_EQ(r.status, 0) << args[0] << ": " << r.err;
    EXPECT_EQ(r.out, kDone);
    EXPECT_EQ(r.err, "");
  }
  // Binary mode keeps NUL bytes and UTF-16 text intact. If the file cannot be opened, nothing
  // reaches the stringstream and the result is an empty string.
  std::string readFile(const std::string& name) {
    std::ifstream f(store.path(name), std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  // Truncates any existing file, so the bytes written become the whole file.
  void writeFile(const std::string& name, const std::string& bytes) {
    std::ofstream f(store.path(name), std::ios::binary);
    f << bytes;
  }

  // Provides dir() for the environment, path(name) for files inside it and options() for an
  // in-process Registry on the same stores.
  TempStore store;
};

}  // namespace

// Adds one value of each type under a single key and checks both what query prints and, through
// the library, the bytes that were stored.
TEST_F(Vixreg, AddThenQueryShowsEveryTypeAsTheWindowsCommandDoes) {
  const std::string key = "HKCU\\Software\\Morvane\\Config";
  // /ve sets the key's default value, which query prints as "(Standard)" and lists first.
  ok({"add", key, "/ve", "/d", "Standardwert"});
  ok({"add", key, "/v", "QuitNow", "/d", "2026-12-15 06:00:00"});
  ok({"add", key, "/v", "Expand", "/t", "REG_EXPAND_SZ", "/d", "%TEMP%\\x"});
  // The decimal 31 is stored as a number, and query prints it in hex as 0x1f.
  ok({"add", key, "/v", "Dword", "/t", "REG_DWORD", "/d", "31"});
  // The type name is matched without regard to case. 0xFFFFFFFF is the largest REG_DWORD, and
  // query prints it in lowercase hex.
  ok({"add", key, "/v", "Hex", "/t", "reg_dword", "/d", "0xFFFFFFFF"});
  // 0x100000000 is 2^32, one past the REG_DWORD range, which REG_QWORD holds.
  ok({"add", key, "/v", "Qword", "/t", "REG_QWORD", "/d", "0x100000000"});
  // Binary data goes in as hex digit pairs; query prints it back in uppercase as 00FF1A.
  ok({"add", key, "/v", "Bin", "/t", "REG_BINARY", "/d", "00ff1a"});
  // In the C++ source "\\0" is a backslash followed by a zero in argv. REG_MULTI_SZ splits the
  // data on that pair, not on a NUL byte.
  ok({"add", key, "/v", "Multi", "/t", "REG_MULTI_SZ", "/d", "eins\\0zwei\\0drei"});
  ok({"add", key, "/v", "Umlaut", "/d", "Köln"});
  // A sub-key, so the query below prints its line after the values.
  ok({"add", key + "\\Sub", "/v", "x", "/d", "1"});

  // The path is given in lowercase and still found. The output spells the hive out in full and
  // keeps the typed spelling for the key path, but the sub-key line uses the stored name "Sub".
  ProcessResult r = run({"query", "hkcu\\software\\morvane\\config"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "HKEY_CURRENT_USER\\software\\morvane\\config\n"
            "    (Standard)    REG_SZ    Standardwert\n"
            "    Bin    REG_BINARY    00FF1A\n"
            "    Dword    REG_DWORD    0x1f\n"
            "    Expand    REG_EXPAND_SZ    %TEMP%\\x\n"
            "    Hex    REG_DWORD    0xffffffff\n"
            "    Multi    REG_MULTI_SZ    eins\\0zwei\\0drei\n"
            "    QuitNow    REG_SZ    2026-12-15 06:00:00\n"
            "    Qword    REG_QWORD    0x100000000\n"
            "    Umlaut    REG_SZ    Köln\n"
            "\n"
            "HKEY_CURRENT_USER\\software\\morvane\\config\\Sub\n");
  // With /s the key asked for is shown only when it has values, every key below it always.
  r = run({"query", "HKEY_CURRENT_USER\\Software\\Morvane", "/s"});
  // Morvane has no values of its own, so the output starts directly with the Config key; the
  // substring up to the first value line must be that header alone.
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.substr(0, r.out.find("    (Standard)")), "HKEY_CURRENT_USER\\Software\\Morvane\\Config\n");
  EXPECT_NE(r.out.find("\nHKEY_CURRENT_USER\\Software\\Morvane\\Config\\Sub\n    x    REG_SZ    1\n\n"),
            std::string::npos);

  // "quitnow" finds the value stored as "QuitNow", and the line shows the stored spelling.
  r = run({"query", key, "/v", "quitnow"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "HKEY_CURRENT_USER\\Software\\Morvane\\Config\n    QuitNow    REG_SZ    2026-12-15 06:00:00\n\n");
  r = run({"query", key, "/ve"});
  EXPECT_EQ(r.out,
            "HKEY_CURRENT_USER\\Software\\Morvane\\Config\n    (Standard)    REG_SZ    Standardwert\n\n");
  // /v with /s searches every key below Software and prints only the keys that hold a value named
  // x.
  r = run({"query", "HKCU\\Software", "/v", "x", "/s"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "HKEY_CURRENT_USER\\Software\\Morvane\\Config\\Sub\n    x    REG_SZ    1\n\n");

  // The stored bytes are those of the ANSI calls.
  Registry reg(store.options());
  // The Registry is opened after every vixreg process has exited, so it reads what they committed
  // to the store.
  HKEY k = 0;
  ASSERT_EQ(reg.openKey(kCurrentUser, u"Software\\Morvane\\Config", &k), kSuccess);
  std::string data;
  uint32_t type = 0;
  ASSERT_EQ(reg.queryValue(k, u"Umlaut", &type, &data), kSuccess);
  // The ö arrives as UTF-8 in argv but is stored as the single byte 0xF6, and the terminating NUL
  // is counted: K, ö, l, n, NUL makes 5 bytes.
  EXPECT_EQ(data, std::string("K\xF6ln\0", 5));
  ASSERT_EQ(reg.queryValue(k, u"Multi", &type, &data), kSuccess);
  // Each string ends in its own NUL and one more NUL ends the list: 4+1 + 4+1 + 4+1 + 1 = 16
  // bytes.
  EXPECT_EQ(data, std::string("eins\0zwei\0drei\0\0", 16));
}

// Runs commands that must fail and checks that each exits with 1, prints nothing to standard
// output and gives its exact reason on standard error.
TEST_F(Vixreg, FailuresExitWithOneAndSayWhy) {
  // A value to overwrite by mistake, so the check at the end can show that no failing case changed
  // it.
  ok({"add", "HKCU\\Software\\X", "/v", "v", "/d", "1"});
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  // The numeric limits tried are 4294967296 (2^32), one past REG_DWORD, and 18446744073709551616
  // (2^64), one past REG_QWORD. "-1" is refused for REG_DWORD here yet accepted for REG_QWORD in
  // the next test. A delete without /f gets no terminal under run(), so it is refused rather than
  // asked. The store.path() arguments are built when the table is built; no case is meant to
  // create those files.
  const Case cases[] = {
      {{}, "ERROR: Invalid syntax. Type \"vixreg /?\" for usage.\n"},
      {{"frobnicate"}, "ERROR: Unknown command: frobnicate. Type \"vixreg /?\" for usage.\n"},
      {{"query"}, "ERROR: Invalid syntax. Type \"vixreg /?\" for usage.\n"},
      {{"query", "HKCU", "/x"}, "ERROR: Invalid syntax. Type \"vixreg /?\" for usage.\n"},
      {{"query", "HKCU", "/v"}, "ERROR: Invalid syntax. Type \"vixreg /?\" for usage.\n"},
      {{"query", "HKCU", "/v", "a", "/ve"}, "ERROR: Invalid syntax. Type \"vixreg /?\" for usage.\n"},
      {{"query", "HKXX\\Software"}, "ERROR: Invalid key name: HKXX\\Software\n"},
      {{"query", "HKCU\\Software\\Nobody"}, kNotFound},
      {{"query", "HKCU\\Software\\X", "/v", "nothing"}, kNotFound},
      {{"add", "HKCU\\Software\\X", "/v", "v", "/d", "2"},
       "ERROR: The value exists; give /f to overwrite it.\n"},
      {{"add", "HKCU\\Software\\X", "/v", "d", "/t", "REG_DWORD", "/d", "4294967296"},
       "ERROR: The data is not a number of type REG_DWORD.\n"},
      {{"add", "HKCU\\Software\\X", "/v", "d", "/t", "REG_DWORD", "/d", "12ab"},
       "ERROR: The data is not a number of type REG_DWORD.\n"},
      {{"add", "HKCU\\Software\\X", "/v", "b", "/t", "REG_BINARY", "/d", "zz"},
       "ERROR: Binary data holds something other than hexadecimal digits.\n"},
      {{"add", "HKCU\\Software\\X", "/v", "b", "/t", "REG_FOO"}, "ERROR: Unknown type: REG_FOO\n"},
      {{"add", "HKCU\\Software\\\\X"}, "ERROR: The specified path is invalid.\n"},
      // Windows refuses each of these, too.
      {{"add", "HKCU\\Software\\X", "/v", "d", "/t", "REG_DWORD"},
       "ERROR: A value of type REG_DWORD needs its data (/d).\n"},
      {{"add", "HKCU\\Software\\X", "/v", "d", "/t", "REG_DWORD_BIG_ENDIAN", "/f"},
       "ERROR: A value of type REG_DWORD_BIG_ENDIAN needs its data (/d).\n"},
      {{"add", "HKCU\\Software\\X", "/v", "d", "/t", "REG_DWORD", "/d", "-1"},
       "ERROR: The data is not a number of type REG_DWORD.\n"},
      {{"add", "HKCU\\Software\\X", "/v", "d", "/t", "REG_DWORD", "/d", "00x123"},
       "ERROR: The data is not a number of type REG_DWORD.\n"},
      {{"add", "HKCU\\Software\\X", "/v", "q", "/t", "REG_QWORD", "/d", "-0x1"},
       "ERROR: The data is not a number of type REG_QWORD.\n"},
      {{"add", "HKCU\\Software\\X", "/v", "q", "/t", "REG_QWORD", "/d", "18446744073709551616"},
       "ERROR: The data is not a number of type REG_QWORD.\n"},
      {{"add", "HKCU\\Software\\X", "/v", "b", "/t", "REG_BINARY", "/d", "0xDeAdBeEf"},
       "ERROR: Binary data holds something other than hexadecimal digits.\n"},
      {{"add", "HKCU\\Software\\X", "/v", "b", "/t", "REG_BINARY", "/d", "01x"},
       "ERROR: Binary data holds something other than hexadecimal digits.\n"},
      {{"add", "HKCU\\Software\\X", "/v", "m", "/t", "REG_MULTI_SZ", "/s", "#x", "/d", "a#b"},
       "ERROR: The separator of /s must be one character.\n"},
      {{"add", "HKCU\\Software\\X", "/v", "m", "/t", "REG_MULTI_SZ", "/s", "", "/d", "a#b"},
       "ERROR: The separator of /s must be one character.\n"},
      {{"add", "HKCU\\Software\\X", "/v", "m", "/t", "REG_MULTI_SZ", "/s", "\\0", "/d", "a\\0b"},
       "ERROR: The separator of /s must be one character.\n"},
      {{"add", "HKCU\\Software\\X", "/v", "m", "/t", "REG_MULTI_SZ", "/d", "a", "/s"}, kSyntax},
      {{"add", "HKCU\\Software\\X", "/v", "m", "/t", "REG_SZ", "/s", "#", "/d", "a"},
       "ERROR: The separator /s is for REG_MULTI_SZ data only.\n"},
      {{"add", "HKCU\\Software\\X", "/v", "m", "/t", "REG_MULTI_SZ", "/s", "#", "/d", "##"}, kEmptyString},
      {{"add", "HKCU\\Software\\X", "/v", "m", "/t", "REG_MULTI_SZ", "/s", "#", "/d", "two##strings"},
       kEmptyString},
      {{"add", "HKCU\\Software\\X", "/v", "m", "/t", "REG_MULTI_SZ", "/s", "#", "/d", "#a"}, kEmptyString},
      {{"add", "HKCU\\Software\\X", "/v", "m", "/t", "REG_MULTI_SZ", "/d", "\\0a"}, kEmptyString},
      {{"add", "HKCU\\Software\\X", "/v", "m", "/t", "REG_MULTI_SZ", "/d", "two\\0\\0strings"}, kEmptyString},
      {{"add", "HKCU\\Software\\X", "/v", "e", "/t", "", "/d", "x"}, "ERROR: Unknown type: \n"},
      {{"add", "HKCU\\Software\\X", "/v", "a", "/v", "b", "/f"}, kSyntax},  // a switch twice
      {{"add", "HKCU\\Software\\X", "/f", "/f"}, kSyntax},
      {{"add", "HKCU\\Software\\X", "/ve", "/f", "/ve"}, kSyntax},
      {{"add", "HKCU\\Software\\X", "/v", "a", "/t", "REG_DWORD", "/d", "1", "/f", "/t", "REG_SZ"}, kSyntax},
      {{"add", "HKCU\\Software\\X", "/v", "a", "/d", "1", "/f", "/d", "2"}, kSyntax},
      {{"add", "HKCU\\Software\\X", "/v", "a", "/ae"}, kSyntax},
      {{"add", "HKCU\\Software\\X", "/v", "a", "/"}, kSyntax},
      {{"add", "HKCU\\Software\\X", "/d", "1", "/f", "/v"}, kSyntax},
      {{"add", "HKCU\\", "/v", "a", "/d", "1", "/f"},
       "ERROR: Invalid key name: HKCU\\\n"},  // the hive root itself
      {{"add", "HKEY_CURRENT_USER\\", "/v", "a", "/f"}, "ERROR: Invalid key name: HKEY_CURRENT_USER\\\n"},
      {{"add", "HKCU\\Software\\X\\\\", "/f"}, "ERROR: Invalid key name: HKCU\\Software\\X\\\\\n"},
      {{"add", "\\HKCU\\Software\\X", "/f"}, "ERROR: Invalid key name: \\HKCU\\Software\\X\n"},
      {{"query", "HKCU\\Software\\X", "/s", "/s"}, kSyntax},
      {{"query", "HKCU\\Software\\X", "/v", "a", "/v", "b"}, kSyntax},
      {{"export", "HKCU\\Software\\X", "/y", store.path("y.reg")}, kSyntax},  // /y must come last
      {{"export", "/y", "HKCU\\Software\\X", store.path("y.reg")}, kSyntax},
      {{"export", "HKCU\\Software\\X", store.path("y.reg"), "/y", "/y"}, kSyntax},
      {{"import", store.path("a.reg"), store.path("b.reg")}, kSyntax},
      {{"add", "/?", "HKCU\\Software\\X"}, kSyntax},
      {{"delete", "HKCU", "/f"}, "ERROR: A hive root cannot be deleted.\n"},
      {{"delete", "HKLM\\Software", "/f"},
       "ERROR: The system was unable to find the specified registry key or value.\n"},
      {{"delete", "HKCU\\Software\\X"}, "ERROR: Deleting needs /f when nobody can confirm it.\n"},
      {{"delete", "HKCU\\Software\\Nobody", "/f"}, kNotFound},
      {{"delete", "HKCU\\Software\\X", "/v", "nothing", "/f"}, kNotFound},
      {{"import", store.path("missing.reg")},
       "ERROR: " + store.path("missing.reg") + ": The file cannot be opened: No such file or directory\n"},
      {{"export", "HKCU\\Software\\Nobody", store.path("x.reg")}, kNotFound},
  };
  // Cases run in table order against the same store, so a case that wrongly succeeded could change
  // what later cases see.
  for (const Case& c : cases) {
    const ProcessResult r = run(c.args);
    // A short label for failure messages: the command and its first argument, or "(none)" for an
    // empty argument list.
    const std::string what =
        c.args.empty() ? "(none)" : c.args[0] + " " + (c.args.size() > 1 ? c.args[1] : "");
    EXPECT_EQ(r.status, 1) << what;
    EXPECT_EQ(r.err, c.err) << what;
    EXPECT_EQ(r.out, "") << what;
  }
  // Nothing of it changed the value, nor added another one or a key.
  const ProcessResult r = run({"query", "HKCU\\Software", "/s"});
  // Software has no values of its own, so the listing under /s begins with X. The single value v=1
  // proves that none of the failing adds wrote anything, including those given /f.
  EXPECT_EQ(r.out, "HKEY_CURRENT_USER\\Software\\X\n    v    REG_SZ    1\n\n");
  // /? on its own is help, not an error, so it exits 0.
  EXPECT_EQ(run({"/?"}).status, 0);
}

// What each form of `reg add` stores, as the bytes a program reads with the ANSI calls.
TEST_F(Vixreg, AddStoresWhatTheWindowsCommandStores) {
  // A name of u"" addresses the key's default value. The type is the numeric registry type, so a
  // bare number such as 5 stands in the table for REG_DWORD_BIG_ENDIAN.
  struct Case {
    const char* windows;
    std::vector<std::string> args;  // after "add KEY"
    Text name;
    uint32_t type;
    std::string data;
  };
  // One NUL byte is the stored form of empty text in the narrow encoding.
  const std::string nul(1, '\0');
  // REG_NONE data is written as UTF-16LE: "Test" is 8 bytes plus a 2-byte NUL, 10 in all. Binary
  // data with an odd count of digits gets a leading zero, so "ABC" gives 0A BC and the 11 digits
  // "DeAdBeEf0DD" give 0D EA DB EE F0 DD. REG_DWORD_BIG_ENDIAN gets type 5 but the same byte order
  // as dwordData. "two\\0#strings" with /s gives "two\\0"+NUL (6) + "strings"+NUL (8) + NUL = 15
  // bytes.
  const Case cases[] = {
      {"without /v the default value is set to empty text", {"/f"}, u"", kRegSz, nul},
      {"or to /d", {"/d", "Standardwert", "/f"}, u"", kRegSz, stringData(u"Standardwert")},
      {"with the type of /t", {"/t", "REG_DWORD", "/d", "0x5", "/f"}, u"", kRegDword, dwordData(5)},
      {"/ve is the same", {"/ve", "/d", "x", "/f"}, u"", kRegSz, stringData(u"x")},
      {"/v without /d sets empty text", {"/v", "s", "/f"}, u"s", kRegSz, nul},
      {"\\0 in REG_SZ is text", {"/v", "s", "/d", "foo\\0bar", "/f"}, u"s", kRegSz, stringData(u"foo\\0bar")},
      {"REG_NONE takes /d as UTF-16 text",
       {"/v", "n", "/t", "REG_NONE", "/d", "Test", "/f"},
       u"n",
       0,
       std::string("T\0e\0s\0t\0\0\0", 10)},
      {"REG_NONE without /d is a UTF-16 NUL",
       {"/v", "n", "/t", "REG_NONE", "/f"},
       u"n",
       0,
       std::string(2, '\0')},
      {"REG_BINARY with an odd number of digits",
       {"/v", "b", "/t", "REG_BINARY", "/d", "ABC", "/f"},
       u"b",
       kRegBinary,
       "\x0A\xBC"},
      {"longer",
       {"/v", "b", "/t", "REG_BINARY", "/d", "DeAdBeEf0DD", "/f"},
       u"b",
       kRegBinary,
       "\x0D\xEA\xDB\xEE\xF0\xDD"},
      {"REG_BINARY without data", {"/v", "b", "/t", "REG_BINARY", "/d", "", "/f"}, u"b", kRegBinary, ""},
      {"REG_DWORD decimal with a leading 0",
       {"/v", "d", "/t", "REG_DWORD", "/d", "0123", "/f"},
       u"d",
       kRegDword,
       dwordData(123)},
      {"0X", {"/v", "d", "/t", "REG_DWORD", "/d", "0X123", "/f"}, u"d", kRegDword, dwordData(0x123)},
      {"REG_DWORD_LITTLE_ENDIAN is REG_DWORD",
       {"/v", "d", "/t", "REG_DWORD_LITTLE_ENDIAN", "/d", "456", "/f"},
       u"d",
       kRegDword,
       dwordData(456)},
      {"REG_DWORD_BIG_ENDIAN keeps the byte order of REG_DWORD",
       {"/v", "d", "/t", "REG_DWORD_BIG_ENDIAN", "/d", "0x456", "/f"},
       u"d",
       5,
       dwordData(0x456)},
      {"REG_QWORD -1 is all bits set",
       {"/v", "q", "/t", "REG_QWORD", "/d", "-1", "/f"},
       u"q",
       kRegQword,
       qwordData(~0ull)},
      {"REG_QWORD without /d is 0", {"/v", "q", "/t", "REG_QWORD", "/f"}, u"q", kRegQword, qwordData(0)},
      {"the largest",
       {"/v", "q", "/t", "reg_qword", "/d", "0xffffffffffffffff", "/f"},
       u"q",
       kRegQword,
       qwordData(~0ull)},
      {"REG_MULTI_SZ with /s",
       {"/v", "m", "/t", "REG_MULTI_SZ", "/s", "#", "/d", "three#little#strings", "/f"},
       u"m",
       kRegMultiSz,
       std::string("three\0little\0strings\0\0", 22)},
      {"a separator at the end closes the last string",
       {"/v", "m", "/t", "REG_MULTI_SZ", "/s", "#", "/d", "a#", "/f"},
       u"m",
       kRegMultiSz,
       std::string("a\0\0", 3)},
      {"a separator alone is one empty string",
       {"/v", "m", "/t", "REG_MULTI_SZ", "/s", "#", "/d", "#", "/f"},
       u"m",
       kRegMultiSz,
       std::string(2, '\0')},
      {"\\0 alone, too",
       {"/v", "m", "/t", "REG_MULTI_SZ", "/d", "\\0", "/f"},
       u"m",
       kRegMultiSz,
       std::string(2, '\0')},
      {"\\0 at the end",
       {"/v", "m", "/t", "REG_MULTI_SZ", "/d", "a\\0", "/f"},
       u"m",
       kRegMultiSz,
       std::string("a\0\0", 3)},
      {"with /s, \\0 is text",
       {"/v", "m", "/t", "REG_MULTI_SZ", "/s", "#", "/d", "two\\0#strings", "/f"},
       u"m",
       kRegMultiSz,
       std::string("two\\0\0strings\0\0", 15)},
      {"no data is a single NUL", {"/v", "m", "/t", "REG_MULTI_SZ", "/d", "", "/f"}, u"m", kRegMultiSz, nul},
      {"REG_EXPAND_SZ without /d", {"/v", "e", "/t", "REG_EXPAND_SZ", "/f"}, u"e", kRegExpandSz, nul},
  };
  // Each case adds into the same key, checks the stored type, bytes and value count, then removes
  // the key before the next case.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.windows);
    std::vector<std::string> args = {"add", "HKCU\\Software\\Add"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    ok(args);
    // Opened after ok() has returned, so it sees only what that vixreg process committed.
    Registry reg(store.options());
    HKEY k = 0;
    ASSERT_EQ(reg.openKey(kCurrentUser, u"Software\\Add", &k), kSuccess);
    std::string data;
    uint32_t type = 0;
    ASSERT_EQ(reg.queryValue(k, c.name, &type, &data), kSuccess);
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(data, c.data);
    // Nothing else was set beside it.
    std::vector<ValueEntry> values;
    ASSERT_EQ(reg.listValues(k, &values), kSuccess);
    // Exactly one value shows that the add set nothing beside the one named, for example no
    // default value next to a /v value.
    EXPECT_EQ(values.size(), 1u);
    reg.closeKey(k);
    // Removing the whole key keeps the count at one for the next case, which sets a value under a
    // different name.
    ASSERT_EQ(reg.deleteTree(kCurrentUser, u"Software\\Add"), kSuccess);
  }
  // The default value that exists is overwritten only with /f, as any other.
  ok({"add", "HKCU\\Software\\Add", "/d", "1"});
  // The default value set just before exists, so without /f this add must fail with exit code 1.
  const ProcessResult r = run({"add", "HKCU\\Software\\Add", "/d", "2"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "ERROR: The value exists; give /f to overwrite it.\n");
  // The default value still holds the first data, 1.
  EXPECT_EQ(run({"query", "HKCU\\Software\\Add", "/ve"}).out,
            "HKEY_CURRENT_USER\\Software\\Add\n    (Standard)    REG_SZ    1\n\n");
  // A trailing backslash names the key.
  ok({"add", "HKCU\\Software\\Add\\Sub\\", "/v", "x", "/d", "1"});
  // The trailing backslash was dropped and x was stored under Sub itself.
  EXPECT_EQ(run({"query", "HKCU\\Software\\Add\\Sub", "/v", "x"}).status, 0);
}

// Each command must accept all six help spellings, including the uppercase -H and --HELP, and
// print only its own usage, exiting 0.
TEST_F(Vixreg, EveryCommandShowsItsHelp) {
  const char* const commands[] = {"query", "add", "delete", "import", "export"};
  for (const char* command : commands) {
    for (const char* help : {"/?", "/h", "-H", "-?", "--help", "--HELP"}) {
      SCOPED_TRACE(std::string(command) + " " + help);
      const ProcessResult r = run({command, help});
      EXPECT_EQ(r.status, 0);
      // rfind with position 0 tests whether the text starts with "vixreg <command> ".
      EXPECT_EQ(r.out.rfind(std::string("vixreg ") + command + " ", 0), 0u) << r.out;
      // Searching from position 1 finds any second "vixreg ", which would mean more than this
      // command's usage was printed.
      EXPECT_EQ(r.out.find("vixreg ", 1), std::string::npos);  // that command's help alone
      EXPECT_EQ(r.err, "");
    }
  }
  // Plain /? prints the usage of every command.
  const ProcessResult all = run({"/?"});
  EXPECT_EQ(all.status, 0);
  for (const char* command : commands)
    EXPECT_NE(all.out.find(std::string("vixreg ") + command), std::string::npos);
}

namespace {

// vixreg with a terminal for its input, as a user at a shell runs it: pAnswer is typed once the
// question is on the screen; without one the terminal's input ends instead. All it wrote, and
// its exit status.
ProcessResult atTerminal(const std::vector<std::string>& pArgs, const std::string& pStore,
                         const std::optional<std::string>& pAnswer) {
  // argv[0] is the program's path, and execv uses it both as the file to run and as the program's
  // own argv[0].
  std::vector<std::string> words = {vixregPath()};
  words.insert(words.end(), pArgs.begin(), pArgs.end());
  std::vector<char*> argv;
  // The char pointers point into the strings in words, which must stay unchanged until execv in
  // the child.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  int terminal = -1;
  // forkpty gives the child a new pseudo-terminal as its controlling terminal and its standard
  // input, output and error. The parent gets the other end of it in terminal.
  const pid_t pid = ::forkpty(&terminal, nullptr, nullptr, nullptr);
  // In the child the only extra environment is the store folder. _exit(127) ends the child if
  // execv fails, without running the parent's test code or destructors.
  if (pid == 0) {
    ::setenv("VIX_REGISTRY_DIR", pStore.c_str(), 1);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ProcessResult result;
  // If the fork failed there is no child to read from or wait for, so the default result is
  // returned.
  if (pid < 0) return result;
  // An overall bound of 30 s, so a program that never prints the question or never exits cannot
  // hang the test.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  bool answered = false;
  while (std::chrono::steady_clock::now() < end) {
    pollfd ready{terminal, POLLIN, 0};
    // The 100 ms poll timeout lets the loop check the deadline and the answer condition even while
    // the child is silent.
    if (::poll(&ready, 1, 100) > 0) {
      char buffer[512];
      const ssize_t got = ::read(terminal, buffer, sizeof buffer);
      if (got <= 0) break;  // the program has closed its terminal
      // Everything the child writes arrives here mixed, standard output and error alike. The
      // terminal turns each "\n" into "\r\n", which is why the cases expect "\r\n" endings.
      result.out.append(buffer, static_cast<size_t>(got));
    }
    // The answer is typed only once, as soon as the question's prompt has appeared in the output.
    if (!answered && result.out.find("(Yes/No)? ") != std::string::npos) {
      answered = true;
      // Ctrl-D at the start of a line makes the reader see end of input, as if the user had closed
      // it at a shell.
      const std::string typed = pAnswer ? *pAnswer + "\n" : std::string(1, '\x04');  // Ctrl-D ends the input
      if (::write(terminal, typed.data(), typed.size()) < 0) break;
    }
  }
  // The child is reaped with its own 10 s bound after its terminal output has ended.
  result.status = waitBounded(pid, std::chrono::seconds(10));
  ::close(terminal);
  return result;
}

}  // namespace

// The questions at a terminal: yes does it, any other answer ends it as the user's choice, and an
// input that ends before an answer needs the switch, as without a terminal.
TEST_F(Vixreg, AQuestionAtTheTerminalTakesTheUsersAnswer) {
  // said is compared with the tail of the terminal output. kept says whether the value must still
  // exist afterwards.
  struct Case {
    std::optional<std::string> answer;
    int status;
    std::string said;  // the end of what it wrote
    bool kept;
  };
  // "j" and "Yes" both count as yes. "n", "nein" and an empty line cancel with exit code 1. An
  // input that ends without an answer gives the same error as a run without a terminal.
  const std::vector<Case> cases = {
      {"n", 1, "The operation was cancelled; nothing was changed.\r\n", true},
      {"nein", 1, "The operation was cancelled; nothing was changed.\r\n", true},
      {"", 1, "The operation was cancelled; nothing was changed.\r\n", true},
      {std::nullopt, 1, "ERROR: Deleting needs /f when nobody can confirm it.\r\n", true},
      {"j", 0, "The operation completed successfully.\r\n", false},
      {"Yes", 0, "The operation completed successfully.\r\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer ? "answer \"" + *c.answer + "\"" : "no answer");
    // The value is set again with /f each round, because the confirming cases delete it.
    ok({"add", "HKCU\\Software\\Ask", "/v", "x", "/d", "1", "/f"});
    const ProcessResult r = atTerminal({"delete", "HKCU\\Software\\Ask", "/v", "x"}, store.dir(), c.answer);
    EXPECT_EQ(r.status, c.status) << r.out;
    // The question is asked in every case, including the one whose input then ends.
    EXPECT_NE(r.out.find("Delete the registry value (Yes/No)? "), std::string::npos) << r.out;
    ASSERT_GE(r.out.size(), c.said.size()) << r.out;
    // Only the end is compared, because the output before it holds the question and the echoed
    // answer.
    EXPECT_EQ(r.out.substr(r.out.size() - c.said.size()), c.said) << r.out;
    // query exits 0 exactly when the value is still there.
    EXPECT_EQ(run({"query", "HKCU\\Software\\Ask", "/v", "x"}).status == 0, c.kept);
  }
  // The other questions end the same way on a no.
  ok({"add", "HKCU\\Software\\Ask", "/v", "x", "/d", "1", "/f"});
  // An existing file, so the export below has to ask before replacing it.
  writeFile("exists.reg", "old");
  // Three more commands that ask: an add over an existing value without /f, a key delete without
  // /v or /f, and an export onto an existing file without /y.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"add", "HKCU\\Software\\Ask", "/v", "x", "/d", "2"},
        std::vector<std::string>{"delete", "HKCU\\Software\\Ask"},
        std::vector<std::string>{"export", "HKCU\\Software\\Ask", store.path("exists.reg")}}) {
    SCOPED_TRACE(args[0]);
    const ProcessResult r = atTerminal(args, store.dir(), "n");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("The operation was cancelled; nothing was changed."), std::string::npos) << r.out;
  }
  EXPECT_EQ(run({"query", "HKCU\\Software\\Ask", "/v", "x"}).out,
            "HKEY_CURRENT_USER\\Software\\Ask\n    x    REG_SZ    1\n\n");
  // The cancelled export left the file's bytes as they were.
  EXPECT_EQ(readFile("exists.reg"), "old");
}

// Checks query's layout in the cases where the key asked for has no values, or only sub-keys, or
// where /ve or /v is combined with /s.
TEST_F(Vixreg, QueryPrintsWhatTheWindowsCommandPrints) {
  ok({"add", "HKCU\\Software\\Q\\One", "/v", "a", "/d", "1"});
  ok({"add", "HKCU\\Software\\Q\\Two", "/v", "b", "/d", "2"});
  ok({"add", "HKCU\\Software\\Q\\Two\\Three", "/v", "c", "/d", "3"});
  // Three is left with no values, so below it is the case of a key with no values under /s.
  ok({"delete", "HKCU\\Software\\Q\\Two\\Three", "/v", "c", "/f"});
  struct Case {
    const char* windows;
    std::vector<std::string> args;
    std::string out;
  };
  // A missing default value shows as "(Wert nicht festgelegt)". "/v B" finds the value b because
  // names are matched without regard to case. /ve with /s and no default value anywhere prints
  // nothing and still exits 0.
  const Case cases[] = {
      {"a key with only sub-keys: their lines alone",
       {"HKCU\\Software\\Q"},
       "HKEY_CURRENT_USER\\Software\\Q\\One\nHKEY_CURRENT_USER\\Software\\Q\\Two\n"},
      {"with /s the key without values is left out, every key below is shown",
       {"HKCU\\Software\\Q", "/s"},
       "HKEY_CURRENT_USER\\Software\\Q\\One\n    a    REG_SZ    1\n\n"
       "HKEY_CURRENT_USER\\Software\\Q\\Two\n    b    REG_SZ    2\n\n"
       "HKEY_CURRENT_USER\\Software\\Q\\Two\\Three\n\n"},
      {"a trailing backslash names the key",
       {"HKCU\\Software\\Q\\", "/s"},
       "HKEY_CURRENT_USER\\Software\\Q\\One\n    a    REG_SZ    1\n\n"
       "HKEY_CURRENT_USER\\Software\\Q\\Two\n    b    REG_SZ    2\n\n"
       "HKEY_CURRENT_USER\\Software\\Q\\Two\\Three\n\n"},
      {"values, then the sub-keys",
       {"HKCU\\Software\\Q\\Two"},
       "HKEY_CURRENT_USER\\Software\\Q\\Two\n    b    REG_SZ    "
       "2\n\nHKEY_CURRENT_USER\\Software\\Q\\Two\\Three\n"},
      {"/ve of a key without a default value",
       {"HKCU\\Software\\Q\\One", "/ve"},
       "HKEY_CURRENT_USER\\Software\\Q\\One\n    (Standard)    REG_SZ    (Wert nicht festgelegt)\n\n"},
      {"/ve with /s shows the keys that have one, here none", {"HKCU\\Software\\Q", "/ve", "/s"}, ""},
      {"/v with /s",
       {"HKCU\\Software\\Q", "/v", "B", "/s"},
       "HKEY_CURRENT_USER\\Software\\Q\\Two\n    b    REG_SZ    2\n\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.windows);
    std::vector<std::string> args = {"query"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ProcessResult r = run(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, c.out);
  }
  // A value that is not there is still an error.
  EXPECT_EQ(run({"query", "HKCU\\Software\\Q", "/v", "nothing", "/s"}).status, 1);
}

// Deletes single values, the default value, all values with /va, and then a whole key with its
// sub-keys.
TEST_F(Vixreg, DeleteValuesAndTrees) {
  // The add creates the missing keys D and A on the way to B.
  ok({"add", "HKCU\\Software\\D\\A\\B", "/v", "deep", "/d", "1"});
  ok({"add", "HKCU\\Software\\D", "/v", "one", "/d", "1"});
  ok({"add", "HKCU\\Software\\D", "/v", "two", "/d", "2"});
  ok({"add", "HKCU\\Software\\D", "/ve", "/d", "std"});
  // "ONE" deletes the value stored as "one", because names are matched without regard to case.
  ok({"delete", "HKCU\\Software\\D", "/v", "ONE", "/f"});
  ok({"delete", "HKCU\\Software\\D", "/ve", "/f"});
  ProcessResult r = run({"query", "HKCU\\Software\\D"});
  EXPECT_EQ(r.out,
            "HKEY_CURRENT_USER\\Software\\D\n    two    REG_SZ    2\n\nHKEY_CURRENT_USER\\Software\\D\\A\n");
  ok({"add", "HKCU\\Software\\D", "/v", "three", "/d", "3"});
  // /va removes every value of D, including three, but keeps the sub-key A.
  ok({"delete", "HKCU\\Software\\D", "/va", "/f"});
  // A key without values shows its sub-keys' lines alone, as `reg` does.
  r = run({"query", "HKCU\\Software\\D"});
  EXPECT_EQ(r.out, "HKEY_CURRENT_USER\\Software\\D\\A\n");
  // Deleting D removes the whole tree below it, down to A\B.
  ok({"delete", "HKCU\\Software\\D", "/f"});
  EXPECT_EQ(run({"query", "HKCU\\Software\\D\\A\\B"}).status, 1);
  r = run({"query", "HKCU\\Software"});
  EXPECT_EQ(r.status, 0);
  // Software is still there but now empty, so query succeeds and prints nothing.
  EXPECT_EQ(r.out, "");
}

// Round-trips a key with a non-ASCII, quoted value and a sub-key through export and import, then
// imports files with bad lines and bad headers.
TEST_F(Vixreg, ExportAndImportFiles) {
  // Umlauts, ß and double quotes must survive the round trip through the .reg file.
  ok({"add", "HKCU\\Software\\E", "/v", "s", "/d", "Grüße \"x\""});
  ok({"add", "HKCU\\Software\\E\\Sub", "/v", "n", "/t", "REG_DWORD", "/d", "5"});
  const std::string file = store.path("e.reg");
  ok({"export", "HKCU\\Software\\E", file});
  const std::string exported = readFile("e.reg");
  // The export starts with the UTF-16 little-endian byte order mark FF FE, followed by 'W' as a
  // UTF-16LE unit.
  EXPECT_EQ(exported.substr(0, 4), std::string("\xFF\xFEW\0", 4));
  ProcessResult r = run({"export", "HKCU\\Software\\E", file});
  EXPECT_EQ(r.status, 1);
  // Without /y an existing file is not overwritten.
  EXPECT_EQ(r.err, "ERROR: The file exists; give /y to overwrite it.\n");
  ok({"export", "HKCU\\Software\\E", file, "/y"});
  // With /y the file is replaced, and a second export of an unchanged key gives identical bytes.
  EXPECT_EQ(readFile("e.reg"), exported);

  ok({"delete", "HKCU\\Software\\E", "/f"});
  ok({"import", file});
  r = run({"query", "HKCU\\Software\\E", "/s"});
  EXPECT_EQ(r.out,
            "HKEY_CURRENT_USER\\Software\\E\n    s    REG_SZ    Grüße \"x\"\n\n"
            "HKEY_CURRENT_USER\\Software\\E\\Sub\n    n    REG_DWORD    0x5\n\n");

  // As `reg import` does, a malformed line costs only itself and the exit code stays 0; the
  // skipped lines are named on standard error.
  writeFile("bad.reg",
            "REGEDIT4\n[HKEY_CURRENT_USER\\Software\\Bad]\n\"a\"=\"1\"\n\"b\"=dword:xyz\n\"c\"=\"3\"\n"
            "#comment\n\"d\"=\"4\"\n");
  r = run({"import", store.path("bad.reg")});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kDone);
  EXPECT_EQ(r.err, "WARNING: " + store.path("bad.reg") +
                       ", line 4 skipped: The dword data is not a hexadecimal number of 1 to 8 digits.\n"
                       "WARNING: " +
                       store.path("bad.reg") + ", line 6 skipped: The line is neither a key nor a value.\n");
  r = run({"query", "HKCU\\Software\\Bad"});
  EXPECT_EQ(r.out,
            "HKEY_CURRENT_USER\\Software\\Bad\n    a    REG_SZ    1\n    c    REG_SZ    3\n    d    REG_SZ   "
            " 4\n\n");
  // A header that names another version imports nothing and is no failure either.
  writeFile("v5.reg", "REGEDIT5\n[HKEY_CURRENT_USER\\Software\\Five]\n");
  r = run({"import", store.path("v5.reg")});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.err.find("line 1 skipped"), std::string::npos);
  EXPECT_EQ(run({"query", "HKCU\\Software\\Five"}).status, 1);
  // A blank line before the header makes it no registry file.
  writeFile("blank.reg", "\nREGEDIT4\n[HKEY_CURRENT_USER\\Software\\Blank]\n");
  r = run({"import", store.path("blank.reg")});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "ERROR: " + store.path("blank.reg") + ", line 1: The file is not a registry file.\n");
  EXPECT_EQ(r.out, "");
}

// Makes the machine store file read-only through its mode bits and checks that writes to it are
// refused with the store named, while reads and the user store keep working.
TEST_F(Vixreg, ReadOnlyMachineStoreRefusesWrites) {
  // The first HKLM write creates machine.db in the fixture's store folder.
  ok({"add", "HKLM\\Software\\Morvane\\Core", "/v", "Path", "/d", "Z:\\Core"});
  ASSERT_EQ(::chmod(store.path("machine.db").c_str(), 0444), 0);
  ProcessResult r = run({"add", "HKLM\\Software\\Morvane\\Core", "/v", "Path", "/d", "other", "/f"});
  // The refusal names the store.
  const std::string denied = "ERROR: Access is denied. The store " + store.path("machine.db") +
                             " may not be written by this user.\n";
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, denied);
  // An HKCR write is refused with the same message naming machine.db, so HKCR is written to the
  // machine store file.
  r = run({"add", "HKCR\\.vix"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, denied);
  r = run({"query", "HKLM\\Software\\Morvane\\Core"});
  // Reading the read-only machine store still works.
  EXPECT_EQ(r.out, "HKEY_LOCAL_MACHINE\\Software\\Morvane\\Core\n    Path    REG_SZ    Z:\\Core\n\n");
  ok({"add", "HKCU\\Software\\Morvane\\Core", "/v", "Path", "/d", "mine"});  // the user hive still works
}

// `cmake --install` puts the tool into the prefix's bin/, and the installed copy works alone.
TEST_F(Vixreg, InstallRulePutsTheToolIntoBin) {
  const std::string destination = store.path("dest");
  // The install is run with DESTDIR set to a folder in the temporary store and only the
  // registry-tool component, so nothing is written outside the test's folder.
  const ProcessResult installed =
      runProcess(VIX_CMAKE_COMMAND, {"--install", VIX_BUILD_DIR, "--component", "registry-tool"},
                 {{"DESTDIR", destination}});
  ASSERT_EQ(installed.status, 0) << installed.out << installed.err;
  // VIX_INSTALLED_BIN_DIR is a string literal joined to "/vixreg" at compile time and then
  // appended to the DESTDIR root.
  const std::string tool = destination + VIX_INSTALLED_BIN_DIR "/vixreg";
  ASSERT_EQ(::access(tool.c_str(), X_OK), 0) << tool;
  const std::map<std::string, std::string> env = {{"VIX_REGISTRY_DIR", store.dir()}};
  // The installed copy writes into the fixture's store, and the built program then reads the value
  // back, so both copies use the same store.
  EXPECT_EQ(runProcess(tool, {"add", "HKCU\\Software\\Morvane\\Config", "/v", "Tool", "/d", "bin"}, env).out,
            kDone);
  EXPECT_EQ(run({"query", "HKCU\\Software\\Morvane\\Config", "/v", "Tool"}).out,
            "HKEY_CURRENT_USER\\Software\\Morvane\\Config\n    Tool    REG_SZ    bin\n\n");
}

// What another account is told when a store cannot be written or made: the store, its folder
// and why, instead of a bare "Access is denied.".
TEST(VixregRefusal, DenialsNameTheStoreAndWhy) {
  // Skipped unless the test can switch accounts, since the denials depend on running vixreg as
  // another user.
  if (!vix::testing::canSwitchUsers()) GTEST_SKIP() << "needs root to run vixreg as another account";
  vix::testing::ScratchFolder scratch("vix-vixreg-refusal");
  // 0755 lets the other account enter the scratch folder and read inside it but not create files
  // there.
  ASSERT_EQ(::chmod(scratch.path().c_str(), 0755), 0);
  const std::string stores = scratch.at("stores");
  ASSERT_EQ(::mkdir(stores.c_str(), 0755), 0);  // root's: the other account may only read
  // setpriv sets the real and effective user and group IDs to kUserB and clears supplementary
  // groups before starting vixreg. ownEnvironmentOnly gives the child only the map passed in plus
  // PATH, so an empty map leaves it with no HOME or XDG_CONFIG_HOME.
  const auto asUserB = [&](std::map<std::string, std::string> pEnvironment, std::vector<std::string> pArgs) {
    ChildProcess::Options options;
    options.arguments = {"--reuid=" + std::to_string(kUserB), "--regid=" + std::to_string(kUserB),
                         "--clear-groups", vixregPath()};
    options.arguments.insert(options.arguments.end(), pArgs.begin(), pArgs.end());
    options.environment = std::move(pEnvironment);
    options.environment["PATH"] = "/usr/bin:/bin";
    options.ownEnvironmentOnly = true;
    options.input = ChildProcess::Stream::Null;
    options.output = ChildProcess::Stream::Pipe;
    options.errors = ChildProcess::Stream::Pipe;
    ChildProcess child("/usr/bin/setpriv", options);
    // Waits at most 60 s; a child still running by then fails the EXPECT.
    EXPECT_TRUE(child.collect(std::chrono::seconds(60)));
    return std::make_pair(child.exitCode(), child.errors());
  };
  const std::string denied = "ERROR: Access is denied. ";
  struct Case {
    const char* what;
    std::map<std::string, std::string> environment;
    std::vector<std::string> args;
    std::string err;
  };
  // In the case with no home folder the explanation is printed twice: once as a line of its own,
  // then again after the "Access is denied." prefix.
  const Case cases[] = {
      {"a user store that cannot be made",
       {{"VIX_REGISTRY_DIR", stores}},
       {"add", "HKCU\\Software\\X", "/v", "v", "/d", "1"},
       denied + "The store " + stores + "/user.db cannot be made: its folder " + stores +
           " may not be written by this user.\n"},
      {"root's machine store",
       {{"VIX_REGISTRY_DIR", stores}},
       {"add", "HKLM\\Software\\X", "/v", "v", "/d", "1"},
       denied + "The store " + stores + "/machine.db may not be written by this user.\n"},
      {"no home at all",
       {},
       {"add", "HKCU\\Software\\X", "/v", "v", "/d", "1"},
       "No folder for the user's registry store: neither XDG_CONFIG_HOME nor HOME is an absolute path, and "
       "the "
       "password database gives no home folder for uid 60402\n" +
           denied +
           "No folder for the user's registry store: neither XDG_CONFIG_HOME nor HOME is an absolute path, "
           "and "
           "the password database gives no home folder for uid 60402\n"},
  };
  {
    // root's machine store, readable by all
    TempStore seed;
    // As root, the machine store is created in the stores folder, while the user file goes to a
    // separate temporary store. createKey makes machine.db exist, so the second case tests writing
    // an existing store rather than making one.
    Registry reg(StoreOptions{.userFile = seed.path("user.db"), .machineFile = stores + "/machine.db"});
    HKEY key = 0;
    ASSERT_EQ(reg.createKey(kLocalMachine, u"Software", &key), kSuccess);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto [status, err] = asUserB(c.environment, c.args);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(err, c.err);
  }
  // None of the refused attempts left a user store behind.
  EXPECT_FALSE(std::filesystem::exists(stores + "/user.db"));
}

// A root write to the machine store cut off mid-commit leaves a hot journal. A reader that may
// not write the store cannot put it back: it is told which file holds the cut-off write and
// what finishes it, and changes nothing. The store's owner finishes it with any call, and the
// store then holds what it held before the write.
TEST_F(Vixreg, AWriteCutOffIsNamedToReadersThatCannotFinishItAndTheOwnerFinishesIt) {
  const std::string key = "HKLM\\Software\\Morvane\\Config";
  const std::string shown =
      "HKEY_LOCAL_MACHINE\\Software\\Morvane\\Config\n    BasePath    REG_SZ    Z:\\suite\\\n\n";
  const std::string file = store.path("machine.db");
  const std::string told =
      "ERROR: A write to the registry store " + file +
      " was cut off before it was complete, and this process may not finish it, so the "
      "store cannot be read until a program that may write it opens it again. To finish it "
      "now, run \"sudo vixreg query HKLM\".\n";
  // 0755 on the folder lets another account reach the store file and its journal for reading.
  ASSERT_EQ(::chmod(store.dir().c_str(), 0755), 0);
  // Two kinds of reader that may not write the store: one stopped by the file's mode bits, and one
  // running under another user ID.
  const struct {
    const char* name;
    bool needsRoot;
    std::function<ProcessResult()> read;
  } readers[] = {
      {"a reader the file's mode bits keep from writing", false,
       [&] {
         ::chmod(file.c_str(), 0444);
         // The mode is restored to 0644 before returning, so the owner's query that follows can
         // finish the journal.
         ProcessResult r = run({"query", key});
         ::chmod(file.c_str(), 0644);
         return r;
       }},
      {"another user", true,
       [&] {
         // Runs vixreg as user and group 65534, which does not own the store files.
         return runProcess("/usr/bin/setpriv",
                           {"--reuid=65534", "--regid=65534", "--clear-groups", vixregPath(), "query", key},
                           {{"VIX_REGISTRY_DIR", store.dir()}});
       }},
  };
  for (const auto& reader : readers) {
    SCOPED_TRACE(reader.name);
    // The second reader needs root to switch users; without root it is reported as skipped and the
    // first reader's round still runs.
    if (reader.needsRoot && ::geteuid() != 0) {
      std::cout << "[  SKIPPED ] " << reader.name << ": only root can read the store as another user\n";
      continue;
    }
    // Sets the value again with /f each round, so the store holds it before the write is cut off.
    ok({"add", key, "/v", "BasePath", "/d", "Z:\\suite\\", "/f"});
    std::string why;
    // cutOffWrite leaves machine.db with a hot journal; on failure why holds the reason.
    ASSERT_TRUE(cutOffWrite(file, &why)) << why;
    // A snapshot of the journal, to show that the refused reader did not touch it.
    const std::string journal = readFile("machine.db-journal");
    ProcessResult r = reader.read();
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, told);
    EXPECT_EQ(readFile("machine.db-journal"), journal) << "the reader changed the journal";

    // The owner's plain query finishes the journal and then reads the store as it was before the
    // cut-off write.
    r = run({"query", key});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, shown);
    EXPECT_FALSE(std::filesystem::exists(file + "-journal"));
    // Counts the rows of the vals table with the sqlite3 shell: the one row of BasePath, and
    // nothing left over from the cut-off write.
    const ProcessResult rows = runProcess("/usr/bin/sqlite3", {file, "SELECT count(*) FROM vals"}, {});
    EXPECT_EQ(rows.out, "1\n") << "rows of the cut-off write are left";
    // Once the owner has finished the journal, the same reader can read the store again.
    EXPECT_EQ(reader.read().out, shown);
  }
}

// The same for vixreg itself killed while it deletes a large tree in one transaction: the
// next reader that may not write is told, the next write finishes it, and the tree is whole.
TEST_F(Vixreg, AKilledDeleteOfALargeTreeIsFinishedByTheNextWriteAndLosesNothing) {
  const std::string file = store.path("machine.db");
  // Creates the key Big with one value, so the SQL below can find its id in the keys table.
  ok({"add", "HKLM\\Software\\Big", "/v", "first", "/d", "1"});
  // Filled by the shell: thousands of values in one commit instead of one commit each.
  const ProcessResult filled = runProcess(
      "/usr/bin/sqlite3",
      {file,
       "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40000) INSERT INTO "
       "vals(key, name, folded, type, data) SELECT (SELECT id FROM keys WHERE name = 'Big'), 'v' || i, "
       "randomblob(16), 1, zeroblob(200) FROM n; SELECT count(*) FROM vals;"},
      {});
  // 40000 inserted rows plus the value first give 40001.
  ASSERT_EQ(filled.out, "40001\n") << filled.err;
  // The bytes of the filled store, written back at the start of every attempt.
  const std::string full = readFile("machine.db");

  // The delete is killed once its journal is hot: its header is on the disk, which SQLite does
  // before the first changed page of the store goes there. A try whose delete ended before that
  // starts again from the full store.
  bool cut = false;
  // At most 10 attempts, each starting from the full store with no journal.
  for (int attempt = 0; attempt < 10 && !cut; ++attempt) {
    writeFile("machine.db", full);
    std::filesystem::remove(file + "-journal");
    ChildProcess::Options options;
    options.arguments = {"delete", "HKLM\\Software\\Big", "/f"};
    options.environment = {{"VIX_REGISTRY_DIR", store.dir()}};
    options.input = ChildProcess::Stream::Null;
    options.output = ChildProcess::Stream::Null;
    options.errors = ChildProcess::Stream::Null;
    // The delete runs with all of its standard streams closed, so only the store and journal files
    // show its progress.
    ChildProcess writer(vixregPath(), options);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    const std::string magic("\xd9\xd5\x05\xf9\x20\xa1\x63\xd7", 8);
    // Polls about every millisecond until the child ends or 30 s pass.
    while (!writer.ended() && std::chrono::steady_clock::now() < end) {
      std::ifstream journal(file + "-journal", std::ios::binary);
      std::string head(8, '\0');
      // The read fails while the journal is missing or shorter than 8 bytes; the child is killed
      // only once those bytes equal magic.
      if (journal.read(head.data(), 8) && head == magic) {
        writer.kill();
        cut = true;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // A delete that finished uncut is reaped before the next attempt overwrites the store.
    if (!cut) writer.reap(std::chrono::seconds(30));
  }
  ASSERT_TRUE(cut) << "every delete ended before its journal grew";

  // Read-only again: a reader that may not write is told about the cut-off write instead of
  // reading.
  ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
  ProcessResult r = run({"query", "HKLM\\Software\\Big", "/v", "first"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("was cut off before it was complete"), std::string::npos) << r.err;
  // Writable again, so the next vixreg call can finish the journal.
  ASSERT_EQ(::chmod(file.c_str(), 0644), 0);

  // A write to an unrelated key first finishes the killed delete's journal, then commits its own
  // value.
  ok({"add", "HKLM\\Software\\After", "/v", "x", "/d", "1"});
  EXPECT_FALSE(std::filesystem::exists(file + "-journal"));
  const ProcessResult rows = runProcess("/usr/bin/sqlite3", {file, "SELECT count(*) FROM vals"}, {});
  // The 40001 rows of Big are all back, plus the one value of After: 40002.
  EXPECT_EQ(rows.out, "40002\n");
  r = run({"query", "HKLM\\Software\\Big", "/v", "first"});
  EXPECT_EQ(r.out, "HKEY_LOCAL_MACHINE\\Software\\Big\n    first    REG_SZ    1\n\n");
}

// A write on a full disk says so, names the store and leaves it whole: once there is room
// again the store holds what it held and takes the write.
TEST_F(Vixreg, AFullDiskIsNamedAsSuchAndTheStoreStaysWhole) {
  // A folder in the store that SmallDisk uses as the small file system holding the user store.
  const std::string disk = store.path("disk");
  std::filesystem::create_directories(disk);
  const std::string key = "HKCU\\Software\\Morvane\\Config";
  std::string skip;
  // A 256 KiB file system, which the filler and a 20000-byte value can overflow.
  const SmallDisk small(disk, "size=256k");
  // The lambda's return value comes back as rc; 2 means the first add failed. skip is filled when
  // no small disk can be set up.
  const int rc = small.run(
      [&] {
        const std::map<std::string, std::string> env{{"VIX_REGISTRY_DIR", disk}};
        if (runProcess(vixregPath(), {"add", key, "/v", "Before", "/d", "1"}, env).status != 0) return 2;
        // Fills the remaining space and returns the filler file's path, so the next write cannot
        // fit.
        const std::string filler = small.fill();
        const ProcessResult full =
            runProcess(vixregPath(), {"add", key, "/v", "After", "/d", std::string(20000, 'x')}, env);
        ::unlink(filler.c_str());
        const ProcessResult after = runProcess(vixregPath(), {"query", key}, env);
        const ProcessResult again = runProcess(vixregPath(), {"add", key, "/v", "After", "/d", "2"}, env);
        // The results are saved in the fixture's folder, outside the small disk, and the
        // assertions read them after run returns.
        std::ofstream(store.path("full.txt")) << full.status << "\n" << full.err;
        std::ofstream(store.path("after.txt")) << after.out << again.out;
        return 0;
      },
      &skip);
  // A skip is decided only after run has returned.
  if (!skip.empty()) GTEST_SKIP() << skip;
  ASSERT_EQ(rc, 0);
  // The failed add exits 1 and names the disk, the store file and SQLite's message.
  EXPECT_EQ(readFile("full.txt"), "1\nERROR: There is not enough space on the disk for the registry store " +
                                      disk + "/user.db: database or disk is full.\n");
  // The query shows only Before, so the failed add left nothing; the repeated add then succeeds
  // and prints kDone.
  EXPECT_EQ(
      readFile("after.txt"),
      "HKEY_CURRENT_USER\\Software\\Morvane\\Config\n    Before    REG_SZ    1\n\n" + std::string(kDone));
}
