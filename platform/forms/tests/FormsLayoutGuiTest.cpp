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

// Runs every program and expects none of its faults to be of pKind.
void expectNoFaults(const std::string& pKind) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  for (const std::string& program : programs()) {
    const Run run = runChecked(program, folder.path());
    ASSERT_TRUE(run.finished) << program << " did not end";
    const std::string prefix = "LAYOUT " + pKind + " ";
    for (const std::string& fault : run.faults) EXPECT_NE(fault.rfind(prefix, 0), 0u) << fault;
    // Any other failure (a picture not written, a fault of another kind) shows in the exit code.
    bool otherFaults = false;
    for (const std::string& fault : run.faults) otherFaults |= fault.rfind(prefix, 0) != 0;
    if (!otherFaults) {
      EXPECT_EQ(run.exitCode, 0) << program << ":\n" << run.output;
    }
  }
}

TEST(FormsLayoutGui, EveryTextFitsItsControl) {
  expectNoFaults("TEXT");
}

TEST(FormsLayoutGui, NoTwoControlsOverlap) {
  expectNoFaults("OVERLAP");
}

TEST(FormsLayoutGui, EveryIconStandsOut) {
  expectNoFaults("ICON");
}

}  // namespace
