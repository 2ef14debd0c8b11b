// The installation check over a component tree in a sandbox suite, with the real stand-ins for
// the Windows tools in a sandbox system folder: what the check pass lists, the rights probe
// (through a seam and as a user without rights), targets in use, the windows' choices, the
// execution pass and the quit request.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sqlite3.h>

#include <algorithm>
#include <climits>

#include "corelib/cls_Registry.h"
#include "platform/os/ProgramPath.h"
#include "platform/os/TemporaryBeside.h"
#include "platform/runtime/Pump.h"
#include "platform/winpath/ProcessStart.h"
#include "starter/check/Elevation.h"
#include "starter/check/InstallationCheck.h"
#include "starter/tests/MainFlowFixture.h"
#include "testing/MidFileKill.h"
#include "winui/services/cls_API.h"
#include "winui/services/cls_APIFile.h"

using namespace vix;

using namespace vix::starter;
using vix::testing::MainFlowSandbox;
using vix::testing::ProcessEnded;
using vix::testing::readFile;
using namespace std::chrono_literals;

namespace {

constexpr const char16_t* kQuitNow = u"Software\\Morvane\\Config\\QuitNow";
constexpr const char* kRightsWarning =
    "Ihnen fehlen die erforderlichen Berechtigungen - Fragen Sie Ihren Administrator!";

// Names the sandbox that the run as a user without rights checks (set only for that run).
constexpr const char* kWithoutRightsVariable = "VIX_STARTER_WITHOUT_RIGHTS";
// The owner of that sandbox's Windows folder: an account of the system, not the user's.
constexpr uid_t kSystemAccount = 1;

// The child's exit code; one still running after the bound is killed (128 + 9 then).
int exitWithin(pid_t pChild, std::chrono::milliseconds pBound) {
  const bool ended = waitFor(pBound, [&] {
    siginfo_t info{};
    return ::waitid(P_PID, static_cast<id_t>(pChild), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == pChild;
  });
  if (!ended) ::kill(pChild, SIGKILL);
  return waitForExit(pChild);
}

class InstallCheck : public MainFlowSandbox {
 protected:
  void SetUp() override {
    MainFlowSandbox::SetUp();
    ::setenv("VIX_DEV_USER", "NIEMAND", 1);
    ::unsetenv("VIX_DEV_MARKER");
    for (const char* tool : {VIX_TOOL_REGEDIT, VIX_TOOL_REGSVR32, VIX_TOOL_MSIEXEC}) {
      const std::filesystem::path from(tool);
      std::filesystem::copy_file(from, folder_.at("windows/System32/" + from.filename().string()));
    }
    hooks_ = setElevationHooks({[this] { return admin_; }, {}});
    starter_ = std::make_unique<cls_Starter>(traits_, windows_, &splash_);
    starter_->TOOLS().executeWait = [this](const Text& pCommand, int32_t pStyle) {
      tools_.push_back(shortened({pCommand})[0]);
      return API().FILE().EXECUTEWAIT(pCommand, pStyle);
    };
    enter("suite");
  }
  void TearDown() override {
    setElevationHooks(hooks_);
    ::unsetenv("VIX_DEV_USER");
    MainFlowSandbox::TearDown();
  }

  // A component file below "Libs\" with its time pSeconds after a fixed moment.
  void component(const std::string& pRelative, int pSeconds = 0, const std::string& pText = "x") {
    program("Libs/" + pRelative, pSeconds, pText);
  }
  void systemFile(const std::string& pName, int pSeconds) {
    touch("windows/System32/" + pName, "alt");
    setTime(folder_.at("windows/System32/" + pName), pSeconds);
  }
  // The entry with the sandbox's Windows paths shortened to "SYS\".
  std::vector<std::string> shortened(const std::vector<Text>& pEntries) {
    std::vector<std::string> result;
    const std::string system = toUtf8(win("windows/System32")) + "\\";
    for (const Text& entry : pEntries) {
      std::string e = toUtf8(entry);
      for (size_t at; (at = e.find(system)) != std::string::npos;) e.replace(at, system.size(), "SYS\\");
      result.push_back(e);
    }
    return result;
  }
  std::vector<std::string> check() {
    std::vector<Text> entries = InstallationCheck(*starter_, windows_).check();
    return shortened(entries);
  }

  StarterTraits traits_;
  bool admin_ = true;
  ElevationHooks hooks_;
  std::vector<std::string> tools_;
};

TEST_F(InstallCheck, ListsWhatIsPendingByFolderModeAndExtension) {
  component("Comp/bin/neu.dll", 10);
  systemFile("neu.dll", 0);  // older: replaced
  component("Comp/bin/gleich.dll", 10);
  systemFile("gleich.dll", 10);  // equal times are current
  component("Comp/bin/Fehlt.OCX");
  component("Comp/bin/sub/tief.dll");
  component("Comp/bin/werte.vbl");
  component("Comp/bin/paket.msi");
  component("Comp/bin/liesmich.txt");
  component("Comp/bin/weg.lib");
  component("Comp/bin/weg.EXP");
  component("Comp/bin/weg.Oca");
  component("static/bin/kopie.dll", 10);
  systemFile("kopie.dll", 0);
  // Support libraries of this platform count as DLLs.
  component("static/bin/libneu.so", 10);
  systemFile("libneu.so", 0);
  component("static/bin/libgleich.so", 10);
  systemFile("libgleich.so", 10);
  component("Comp/bin/libdienst.SO");
  component("registerne/bin/libeinmal.so", 10);
  systemFile("libeinmal.so", 0);
  component("static/bin/libprut1.so.2");  // a versioned name is no library the programs load
  component("RegisterNE/bin/einmal.dll", 10);
  systemFile("einmal.dll", 0);  // exists, however old: nothing
  component("registerne/bin/neu2.dll");
  make("suite/Libs/OhneBin");
  make("suite/arc");
  REGISTRY().STORE().STRINGVAL(HKEY_LOCAL_MACHINE, u"Software\\Morvane\\Core\\Path",
                               win("suite/arc") + u"\\");
  component("Comp/bin/daten.kel-arc");

  std::vector<std::string> entries = check();
  std::sort(entries.begin(), entries.end());
  const std::string arc = toUtf8(win("suite/arc")) + "\\";
  EXPECT_EQ(entries, (std::vector<std::string>{
                         "COPY/Libs\\Comp\\bin\\daten.kel-arc/" + arc + "daten.kel-arc",
                         "COPY/Libs\\static\\bin\\kopie.dll/SYS\\kopie.dll",
                         "COPY/Libs\\static\\bin\\libneu.so/SYS\\libneu.so",
                         "INSTALL/Libs\\Comp\\bin\\paket.msi",
                         "REGISTER/Libs\\Comp\\bin\\Fehlt.OCX/SYS\\Fehlt.OCX",
                         "REGISTER/Libs\\Comp\\bin\\libdienst.SO/SYS\\libdienst.SO",
                         "REGISTER/Libs\\Comp\\bin\\neu.dll/SYS\\neu.dll",
                         "REGISTER/Libs\\Comp\\bin\\sub\\tief.dll/SYS\\tief.dll",
                         "REGISTER/Libs\\registerne\\bin\\neu2.dll/SYS\\neu2.dll",
                         "REGISTRY/Libs\\Comp\\bin\\werte.vbl",
                     }));
  for (const char* gone : {"weg.lib", "weg.EXP", "weg.Oca"}) {
    EXPECT_FALSE(std::filesystem::exists(folder_.at(std::string("suite/Libs/Comp/bin/") + gone))) << gone;
  }
  // The first change found asks the background services to quit, once.
  EXPECT_EQ(toUtf8(REGISTRY().READ().STRINGVAL(HKEY_CURRENT_USER, kQuitNow)), "2026-12-15 12:00:00");
  EXPECT_DOUBLE_EQ(windows_.waited, 8);
  check();
  EXPECT_DOUBLE_EQ(windows_.waited, 8);
}

TEST_F(InstallCheck, PackageStampsAreComparedAsText) {
  component("Comp/bin/paket.msi", 0);
  const Text stamp = u"Software\\Morvane\\Update\\paket.msi";
  // The file's own stamp, read back from a first run that stores it.
  std::vector<Text> actions = InstallationCheck(*starter_, windows_).check();
  ASSERT_EQ(actions.size(), 1u);
  InstallationCheck(*starter_, windows_).execute(actions);
  const std::string installed = toUtf8(REGISTRY().READ().STRINGVAL(HKEY_LOCAL_MACHINE, stamp));
  ASSERT_EQ(installed.size(), 19u);
  EXPECT_TRUE(check().empty());  // equal stamps

  // One second later than the stored stamp: pending again.
  setTime(folder_.at("suite/Libs/Comp/bin/paket.msi"), 1);
  EXPECT_EQ(check(), std::vector<std::string>{"INSTALL/Libs\\Comp\\bin\\paket.msi"});
  REGISTRY().STORE().STRINGVAL(HKEY_LOCAL_MACHINE, stamp, u"2999-01-01 00:00:00");
  EXPECT_TRUE(check().empty());
  REGISTRY().STORE().STRINGVAL(HKEY_LOCAL_MACHINE, stamp, u"1999-01-01 00:00:00");
  EXPECT_EQ(check().size(), 1u);
}

TEST_F(InstallCheck, WithoutRightsEveryActionBecomesAWarning) {
  make("windows/admin-check.dat");  // the probe cannot be written
  component("Comp/bin/neu.dll");
  component("Comp/bin/paket.msi");
  EXPECT_EQ(check(),
            (std::vector<std::string>{
                "ERROR/Libs\\Comp\\bin\\neu.dll/Ihnen fehlen die erforderlichen Berechtigungen - Fragen Sie "
                "Ihren Administrator!",
                "ERROR/Libs\\Comp\\bin\\paket.msi/Ihnen fehlen die erforderlichen Berechtigungen - Fragen "
                "Sie Ihren Administrator!",
            }));
}

// The same probe without a seam: a process without capabilities, as an ordinary user is,
// checks a suite whose Windows folder only the system's account and administrators may write.
// `unshare --user` without a mapping takes every capability away; the kernel's user id stays
// root's, so the sandbox and the registry store (which the check writes) remain the child's own,
// and only the Windows folder, handed to another account (for an ordinary user: without its write
// bit), is closed to it.
TEST_F(InstallCheck, WithoutRightsAsAUserEveryActionBecomesAWarning) {
  const std::string unshare = findOnSearchPath("unshare");
  ASSERT_FALSE(unshare.empty()) << "unshare (util-linux) is not installed";
  ASSERT_EQ(exitWithin(startProgram(unshare, {u"--user", u"true"}), 10s), 0)
      << "unshare --user is not permitted on this machine (user namespaces switched off?); this "
         "test needs it to run the check without capabilities";

  component("Comp/bin/neu.dll");
  component("Comp/bin/paket.msi");
  component("Comp/bin/werte.vbl");
  component("registerne/bin/einmal.dll");
  component("static/bin/kopie.dll");
  const std::string windows = folder_.at("windows");
  const bool administrator = ::geteuid() == 0;
  if (administrator) {
    ASSERT_EQ(::chown(windows.c_str(), kSystemAccount, kSystemAccount), 0);
    ASSERT_EQ(::chmod(windows.c_str(), 0755), 0);
    ASSERT_EQ(::access(windows.c_str(), W_OK), 0) << "an administrator may still write there";
  } else {
    // An ordinary user cannot give the folder away; without its write bit it is closed to
    // that user all the same (and opened again for the sandbox's removal).
    ASSERT_EQ(::chmod(windows.c_str(), 0555), 0);
  }

  const std::string self = os::programPath();
  ASSERT_FALSE(self.empty());
  ::setenv(kWithoutRightsVariable, folder_.path().c_str(), 1);
  const pid_t child =
      startProgram(unshare, {u"--user", fromUtf8(self), u"--gtest_filter=InstallCheck.WithoutRightsInside"});
  ::unsetenv(kWithoutRightsVariable);
  EXPECT_EQ(exitWithin(child, 60s), 0);
  if (!administrator) ::chmod(windows.c_str(), 0755);

  // A filter or sharding that selects nothing also ends with 0: the quit request that the
  // first pending action makes shows that the check really ran over this sandbox.
  registry::Registry::resetInstance();
  EXPECT_EQ(toUtf8(REGISTRY().READ().STRINGVAL(HKEY_CURRENT_USER, kQuitNow)), "2026-12-15 12:00:00");
  EXPECT_FALSE(std::filesystem::exists(folder_.at("windows/admin-check.dat")));
}

// Runs only without capabilities, started by the test above over its sandbox.
TEST_F(InstallCheck, WithoutRightsInside) {
  const char* sandbox = std::getenv(kWithoutRightsVariable);
  if (!sandbox) GTEST_SKIP() << "part of WithoutRightsAsAUserEveryActionBecomesAWarning";
  const std::string root(sandbox);
  ::setenv("MORVANE", (root + "/suite").c_str(), 1);
  ::setenv("VIX_WINROOT", (root + "/windows").c_str(), 1);
  ::setenv("VIX_REGISTRY_DIR", (root + "/registry").c_str(), 1);
  registry::Registry::resetInstance();
  std::filesystem::current_path(root + "/suite");
  ASSERT_NE(::access((root + "/windows").c_str(), W_OK), 0) << "the Windows folder is writable here";

  std::vector<std::string> entries = check();
  std::sort(entries.begin(), entries.end());
  std::vector<std::string> expected;
  for (const char* source : {"Comp\\bin\\neu.dll", "Comp\\bin\\paket.msi", "Comp\\bin\\werte.vbl",
                             "registerne\\bin\\einmal.dll", "static\\bin\\kopie.dll"}) {
    expected.push_back("ERROR/Libs\\" + std::string(source) + "/" + kRightsWarning);
  }
  EXPECT_EQ(entries, expected);
}

TEST_F(InstallCheck, ATargetInUseIsAWarningNamingTheTarget) {
  component("Comp/bin/busy.dll", 10);
  const std::string busy = folder_.at("windows/System32/busy.dll");
  std::filesystem::copy_file(findOnSearchPath("sleep"), busy);
  setTime(busy, 0);
  // A running program: its file cannot be opened for writing.
  const pid_t running = startProgram(busy, {u"30"}, "");
  for (int i = 0;
       i < 500 && std::filesystem::read_symlink("/proc/" + std::to_string(running) + "/exe") != busy; ++i) {
    ::usleep(10000);
  }
  const std::vector<std::string> entries = check();
  ::kill(running, SIGKILL);
  waitForExit(running);
  EXPECT_EQ(entries, std::vector<std::string>{"ERROR/SYS\\busy.dll/Die Datei ist derzeit in Verwendung oder "
                                              "schreibgeschützt und kann nicht aktualisiert werden!"});
  EXPECT_EQ(check(), std::vector<std::string>{"REGISTER/Libs\\Comp\\bin\\busy.dll/SYS\\busy.dll"});
}

TEST_F(InstallCheck, TheWindowsDecideAndTheExecutionPassCarriesOut) {
  component("Comp/bin/neu.dll", 10, "neu");
  systemFile("neu.dll", 0);
  component("static/bin/kopie.dll", 10, "kopie");
  component("static/bin/libhilfe.so", 10, "hilfe");
  systemFile("libhilfe.so", 0);
  component("Comp/bin/paket.msi");
  touch("suite/Libs/Comp/bin/werte.vbl",
        "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Test]\n\"Wert\"=\"eins\"\n");
  admin_ = false;
  windows_.updateChoices = {{true, false}, {false, true}};  // check again, then install
  starter_->SYSTEMUPDATE();

  ASSERT_EQ(windows_.updateLists.size(), 2u);
  EXPECT_EQ(windows_.admins, 2);  // before each pending-actions window
  EXPECT_DOUBLE_EQ(windows_.waited, 8 + 0.5);
  EXPECT_EQ(readFile(folder_.at("windows/System32/neu.dll")), "neu");
  EXPECT_EQ(std::filesystem::last_write_time(folder_.at("windows/System32/neu.dll")),
            std::filesystem::last_write_time(folder_.at("suite/Libs/Comp/bin/neu.dll")));
  EXPECT_EQ(readFile(folder_.at("windows/System32/kopie.dll")), "kopie");
  // A support library is copied with its time stamp, so the next check finds it current.
  EXPECT_EQ(readFile(folder_.at("windows/System32/libhilfe.so")), "hilfe");
  EXPECT_EQ(std::filesystem::last_write_time(folder_.at("windows/System32/libhilfe.so")),
            std::filesystem::last_write_time(folder_.at("suite/Libs/static/bin/libhilfe.so")));
  EXPECT_EQ(tools_, (std::vector<std::string>{
                        "\"SYS\\regsvr32.exe\" /s /u \"SYS\\neu.dll\"",
                        "\"SYS\\regsvr32.exe\" /s \"SYS\\neu.dll\"",
                        "\"SYS\\msiexec.exe\" /passive /promptrestart /i \"Libs\\Comp\\bin\\paket.msi\"",
                        "\"SYS\\regedit.exe\" /s \"Libs\\Comp\\bin\\werte.vbl\"",
                    }));
  EXPECT_EQ(toUtf8(REGISTRY().READ().STRINGVAL(HKEY_CURRENT_USER, u"Software\\Test\\Wert")), "eins");
  EXPECT_EQ(REGISTRY().READ().STRINGVAL(HKEY_LOCAL_MACHINE, u"Software\\Morvane\\Update\\paket.msi").size(),
            19u);
  EXPECT_EQ(REGISTRY().READ().STRINGVAL(HKEY_LOCAL_MACHINE, u"Software\\Morvane\\Update\\werte.vbl").size(),
            19u);
  EXPECT_EQ(toUtf8(splash_.lines[StarterSplash::Line::action]), "Installation ist aktuell");
  EXPECT_EQ(toUtf8(splash_.lines[StarterSplash::Line::file]), "");

  // Everything is current now: no window at all.
  windows_.updateLists.clear();
  starter_->SYSTEMUPDATE();
  EXPECT_TRUE(windows_.updateLists.empty());
}

// Components whose names reach the name limit are installed.
TEST_F(InstallCheck, LongNamesAreInstalled) {
  const std::string longest = std::string(251, 'K') + ".dll";  // 255 bytes
  const std::string shorter = std::string(248, 'k') + ".dll";  // 252 bytes
  component("static/bin/" + longest, 10, "lang");
  component("Comp/bin/" + shorter, 10, "kurz");
  admin_ = true;
  windows_.updateChoices = {{false, true}};
  starter_->SYSTEMUPDATE();

  EXPECT_EQ(readFile(folder_.at("windows/System32/" + longest)), "lang");
  EXPECT_EQ(readFile(folder_.at("windows/System32/" + shorter)), "kurz");
  windows_.updateLists.clear();
  starter_->SYSTEMUPDATE();
  EXPECT_TRUE(windows_.updateLists.empty());
}

// A check killed in the middle of a copy into the system folder leaves its temporary there,
// which the next check's copy into that folder clears.
TEST_F(InstallCheck, TheCopyOfAKilledCheckIsClearedByTheNext) {
  component("static/bin/vixbig.dll", 10, std::string(1 << 20, 'b'));
  admin_ = true;
  windows_.updateChoices = {{false, true}};
  const std::string system = folder_.at("windows/System32");
  const auto temporaries = [&] {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(system)) {
      if (os::isTemporaryBeside(entry.path().filename().string())) found.push_back(entry.path().filename());
    }
    return found;
  };
  const bool caught =
      vix::testing::killMidFile([&] { starter_->SYSTEMUPDATE(); }, 256 * 1024,
                                [&] {
                                  ASSERT_EQ(temporaries().size(), 1u);
                                  EXPECT_EQ(os::sweepTemporaries(system), 0u);  // the copy is under way
                                });
  ASSERT_TRUE(caught);
  ASSERT_EQ(temporaries().size(), 1u);
  EXPECT_EQ(temporaries()[0].rfind(".vixbig.dll.~vixcopy-", 0), 0u) << temporaries()[0];
  EXPECT_FALSE(std::filesystem::exists(system + "/vixbig.dll"));

  starter_->SYSTEMUPDATE();
  EXPECT_EQ(readFile(system + "/vixbig.dll"), std::string(1 << 20, 'b'));
  EXPECT_TRUE(temporaries().empty());
}

// Libraries whose names are no UTF-8 (Latin-1, CP1252, a UTF-8 spelling beside the Latin-1
// one) are each their own file: each is found, each arrives under its own name with its own
// bytes, and a system file of a like name that the suite does not deliver stays as it was.
TEST_F(InstallCheck, LibrariesWhoseNamesAreNoUtf8AreEachInstalled) {
  const std::vector<std::string> names = {"Kopie-\xe4.dll", "Kopie-\xfc.dll", "Kopie-\xc3\xa4.dll",
                                          "Preis-\x80.dll"};
  for (const std::string& name : names) component("static/bin/" + name, 10, "suite's " + name);
  systemFile("Kopie-\xc4.dll", 0);  // the machine's own, which no library names

  std::vector<std::string> entries = check();
  std::sort(entries.begin(), entries.end());
  std::vector<std::string> expected;
  for (const std::string& name : names)
    expected.push_back("COPY/Libs\\static\\bin\\" + name + "/SYS\\" + name);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(entries, expected);

  windows_.updateChoices = {{false, true}};
  starter_->SYSTEMUPDATE();
  for (const std::string& name : names)
    EXPECT_EQ(readFile(folder_.at("windows/System32/" + name)), "suite's " + name) << name;
  EXPECT_EQ(readFile(folder_.at("windows/System32/Kopie-\xc4.dll")), "alt");
  EXPECT_TRUE(check().empty());
}

TEST_F(InstallCheck, IgnoreCarriesNothingOutAndAbortEnds) {
  component("Comp/bin/neu.dll");
  windows_.ignoreUpdates = true;
  windows_.updateChoices = {{false, true}};
  starter_->SYSTEMUPDATE();
  EXPECT_FALSE(std::filesystem::exists(folder_.at("windows/System32/neu.dll")));
  EXPECT_TRUE(tools_.empty());
  EXPECT_EQ(toUtf8(splash_.lines[StarterSplash::Line::action]), "Installation ist aktuell");

  windows_.updateChoices = {{false, false}};
  EXPECT_THROW(starter_->SYSTEMUPDATE(), ProcessEnded);
  EXPECT_FALSE(std::filesystem::exists(folder_.at("windows/System32/neu.dll")));
}

// A failed import shows in the pending-actions window with the reason the tool gave, instead of
// only on standard error, and stays pending. A busy machine store is one such reason: any user
// may hold a read transaction on it, since every user must be able to read it.
TEST_F(InstallCheck, AFailedImportShowsWhyInTheWindowAndStaysPending) {
  make("suite/Libs/Comp/bin");
  const std::string values = "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Test]\n\"Wert\"=\"eins\"\n";
  struct Case {
    const char* name;
    const char* content;
    bool busy;
    std::string reason;  // what the warning ends with
  };
  const std::vector<Case> cases = {
      {"not a registry file", "kein Registrierungsformat\n", false,
       "Libs\\Comp\\bin\\werte.vbl, line 1: The file is not a registry file."},
      {"a busy machine store", values.c_str(), true, ""},
  };
  starter_->TOOLS().executeWait = {};  // the real start, whose standard error is caught
  for (const Case& c : cases) {
    touch("suite/Libs/Comp/bin/werte.vbl", c.content);
    sqlite3* reader = nullptr;
    if (c.busy) {
      ASSERT_EQ(
          sqlite3_open_v2(folder_.at("registry/machine.db").c_str(), &reader, SQLITE_OPEN_READONLY, nullptr),
          SQLITE_OK);
      ASSERT_EQ(sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM sqlite_master;", nullptr, nullptr, nullptr),
                SQLITE_OK);
    }
    windows_.updateLists.clear();
    windows_.updateChoices = {{false, true}, {false, true}};  // install, then go on
    starter_->SYSTEMUPDATE();
    if (reader) sqlite3_close(reader);

    ASSERT_EQ(windows_.updateLists.size(), 2u) << c.name;
    ASSERT_EQ(windows_.updateLists[1].size(), 1u) << c.name;
    const std::string warning = toUtf8(windows_.updateLists[1][0]);
    const std::string start =
        "ERROR/Libs\\Comp\\bin\\werte.vbl/Der Import in die Registrierung ist fehlgeschlagen: ";
    EXPECT_EQ(warning.rfind(start, 0), 0u) << c.name << ": " << warning;
    EXPECT_EQ(std::count(warning.begin(), warning.end(), '/'), 2) << c.name << ": " << warning;
    if (!c.reason.empty()) {
      EXPECT_EQ(warning.substr(start.size()), c.reason) << c.name;
    }
    if (c.busy) {
      EXPECT_NE(warning.find("in use by another process"), std::string::npos) << warning;
    }
    EXPECT_NE(toUtf8(splash_.lines[StarterSplash::Line::action]), "Installation ist aktuell") << c.name;
    EXPECT_EQ(
        toUtf8(REGISTRY().READ().STRINGVAL(HKEY_LOCAL_MACHINE, u"Software\\Morvane\\Update\\werte.vbl")), "")
        << c.name;
    EXPECT_EQ(check(), std::vector<std::string>{"REGISTRY/Libs\\Comp\\bin\\werte.vbl"}) << c.name;
  }
  // Once the store is free the same import goes through and is recorded: no second window.
  windows_.updateLists.clear();
  windows_.updateChoices = {{false, true}};
  starter_->SYSTEMUPDATE();
  EXPECT_EQ(windows_.updateLists.size(), 1u);
  EXPECT_EQ(toUtf8(REGISTRY().READ().STRINGVAL(HKEY_LOCAL_MACHINE, u"Software\\Test\\Wert")), "eins");
  EXPECT_TRUE(check().empty());
}

// An import or an install that went through, but whose stamp the machine store does not take
// (held busy by a reader), is no installed action: the window says so and it stays pending.
TEST_F(InstallCheck, AnActionWhoseStampTheStoreRefusesStaysPending) {
  const struct {
    const char* file;
    const char* kind;
  } cases[] = {{"werte.vbl", "REGISTRY"}, {"paket.msi", "INSTALL"}};
  starter_->TOOLS().executeWait = [this](const Text& pCommand, int32_t) {
    tools_.push_back(shortened({pCommand})[0]);
    return 0;
  };
  ASSERT_TRUE(
      REGISTRY().STORE().STRINGVAL(HKEY_LOCAL_MACHINE, u"Software\\Test\\Da", u"ja"));  // the store is there
  for (const auto& c : cases) {
    const std::string file = std::string("Libs\\Comp\\bin\\") + c.file;
    component(std::string("Comp/bin/") + c.file, 0, "REGEDIT4\n");
    sqlite3* reader = nullptr;
    ASSERT_EQ(
        sqlite3_open_v2(folder_.at("registry/machine.db").c_str(), &reader, SQLITE_OPEN_READONLY, nullptr),
        SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM sqlite_master;", nullptr, nullptr, nullptr),
              SQLITE_OK);
    tools_.clear();
    windows_.updateLists.clear();
    windows_.updateChoices = {{false, true}, {false, true}};  // install, then go on
    starter_->SYSTEMUPDATE();
    sqlite3_close(reader);

    EXPECT_EQ(tools_.size(), 1u) << c.file;
    ASSERT_EQ(windows_.updateLists.size(), 2u) << c.file;
    EXPECT_EQ(
        windows_.updateLists[1],
        std::vector<Text>{fromUtf8("ERROR/" + file +
                                   "/Die Installation konnte in der Registrierung nicht vermerkt werden "
                                   "und bleibt offen!")});
    EXPECT_EQ(check(), std::vector<std::string>{std::string(c.kind) + "/" + file});
    std::filesystem::remove(folder_.at(std::string("suite/Libs/Comp/bin/") + c.file));
  }
}

TEST_F(InstallCheck, TheDevelopersMachineNeverRunsTheCoreRuntime) {
  component("Comp/bin/VIX_CORE.msi");
  component("Comp/bin/eigen.msi");
  ::setenv("VIX_DEV_MARKER", folder_.at("marker").c_str(), 1);
  touch("marker");
  windows_.updateChoices = {{false, true}};
  starter_->SYSTEMUPDATE();
  EXPECT_EQ(tools_, std::vector<std::string>{
                        "\"SYS\\msiexec.exe\" /passive /promptrestart /i \"Libs\\Comp\\bin\\eigen.msi\""});
  EXPECT_EQ(check(), std::vector<std::string>{"INSTALL/Libs\\Comp\\bin\\VIX_CORE.msi"});
  ::unsetenv("VIX_DEV_MARKER");
}

TEST_F(InstallCheck, VixStarterAltMakesNoQuitRequest) {
  traits_ = StarterTraits{StarterVariant::alt};
  starter_ = std::make_unique<cls_Starter>(traits_, windows_, &splash_);
  component("Comp/bin/neu.dll");
  EXPECT_EQ(check().size(), 1u);
  EXPECT_EQ(toUtf8(REGISTRY().READ().STRINGVAL(HKEY_CURRENT_USER, kQuitNow, u"(none)")), "(none)");
  EXPECT_DOUBLE_EQ(windows_.waited, 0);
}

// The check lists, dates, deletes, copies and imports nothing outside the suite's tree, as root
// over a tree a user owns must not: a link that leads out (or nowhere) is named on standard
// error and passed over, one that stays inside counts as what it names.
TEST_F(InstallCheck, ALinkOutOfTheSuiteTreeIsPassedOver) {
  make("outside/bin");
  touch("outside/bin/fremd.lib", "x");
  touch("outside/bin/fremd.dll", "x");
  touch("outside/fremd.vbl", "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Fremd]\n\"Wert\"=\"eins\"\n");
  touch("outside/geheim.dll", "geheim");
  make("suite/Libs/Link");
  std::filesystem::create_directory_symlink(folder_.at("outside/bin"), folder_.at("suite/Libs/Link/bin"));
  std::filesystem::create_directory_symlink(folder_.at("outside"), folder_.at("suite/Libs/Fremd"));
  component("Comp/bin/eigen.dll", 10, "eigen");
  std::filesystem::create_symlink(folder_.at("outside/geheim.dll"),
                                  folder_.at("suite/Libs/Comp/bin/geheim.dll"));
  std::filesystem::create_symlink(folder_.at("outside/fremd.vbl"),
                                  folder_.at("suite/Libs/Comp/bin/fremd.vbl"));
  std::filesystem::create_symlink(folder_.at("nowhere"), folder_.at("suite/Libs/Comp/bin/weg.dll"));
  // Inside the tree a link is what it names.
  component("Shared/geteilt.dll", 10, "geteilt");
  std::filesystem::create_symlink("../../../Libs/Shared/geteilt.dll",
                                  folder_.at("suite/Libs/Comp/bin/geteilt.dll"));

  ::testing::internal::CaptureStderr();
  std::vector<std::string> entries = check();
  const std::string errors = ::testing::internal::GetCapturedStderr();
  std::sort(entries.begin(), entries.end());
  EXPECT_EQ(entries, (std::vector<std::string>{"REGISTER/Libs\\Comp\\bin\\eigen.dll/SYS\\eigen.dll",
                                               "REGISTER/Libs\\Comp\\bin\\geteilt.dll/SYS\\geteilt.dll"}));
  EXPECT_TRUE(std::filesystem::exists(folder_.at("outside/bin/fremd.lib")));
  for (const char* named : {"Libs\\Link\\bin\\", "Libs\\Fremd\\", "Libs\\Comp\\bin\\geheim.dll",
                            "Libs\\Comp\\bin\\fremd.vbl", "Libs\\Comp\\bin\\weg.dll"}) {
    EXPECT_NE(errors.find(std::string("VixStarter: installation check: passed over ") + named +
                          ": a symbolic link"),
              std::string::npos)
        << named << "\n"
        << errors;
  }

  windows_.updateChoices = {{false, true}};
  starter_->SYSTEMUPDATE();
  EXPECT_EQ(readFile(folder_.at("windows/System32/geteilt.dll")), "geteilt");
  EXPECT_FALSE(std::filesystem::exists(folder_.at("windows/System32/geheim.dll")));
  EXPECT_EQ(REGISTRY().READ().STRINGVAL(HKEY_LOCAL_MACHINE, u"Software\\Fremd\\Wert", u"(none)"), u"(none)");
}

// A source that turned into a link out of the tree after the check pass is neither copied nor
// imported: the copy fails, the import is shown as a warning.
TEST_F(InstallCheck, ASourceThatLeavesTheTreeAfterTheCheckIsNotUsed) {
  component("Comp/bin/neu.dll", 10, "neu");
  touch("suite/Libs/Comp/bin/werte.vbl",
        "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Test]\n\"Wert\"=\"eins\"\n");
  const std::vector<Text> actions = InstallationCheck(*starter_, windows_).check();
  ASSERT_EQ(actions.size(), 2u);
  touch("outside.vbl", "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Fremd]\n\"Wert\"=\"eins\"\n");
  std::filesystem::remove(folder_.at("suite/Libs/Comp/bin/werte.vbl"));
  std::filesystem::create_symlink(folder_.at("outside.vbl"), folder_.at("suite/Libs/Comp/bin/werte.vbl"));
  const std::vector<Text> onlyImport = {actions[1]};
  ASSERT_EQ(toUtf8(onlyImport[0]), "REGISTRY/Libs\\Comp\\bin\\werte.vbl");
  ::testing::internal::CaptureStderr();
  const std::vector<Text> failures = InstallationCheck(*starter_, windows_).execute(onlyImport);
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(shortened(failures),
            std::vector<std::string>{"ERROR/Libs\\Comp\\bin\\werte.vbl/Die Datei liegt nicht "
                                     "mehr im Ordner der Suite und wird nicht verwendet!"});
  EXPECT_EQ(REGISTRY().READ().STRINGVAL(HKEY_LOCAL_MACHINE, u"Software\\Fremd\\Wert", u"(none)"), u"(none)");

  touch("outside.dll", "fremd");
  std::filesystem::remove(folder_.at("suite/Libs/Comp/bin/neu.dll"));
  std::filesystem::create_symlink(folder_.at("outside.dll"), folder_.at("suite/Libs/Comp/bin/neu.dll"));
  ::testing::internal::CaptureStderr();
  EXPECT_THROW(InstallationCheck(*starter_, windows_).execute({actions[0]}), VixError);
  ::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(std::filesystem::exists(folder_.at("windows/System32/neu.dll")));
}

}  // namespace
