// The start center with 40 applications of one category, each with its PNG icon: from the
// process start to the first painted grid (the program's own start-up, through a probe that
// reports the grid's first paint and ends), and a change of tab that fills the grid with 40
// icons again and paints it.
//
// Figures: the start-up's iteration time is process start to first paint (manual time), its
// counter "median_ms" the median over the iterations; the tab change's iteration time is one
// change with the grid painted (wall time).
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <QImage>
#include <algorithm>
#include <string>
#include <vector>

#include "platform/forms/Application.h"
#include "platform/runtime/Pump.h"
#include "testing/StartCenterSandbox.h"

extern char** environ;

using namespace vix;
using namespace vix::testing;

namespace {

constexpr int kApplications = 40;

int64_t monotonicNow() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// A suite whose 40 applications are favourites in the category APP, each with a 64-pixel icon.
StartCenterSuite& benchSuite() {
  static StartCenterSuite suite;
  static const bool filled = [] {
    std::string records;
    QImage icon(64, 64, QImage::Format_ARGB32);
    for (int i = 0; i < kApplications; ++i) {
      const std::string id = "App" + std::to_string(i);
      icon.fill(QColor::fromHsv(i * 9, 200, 220));
      suite.write("Apps/" + id + "/Resources/icon.png", "");
      icon.save(QString::fromStdString(suite.at("Apps/" + id + "/Resources/icon.png")), "PNG");
      records += "[" + id + "]\nINFO.NAME=Anwendung " + std::to_string(i) +
                 "\nINFO.CATEGORY=APP\nINFO.FAVORITE=True\nINFO.ICON=icon.png\nINFO.COLOR=" +
                 std::to_string(i * 4000) + "\nSTART.FOLDER=" + id + "\n";
    }
    suite.database(records);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    return true;
  }();
  (void)filled;
  return suite;
}

// One start of the probe: the nanoseconds from the spawn to its first painted grid; -1 when it
// reported nothing.
int64_t probeStart(const std::string& pProbe) {
  int out[2];
  if (::pipe(out) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  char* argv[] = {const_cast<char*>(pProbe.c_str()), nullptr};
  pid_t pid = -1;
  const int64_t start = monotonicNow();
  const int spawned = ::posix_spawn(&pid, pProbe.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  if (spawned != 0) {
    ::close(out[0]);
    return -1;
  }
  std::string line;
  char buffer[64];
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) line.append(buffer, size_t(n));
  ::close(out[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (line.empty()) return -1;
  return std::stoll(line) - start;
}

void BM_StartCenterFirstPaint(benchmark::State& state) {
  benchSuite();
  const std::string probe = VIX_BIN_DIR "/vix_startcenter_probe";
  std::vector<double> samples;
  for (auto _ : state) {
    const int64_t elapsed = probeStart(probe);
    if (elapsed < 0) {
      state.SkipWithError("the probe reported no painted grid");
      return;
    }
    samples.push_back(double(elapsed) / 1e6);
    state.SetIterationTime(double(elapsed) / 1e9);
  }
  std::sort(samples.begin(), samples.end());
  if (!samples.empty()) state.counters["median_ms"] = samples[samples.size() / 2];
}
BENCHMARK(BM_StartCenterFirstPaint)->UseManualTime()->Iterations(21)->Unit(benchmark::kMillisecond);

void BM_StartCenterTabChange(benchmark::State& state) {
  benchSuite();
  forms::startOffscreen();
  frm_AppMain form([] {});
  form.databaseLibrary = VIX_BIN_DIR;
  form.showModeless();
  waitFor(std::chrono::seconds(5), [&] { return form.hasPainted(); });
  bool applications = false;
  for (auto _ : state) {
    applications = !applications;
    form.opt_Category->selectedId(applications ? u"APP" : u"FAVORITES");
    form.ctl_Apps->canvas()->repaint();
  }
  if (form.ctl_Apps->items().count() != kApplications) state.SkipWithError("the grid does not hold 40 icons");
  form.hide();
}
BENCHMARK(BM_StartCenterTabChange)->Unit(benchmark::kMillisecond);

}  // namespace
