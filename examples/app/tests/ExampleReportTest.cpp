#include "examples/app/ExampleReport.h"
#include "platform/os/ProgramPath.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "testing/TestFiles.h"

using namespace vix::example;
using vix::testing::ScratchFolder;

namespace {

Report sample(std::vector<std::string> pArguments) {
  return Report{"/srv/vix/Apps/Notizen/Bin/Notizen.exe", "/srv/vix/Apps/Notizen/Bin", 123456789012,
                std::move(pArguments)};
}

TEST(ExampleReport, ArgumentsReadBackExactly) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {""},
      {"Einkauf Liste.vxn", "-x"},
      {"C:\\Daten\\\"zitiert\".txt", "100%", "%41"},
      {"zwei\nZeilen", "Tab\there", "\r", std::string("\x7f\x01", 2)},
      {"Grüße", "Ä=Ö", "  Rand  "},
  };
  for (const auto& arguments : cases) {
    const Report report = sample(arguments);
    const std::string text = formatReport(report);
    EXPECT_EQ(parseReport(text), report) << text;
    // Every value keeps to its line: the magic, program, folder, clock and one per argument.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 4 + long(arguments.size())) << text;
  }
}

TEST(ExampleReport, FormIsPlainText) {
  EXPECT_EQ(formatReport(sample({"a b", "50%"})),
            "VIX-EXAMPLE-REPORT 1\n"
            "program /srv/vix/Apps/Notizen/Bin/Notizen.exe\n"
            "folder /srv/vix/Apps/Notizen/Bin\n"
            "clock 123456789012\n"
            "argument a b\n"
            "argument 50%25\n");
}

TEST(ExampleReport, IncompleteOrForeignTextIsRefused) {
  const std::string good = formatReport(sample({"x"}));
  const std::vector<std::string> cases = {
      "",
      good.substr(0, good.size() - 1),  // the last line end missing: still being written
      "VIX-EXAMPLE-REPORT 2\nprogram a\nfolder b\nclock 1\n",
      "VIX-EXAMPLE-REPORT 1\nprogram a\nfolder b\n",
      "VIX-EXAMPLE-REPORT 1\nfolder b\nprogram a\nclock 1\n",
      "VIX-EXAMPLE-REPORT 1\nprogram a\nfolder b\nclock 1x\n",
      "VIX-EXAMPLE-REPORT 1\nprogram a\nfolder b\nclock 1\nargument %4\n",
      "VIX-EXAMPLE-REPORT 1\nprogram a\nfolder b\nclock 1\nargument %zz\n",
      "VIX-EXAMPLE-REPORT 1\nprogram a\nfolder b\nclock 1\nparameter x\n",
  };
  for (const std::string& text : cases) EXPECT_FALSE(parseReport(text).has_value()) << text;
}

TEST(ExampleReport, FileIsReplacedWhole) {
  ScratchFolder folder("vix-report");
  const std::string path = folder.at("report.txt");
  EXPECT_FALSE(readReport(path).has_value());
  writeReport(path, sample({"erste"}));
  writeReport(path, sample({"zweite", "Fassung"}));
  EXPECT_EQ(readReport(path), sample({"zweite", "Fassung"}));
  // Only the report is left in the folder: no temporary beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
}

TEST(ExampleReport, DescribesThisProcess) {
  const char* argv[] = {"ignored", "eins", "zwei drei"};
  const Report report = describeProcess(3, argv, 42);
  EXPECT_EQ(report.program, vix::os::programPath());
  EXPECT_EQ(report.folder, std::filesystem::current_path().string());
  EXPECT_EQ(report.clockNs, 42);
  EXPECT_EQ(report.arguments, (std::vector<std::string>{"eins", "zwei drei"}));
  EXPECT_GT(monotonicNs(), 0);
}

}  // namespace
