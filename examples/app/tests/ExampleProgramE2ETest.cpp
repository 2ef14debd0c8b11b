// The example program as the suite starts it: a process that reports what it got, and its
// window, answered by a dialog script, or shown in this process.
#include <gtest/gtest.h>

#include <filesystem>

#include "examples/app/ExampleReport.h"
#include "examples/app/ExampleWindow.h"
#include "platform/forms/Application.h"
#include "platform/forms/Label.h"
#include "platform/forms/ScriptedDialogHost.h"
#include "testing/SuiteRun.h"
#include "testing/TestFiles.h"

using namespace vix;
using namespace vix::testing;

namespace {

RunOutcome runExample(const std::vector<std::string>& pArguments, const std::string& pFolder) {
  std::vector<Text> arguments;
  for (const std::string& a : pArguments) arguments.push_back(fromUtf8(a));
  startProgram(VIX_BIN_DIR "/vix_example_app", arguments, pFolder);
  return waitForAllChildren(std::chrono::seconds(60));
}

class ExampleProgramE2E : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { becomeSubreaper(); }

  ScratchFolder folder_{"vix-example-e2e"};
  RunEnvironment run_{folder_.path()};
};

TEST_F(ExampleProgramE2E, ReportsItsStartExactly) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"-liste=Standard"},
      {"Einkauf Liste.vxn", "", "\"zitiert\"", "C:\\Daten\\", "Grüße", "zwei\nZeilen", "-platform", "xcb"},
  };
  const std::string folder = run_.at("temp");
  for (const auto& arguments : cases) {
    std::filesystem::remove(run_.report());
    const int64_t before = example::monotonicNs();
    const RunOutcome outcome = runExample(arguments, folder);
    EXPECT_EQ(outcome.exits, std::vector<int>{0});
    const auto report = example::readReport(run_.report());
    ASSERT_TRUE(report.has_value());
    EXPECT_EQ(report->program, std::filesystem::canonical(VIX_BIN_DIR "/vix_example_app").string());
    EXPECT_EQ(report->folder, std::filesystem::canonical(folder).string());
    EXPECT_EQ(report->arguments, arguments);
    EXPECT_GT(report->clockNs, before);
    EXPECT_LT(report->clockNs, example::monotonicNs());
  }
}

TEST_F(ExampleProgramE2E, WindowGoesThroughTheDialogHost) {
  run_.unset("VIX_EXAMPLE_EXIT");
  writeText(run_.dialogScript(), "frm_Example click but_Close\n");
  const RunOutcome outcome = runExample({"eins", "zwei"}, run_.at("temp"));
  EXPECT_FALSE(outcome.timedOut);
  EXPECT_EQ(outcome.exits, std::vector<int>{0});
  EXPECT_TRUE(example::readReport(run_.report()).has_value());
  const std::string log = readText(run_.dialogLog());
  EXPECT_EQ(log.rfind("frm_Example\tVix Beispielprogramm - vix_example_app\t", 0), 0u) << log;
  EXPECT_NE(log.find("2 Aufrufparameter (einer je Zeile):"), std::string::npos) << log;
  EXPECT_NE(log.find("click but_Close"), std::string::npos) << log;
}

TEST_F(ExampleProgramE2E, UnwritableReportEndsWithAnError) {
  run_.set("VIX_EXAMPLE_REPORT", run_.at("missing/report.txt"));
  const RunOutcome outcome = runExample({"x"}, run_.at("temp"));
  EXPECT_EQ(outcome.exits, std::vector<int>{2});
}

TEST(ExampleWindowGui, ShowsProgramArgumentsAndFolder) {
  forms::startOffscreen();
  const std::vector<std::pair<std::vector<std::string>, QString>> cases = {
      {{}, "Ohne Aufrufparameter gestartet"},
      {{"-ansicht=monat"}, "1 Aufrufparameter:"},
      {{"Einkauf Liste.vxn", "-x", "-liste=Standard"}, "3 Aufrufparameter (einer je Zeile):"},
  };
  for (const auto& [arguments, caption] : cases) {
    const example::Report start{"/srv/vix/cache/Vix_Notizen.exe", "/srv/vix/Apps/Notizen/Bin", 1, arguments};
    example::ExampleWindow window(start);
    EXPECT_EQ(window.windowTitle(), "Vix Beispielprogramm - Vix_Notizen.exe");
    EXPECT_EQ(window.lab_Program->text(), "Vix_Notizen.exe");
    EXPECT_EQ(window.txt_ProgramPath->text(), "/srv/vix/cache/Vix_Notizen.exe");
    EXPECT_EQ(window.txt_Folder->text(), "/srv/vix/Apps/Notizen/Bin");
    EXPECT_EQ(window.lab_ArgumentsCaption->text(), caption);
    ASSERT_EQ(window.lst_Arguments->listCount(), int(arguments.size()));
    for (size_t i = 0; i < arguments.size(); ++i) {
      EXPECT_EQ(window.lst_Arguments->listText(int(i)).toStdString(), arguments[i]);
    }
    forms::ScriptedDialogHost host;
    host.add("frm_Example click but_Close");
    forms::DialogHostScope scope(host);
    window.showModal();
    ASSERT_EQ(host.log().size(), 1u);
    EXPECT_EQ(host.log()[0].actions, QStringList{"click but_Close"});
    EXPECT_FALSE(window.isVisible());
  }
}

}  // namespace
