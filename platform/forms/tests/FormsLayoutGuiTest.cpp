// Every window that the screenshot programs draw, checked as they draw it: each program runs
// with --check and reports one "LAYOUT <kind> ..." line a fault.
#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include <map>
#include <string>
#include <vector>

namespace {

const std::vector<std::string>& programs() {
  static const std::vector<std::string> list{"vix_screenshots",
                                             "vix_starter_screenshots",
                                             "vix_vixui_screenshots",
                                             "vix_startcenter_screenshots",
                                             "vix_screenserver_screenshots",
                                             "vix_screenclient_screenshots"};
  return list;
}

struct Run {
  bool finished = false;
  int exitCode = -1;
  std::vector<std::string> faults;  // the LAYOUT lines
  std::string output;
};

Run runChecked(const std::string& pProgram, const QString& pFolder) {
  Run run;
  QProcess process;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  process.setProcessEnvironment(env);
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(QString::fromStdString(std::string(VIX_BIN_DIR) + "/" + pProgram),
                {QStringLiteral("--check"), pFolder});
  run.finished = process.waitForFinished(100000);
  if (!run.finished) process.kill(), process.waitForFinished(5000);
  run.exitCode = process.exitCode();
  run.output = process.readAll().toStdString();
  size_t start = 0;
  while (start < run.output.size()) {
    size_t end = run.output.find('\n', start);
    if (end == std::string::npos) end = run.output.size();
    const std::string line = run.output.substr(start, end - start);
    if (line.rfind("LAYOUT ", 0) == 0) run.faults.push_back(line);
    start = end + 1;
  }
  return run;
}

// Runs pProgram and expects none of its faults to be of pKind. One program a test, so that a
// test's time-out covers one program's run, also on a busy machine.
void expectNoFaults(const std::string& pProgram, const std::string& pKind) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const Run run = runChecked(pProgram, folder.path());
  ASSERT_TRUE(run.finished) << pProgram << " did not end";
  const std::string prefix = "LAYOUT " + pKind + " ";
  for (const std::string& fault : run.faults) EXPECT_NE(fault.rfind(prefix, 0), 0u) << fault;
  // Any other failure (a picture not written, a fault of another kind) shows in the exit code.
  bool otherFaults = false;
  for (const std::string& fault : run.faults) otherFaults |= fault.rfind(prefix, 0) != 0;
  if (!otherFaults) {
    EXPECT_EQ(run.exitCode, 0) << pProgram << ":\n" << run.output;
  }
}

class FormsLayoutGui : public ::testing::TestWithParam<std::string> {};

TEST_P(FormsLayoutGui, EveryTextFitsItsControl) {
  expectNoFaults(GetParam(), "TEXT");
}

TEST_P(FormsLayoutGui, NoTwoControlsOverlap) {
  expectNoFaults(GetParam(), "OVERLAP");
}

TEST_P(FormsLayoutGui, EveryIconStandsOut) {
  expectNoFaults(GetParam(), "ICON");
}

INSTANTIATE_TEST_SUITE_P(Programs, FormsLayoutGui, ::testing::ValuesIn(programs()),
                         [](const ::testing::TestParamInfo<std::string>& pInfo) { return pInfo.param; });

}  // namespace
