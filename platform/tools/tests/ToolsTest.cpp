// The stand-ins for regedit, regsvr32 and msiexec run as real processes on a registry store in
// a temporary folder: their command-line forms, exit codes, messages and what they leave in the
// store; and the install rule that puts them into a system folder.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>

#include "platform/registry/Registry.h"
#include "platform/runtime/Text.h"
#include "platform/winpath/WinPath.h"
#include "testing/RunProcess.h"
#include "testing/TempStore.h"

using namespace vix;
using namespace vix::registry;
using namespace vix::testing;

namespace {

std::string tool(const std::string& pName) {
  return std::string(VIX_BIN_DIR) + "/" + pName + ".exe";
}

std::string utf16(const std::string& pUtf8) {
  std::string bytes = "\xFF\xFE";
  for (char16_t c : fromUtf8(pUtf8)) {
    bytes.push_back(static_cast<char>(c & 0xFF));
    bytes.push_back(static_cast<char>(c >> 8));
  }
  return bytes;
}

class Tools : public ::testing::Test {
 protected:
  ProcessResult run(const std::string& pTool, const std::vector<std::string>& pArgs) {
    return runProcess(tool(pTool), pArgs, {{"VIX_REGISTRY_DIR", store_.dir()}});
  }
  // The exit status of the tool run in pFolder (for relative paths), output discarded.
  int runIn(const std::string& pTool, const std::vector<std::string>& pArgs, const std::string& pFolder) {
    ChildProcess::Options options;
    options.arguments = pArgs;
    options.environment = {{"VIX_REGISTRY_DIR", store_.dir()}};
    options.ownEnvironmentOnly = true;
    options.folder = pFolder;
    options.output = ChildProcess::Stream::Null;
    options.errors = ChildProcess::Stream::Null;
    try {
      ChildProcess child(tool(pTool), options);
      return child.collect(std::chrono::seconds(60)) && !child.signalled() ? child.exitCode() : -1;
    } catch (const std::runtime_error&) {
      return -1;
    }
  }
  std::string write(const std::string& pName, const std::string& pBytes) {
    const std::string path = store_.path(pName);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << pBytes;
    return path;
  }
  // A text value of the store, "-" when the key or the value is missing.
  std::string value(HKEY pHive, const std::string& pKey, const std::string& pName) {
    const auto registry = store_.open();
    HKEY key = 0;
    if (registry->openKey(pHive, fromUtf8(pKey), &key) != kSuccess) return "-";
    uint32_t type = 0;
    std::string data;
    const int32_t rc = registry->queryValue(key, fromUtf8(pName), &type, &data);
    registry->closeKey(key);
    return rc == kSuccess ? toUtf8(dataText(data)) : "-";
  }
  std::vector<ValueEntry> registered() {
    const auto registry = store_.open();
    std::vector<ValueEntry> values;
    HKEY key = 0;
    if (registry->openKey(kLocalMachine, u"Software\\Vix\\Registered", &key) == kSuccess) {
      registry->listValues(key, &values);
      registry->closeKey(key);
    }
    return values;
  }

  TempStore store_;
};

TEST_F(Tools, RegeditImportsBothFormatsInEveryEncoding) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  const std::string v5 =
      "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Morvane\\Test]\r\n"
      "\"Ort\"=\"Köln\"\r\n";
  const std::string v4 =
      "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Morvane\\Test]\r\n\"Ort\"=\"K\xF6ln\"\r\n";
  const Case cases[] = {
      {"v5-utf16.reg", utf16(v5)},
      {"v5-utf8.vbl", "\xEF\xBB\xBF" + v5},
      {"v5-plain-utf8.reg", v5},
      {"v4-ansi.vbl", v4},
      {"v4-utf16.VBL", utf16(std::string(toUtf8(fromAnsi(v4))))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = write(c.name, c.bytes);
    const ProcessResult r = run("regedit", {"/s", file});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(value(kCurrentUser, "Software\\Morvane\\Test", "Ort"), "Köln");
    ASSERT_EQ(
        run("regedit", {"/s", write("clear.reg", "REGEDIT4\r\n[-HKEY_CURRENT_USER\\Software\\Morvane]\r\n")})
            .status,
        0);
    EXPECT_EQ(value(kCurrentUser, "Software\\Morvane\\Test", "Ort"), "-");
  }
}

TEST_F(Tools, RegeditTakesTheOptionAndTheFileInEveryForm) {
  const std::string file =
      write("Libs/Comp/bin/Setup.vbl", "REGEDIT4\r\n[HKEY_LOCAL_MACHINE\\Software\\X]\r\n\"a\"=\"1\"\r\n");
  const std::string windows = toUtf8(winpath::toWindows(file));
  struct Case {
    std::vector<std::string> args;
    const char* out;
  };
  const Case cases[] = {
      {{"/s", windows}, ""},
      {{"-S", file}, ""},
      {{"/S", "Z:" + file}, ""},                       // forward slashes in Windows text
      {{"/s", toUtf8(upper(fromUtf8(windows)))}, ""},  // names found without regard to case
      {{windows}, nullptr},                            // without /s the success is reported
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    const ProcessResult r = run("regedit", c.args);
    EXPECT_EQ(r.status, 0) << r.err;
    if (c.out)
      EXPECT_EQ(r.out, c.out);
    else
      EXPECT_EQ(r.out, "The keys and values contained in " + windows +
                           " have been successfully added to the registry.\n");
    EXPECT_EQ(value(kLocalMachine, "Software\\X", "a"), "1");
    ASSERT_EQ(run("regedit", {"/s", write("clear.reg", "REGEDIT4\r\n[-HKEY_LOCAL_MACHINE\\Software\\X]\r\n")})
                  .status,
              0);
  }
  // A path relative to the current folder, as the installation check passes it.
  EXPECT_EQ(runIn("regedit", {"/s", "Libs\\comp\\BIN\\setup.vbl"}, store_.dir()), 0);
  EXPECT_EQ(value(kLocalMachine, "Software\\X", "a"), "1");
}

// As regedit /s on Windows: a malformed line costs only itself, the rest is imported and the
// exit code stays 0; we name each skipped line and its reason on standard error.
TEST_F(Tools, RegeditSkipsMalformedLinesAndNamesThem) {
  const std::string bad = write("bad.reg",
                                "REGEDIT4\r\n[HKEY_CURRENT_USER\\Software\\A]\r\n\"a\"=\"1\"\r\nkaputt\r\n"
                                "\"b\"=\"2\"\r\n[ HKEY_CURRENT_USER\\Software\\B]\r\n\"c\"=\"3\"\r\n");
  for (const bool silent : {true, false}) {
    ProcessResult r =
        run("regedit", silent ? std::vector<std::string>{"/s", bad} : std::vector<std::string>{bad});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "regedit: " + bad +
                         ", line 4 skipped: The line is neither a key nor a value.\n"
                         "regedit: " +
                         bad +
                         ", line 6 skipped: The key name begins with a blank.\n"
                         "regedit: " +
                         bad +
                         ", line 7 skipped: The value belongs to the key on line 6, which was not opened.\n");
    EXPECT_EQ(r.out, silent ? ""
                            : "The keys and values contained in " + bad +
                                  " have been successfully added to the registry.\n");
    EXPECT_EQ(value(kCurrentUser, "Software\\A", "a"), "1");
    EXPECT_EQ(value(kCurrentUser, "Software\\A", "b"), "2");
    EXPECT_EQ(value(kCurrentUser, "Software\\B", "c"), "-");
  }
  // A change the store refuses is a failure: exit code 1, and the rest is still imported.
  ASSERT_EQ(run("regedit", {"/s", write("m.reg", "REGEDIT4\n[HKEY_LOCAL_MACHINE\\Software\\M]\n")}).status,
            0);
  ASSERT_EQ(::chmod(store_.path("machine.db").c_str(), 0444), 0);
  const std::string denied = write("denied.reg",
                                   "REGEDIT4\n[HKEY_LOCAL_MACHINE\\Software\\M]\n\"m\"=\"1\"\n"
                                   "[HKEY_CURRENT_USER\\Software\\U]\n\"u\"=\"1\"\n");
  ProcessResult r = run("regedit", {"/s", denied});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "regedit: " + denied + ", line 3: The value cannot be written: Access is denied.\n");
  EXPECT_EQ(value(kLocalMachine, "Software\\M", "m"), "-");
  EXPECT_EQ(value(kCurrentUser, "Software\\U", "u"), "1");

  struct Case {
    std::vector<std::string> args;
    const char* errorStart;
  };
  const std::string text = write("text.reg", "Hallo\r\n");
  const Case cases[] = {
      {{"/s", store_.path("missing.reg")}, "regedit: "},
      {{"/s", text}, "regedit: "},
      {{"/s", store_.dir()}, "regedit: "},
      {{"/s"}, "regedit: one registry file expected\n"},
      {{"/s", text, text}, "regedit: one registry file expected\n"},
      {{"/e", text}, "regedit: unknown option /e\n"},
      {{"/s", "Q:\\x.reg"}, "regedit: Q:\\x.reg: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    r = run("regedit", c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind(c.errorStart, 0), 0u) << r.err;
    EXPECT_EQ(r.out, "");
  }
  EXPECT_NE(run("regedit", {"/s", text}).err.find(", line 1: The file is not a registry file."),
            std::string::npos);
  // So is a blank line before the header; another version in it imports nothing, without failing.
  EXPECT_EQ(run("regedit", {"/s", write("blank.reg", "\r\nREGEDIT4\r\n")}).status, 1);
  const ProcessResult other =
      run("regedit", {"/s", write("five.reg", "REGEDIT5\r\n[HKEY_CURRENT_USER\\Software\\Five]\r\n")});
  EXPECT_EQ(other.status, 0);
  EXPECT_NE(other.err.find(", line 1 skipped: "), std::string::npos);
  EXPECT_EQ(value(kCurrentUser, "Software\\Five", ""), "-");
}

TEST_F(Tools, Regsvr32RecordsAndRemovesTheRegistration) {
  const std::string file = write("System32/Comp.dll", "x");
  const std::string windows = toUtf8(winpath::toWindows(file));
  ProcessResult r = run("regsvr32", {"/s", toUtf8(lower(fromUtf8(windows)))});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out + r.err, "");
  std::vector<ValueEntry> values = registered();
  ASSERT_EQ(values.size(), 1u);
  // The file's own name, whatever case the command line gave.
  EXPECT_EQ(toUtf8(values[0].name), windows);
  EXPECT_EQ(values[0].type, kRegSz);
  EXPECT_TRUE(std::regex_match(toUtf8(dataText(values[0].data)),
                               std::regex("[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}")));

  // Again, as the native path and without /s: still one record, the success on standard output.
  r = run("regsvr32", {file});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "DllRegisterServer in " + file + " succeeded.\n");
  EXPECT_EQ(registered().size(), 1u);

  EXPECT_EQ(run("regsvr32", {"-U", "/S", windows}).status, 0);
  EXPECT_TRUE(registered().empty());
  // Removing what is not recorded is no failure.
  r = run("regsvr32", {"/u", file});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "DllUnregisterServer in " + file + " succeeded.\n");
  // Relative to the current folder, as Windows path text.
  EXPECT_EQ(runIn("regsvr32", {"/s", "System32\\COMP.DLL"}, store_.dir()), 0);
  EXPECT_EQ(registered().size(), 1u);
}

TEST_F(Tools, Regsvr32ExitCodes) {
  const std::string file = write("Comp.ocx", "x");
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* errorStart;
  };
  const Case cases[] = {
      // A file it cannot load: 3, as Windows' regsvr32 answers a failed load.
      {{"/s", store_.path("missing.dll")}, 3, "regsvr32: the module \""},
      {{"/s", "/u", store_.path("missing.dll")}, 3, "regsvr32: the module \""},
      {{"/s", store_.dir()}, 3, "regsvr32: the module \""},
      {{"/s", "Q:\\x.dll"}, 3, "regsvr32: the module \"Q:\\x.dll\" failed to load: "},
      // A command line it cannot read: 1.
      {{"/s"}, 1, "regsvr32: one file expected\n"},
      {{"/s", "/i", file}, 1, "regsvr32: unknown option /i\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    const ProcessResult r = run("regsvr32", c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err.rfind(c.errorStart, 0), 0u) << r.err;
    EXPECT_EQ(r.out, "");
  }
  EXPECT_TRUE(registered().empty());

  // A machine hive that cannot be written: the registration fails with 5.
  ASSERT_EQ(run("regsvr32", {"/s", file}).status, 0);
  ::chmod(store_.path("machine.db").c_str(), 0444);
  for (const char* option : {"/s", "/u"}) {
    SCOPED_TRACE(option);
    const std::string other = write(std::string("Other") + option[1] + ".dll", "x");
    const ProcessResult r = run("regsvr32", {"/s", option, option[1] == 'u' ? file : other});
    EXPECT_EQ(r.status, 5) << r.err;
    EXPECT_NE(r.err.find("failed: "), std::string::npos) << r.err;
  }
  EXPECT_EQ(registered().size(), 1u);
}

TEST_F(Tools, MsiexecNamesThePackageAndInstallsNothing) {
  const std::string package = write("Libs/Core/bin/vix_core.msi", "msi");
  const std::string windows = toUtf8(winpath::toWindows(package));
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string error;
  };
  const std::string nothing =
      "msiexec: Windows Installer packages have nothing to install on Linux; the package \"";
  const Case cases[] = {
      {{"/passive", "/promptrestart", "/i", windows}, 0, nothing + windows + "\" was not installed.\n"},
      {{"-QN", "/package", package}, 0, nothing + package + "\" was not installed.\n"},
      {{"/I", toUtf8(upper(fromUtf8(windows)))},
       0,
       nothing + toUtf8(upper(fromUtf8(windows))) + "\" was not installed.\n"},
      // Failures end with 1 and name Windows' code: 1619 a package that cannot be opened, 1639
      // a command line that cannot be read.
      {{"/i", store_.path("missing.msi")},
       1,
       "msiexec: the package \"" + store_.path("missing.msi") +
           "\" cannot be opened: there is no such file (1619)\n"},
      {{"/i", store_.dir()}, 1, "msiexec: the package \"" + store_.dir() + "\" cannot be opened: "},
      {{"/passive", windows}, 1, "msiexec: one package to install expected (1639)\nusage: msiexec.exe "},
      {{"/i"}, 1, "msiexec: one package to install expected (1639)\n"},
      {{"/x", windows}, 1, "msiexec: unknown option /x (1639)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    const ProcessResult r = run("msiexec", c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err.substr(0, c.error.size()), c.error);
    EXPECT_EQ(r.out, "");
  }
  EXPECT_EQ(
      runIn("msiexec", {"/passive", "/promptrestart", "/i", "Libs\\Core\\bin\\vix_core.msi"}, store_.dir()),
      0);
}

// The system folder follows the install prefix, decided when installing: the packages' /usr
// puts it into /var, any other prefix keeps it below itself, so an install into a folder of
// the user's own needs no other right.
TEST_F(Tools, InstallRulePutsTheToolsAndLibrariesIntoTheSystemFolderOfThePrefix) {
  struct Case {
    std::string prefix;
    bool destdir;
    std::string folder;  // below DESTDIR where one is used
  };
  const std::string own = store_.path("own prefix-1");
  const std::vector<Case> cases = {
      {"/usr", true, "/var/lib/vix/windows/System32"},
      {"/usr/", true, "/var/lib/vix/windows/System32"},
      {"/usr/local", true, "/usr/local/var/lib/vix/windows/System32"},
      {"/opt/vix", true, "/var/opt/vix/lib/vix/windows/System32"},
      {own, false, own + "/var/lib/vix/windows/System32"},
  };
  for (size_t at = 0; at < cases.size(); ++at) {
    const Case& c = cases[at];
    SCOPED_TRACE(c.prefix);
    const std::string destination = c.destdir ? store_.path("dest-" + std::to_string(at)) : "";
    std::map<std::string, std::string> environment;
    if (c.destdir) environment["DESTDIR"] = destination;
    const ProcessResult r = runProcess(
        VIX_CMAKE_COMMAND, {"--install", VIX_BUILD_DIR, "--component", "windows-tools", "--prefix", c.prefix},
        environment);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::string folder = destination + c.folder;
    for (const char* name : {"regedit.exe", "regsvr32.exe", "msiexec.exe"}) {
      SCOPED_TRACE(name);
      const std::string path = folder + "/" + name;
      EXPECT_EQ(::access(path.c_str(), X_OK), 0);
    }
    // With them the support libraries, which programs run from their cache copies look for there.
    for (const char* name : {"libprut1.so", "libprutime.so", "libprufile.so", "libvixombr.so"}) {
      SCOPED_TRACE(name);
      const std::string path = folder + "/" + name;
      EXPECT_EQ(::access(path.c_str(), R_OK), 0);
    }
  }
  // Nothing lands outside the prefix when no DESTDIR is used.
  size_t outside = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(own)) {
    if (entry.is_regular_file() &&
        entry.path().string().rfind(own + "/var/lib/vix/windows/System32/", 0) != 0) {
      ++outside;
    }
  }
  EXPECT_EQ(outside, 0u);

  // The installed copy works on its own.
  const std::string folder = store_.path("dest-0") + "/var/lib/vix/windows/System32";
  const std::string file = write("x.dll", "x");
  EXPECT_EQ(runProcess(folder + "/regsvr32.exe", {"/s", file}, {{"VIX_REGISTRY_DIR", store_.dir()}}).status,
            0);
  EXPECT_EQ(registered().size(), 1u);
}

}  // namespace
