// The installation check as a person meets it: an example suite whose "Libs\" holds a new
// component and a registry file, started silently; the pending-actions window is answered by
// the dialog script, the components land in the system folder and the registry, and the
// application starts. The next start finds nothing to do.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <time.h>

#include <filesystem>
#include <sstream>

#include "corelib/cls_Registry.h"
#include "examples/app/ExampleReport.h"
#include "platform/registry/Registry.h"
#include "testing/SuiteRun.h"
#include "testing/TestFiles.h"

using namespace vix;
using namespace vix::testing;
namespace fs = std::filesystem;

namespace {

constexpr auto kRunBound = std::chrono::seconds(90);

time_t localTime(int pYear, int pMonth, int pDay, int pHour, int pMinute, int pSecond) {
  tm parts{};
  parts.tm_year = pYear - 1900;
  parts.tm_mon = pMonth - 1;
  parts.tm_mday = pDay;
  parts.tm_hour = pHour;
  parts.tm_min = pMinute;
  parts.tm_sec = pSecond;
  parts.tm_isdst = -1;
  return ::mktime(&parts);
}

void setModified(const std::string& pPath, time_t pWhen) {
  const timespec times[2] = {{pWhen, 0}, {pWhen, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, pPath.c_str(), times, 0), 0) << pPath;
}

void place(const std::string& pPath, const std::string& pText, time_t pWhen) {
  fs::create_directories(fs::path(pPath).parent_path());
  writeText(pPath, pText);
  setModified(pPath, pWhen);
}

std::string registryValue(int32_t pRoot, const char16_t* pKey) {
  registry::Registry::resetInstance();
  const std::string value = toUtf8(REGISTRY().READ().STRINGVAL(pRoot, pKey, u"", 1000));
  registry::Registry::resetInstance();
  return value;
}

std::vector<std::string> lines(const std::string& pText) {
  std::vector<std::string> out;
  std::istringstream in(pText);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) out.push_back(line);
  }
  return out;
}

class SuiteInstallE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    becomeSubreaper();
    suite_ = std::make_unique<ExampleSuite>(folder_.at("suite"));
    run_ = std::make_unique<RunEnvironment>(folder_.at("run"));
    run_->set("MORVANE", suite_->root());
    // The registry import runs the stand-in for regedit from the system folder.
    fs::copy_file(VIX_TOOL_REGEDIT, run_->at("windows/System32/regedit.exe"));
    registry::Registry::resetInstance();
  }
  void TearDown() override {
    run_.reset();
    registry::Registry::resetInstance();
  }

  RunOutcome startSilently() {
    fs::remove(run_->report());
    startProgram(suite_->at("VixStarter.exe"), {u"-SILENT", u"Notizen"}, suite_->root());
    return waitForAllChildren(kRunBound);
  }

  ScratchFolder folder_{"vix-suite-install"};
  std::unique_ptr<ExampleSuite> suite_;
  std::unique_ptr<RunEnvironment> run_;
};

TEST_F(SuiteInstallE2E, SilentStartInstallsPendingComponentsThenStartsTheApplication) {
  const time_t built = localTime(2026, 5, 4, 3, 2, 1);
  const std::string component = suite_->at("Libs/Static/bin/vixhelper.dll");
  place(component, "helper, second edition\n", built);
  place(suite_->at("Libs/Setup/bin/vixwerte.vbl"),
        "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Vix\\Beispiel]\n\"Wert\"=\"eins\"\n", built);
  writeText(run_->dialogScript(), "frm_AppUpdateNeeded click but_OK\n");

  const RunOutcome first = startSilently();
  ASSERT_FALSE(first.timedOut) << "a program of the run was still running and has been killed";
  // The root copy, the working copy and the application (the working copy waits for regedit
  // itself).
  EXPECT_EQ(first.exits, std::vector<int>(3, 0));

  // The component sits in the system folder with the source's time.
  const std::string installed = run_->at("windows/System32/vixhelper.dll");
  EXPECT_EQ(readText(installed), "helper, second edition\n");
  struct stat copy {};
  ASSERT_EQ(::stat(installed.c_str(), &copy), 0);
  EXPECT_EQ(copy.st_mtim.tv_sec, built);
  // The registry file was imported and its stamp stored.
  EXPECT_EQ(registryValue(HKEY_CURRENT_USER, u"Software\\Vix\\Beispiel\\Wert"), "eins");
  EXPECT_EQ(registryValue(HKEY_LOCAL_MACHINE, u"Software\\Morvane\\Update\\vixwerte.vbl"),
            "2026-05-04 03:02:01");

  const auto report = example::readReport(run_->report());
  ASSERT_TRUE(report.has_value()) << "the application was not started";
  EXPECT_EQ(report->program, fs::canonical(run_->cacheFolder() + "/Vix_Notizen.exe").string());

  // Only the pending-actions window was shown (the missing-rights window comes first for a user
  // who is not root; the script closes it, which goes on as "ignore"), answered "Installieren".
  const std::vector<std::string> shown = lines(readText(run_->dialogLog()));
  ASSERT_FALSE(shown.empty());
  const std::string& answered = shown.back();
  EXPECT_EQ(answered.rfind("frm_AppUpdateNeeded\t", 0), 0u) << answered;
  EXPECT_NE(answered.find("click but_OK"), std::string::npos) << answered;
  for (size_t i = 0; i + 1 < shown.size(); ++i) {
    EXPECT_EQ(shown[i].rfind("frm_AppAdmin\t", 0), 0u) << shown[i];
  }

  // A later start (outside the five minutes that skip the check) finds nothing pending.
  registry::Registry::resetInstance();
  ASSERT_TRUE(REGISTRY().STORE().STRINGVAL(HKEY_CURRENT_USER, u"Software\\Morvane\\Tools\\Starter\\LastStart",
                                           u"2009-01-01 10:00:00"));
  registry::Registry::resetInstance();
  fs::remove(run_->dialogLog());
  const RunOutcome second = startSilently();
  ASSERT_FALSE(second.timedOut);
  EXPECT_EQ(second.exits, std::vector<int>(3, 0));
  EXPECT_TRUE(example::readReport(run_->report()).has_value()) << "the application was not started again";
  EXPECT_EQ(readText(run_->dialogLog()), "") << "a window was shown although nothing was pending";
}

}  // namespace
