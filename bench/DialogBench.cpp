// The message dialog offscreen: from the call to its first painted frame, and the resident
// memory that 1,000 dialogs shown and closed in a row leave behind.
#include <benchmark/benchmark.h>

#include <QAbstractButton>
#include <chrono>
#include <fstream>

#include "platform/forms/Application.h"
#include "platform/forms/ScriptedDialogHost.h"
#include "winui/cls_Dialog.h"

using namespace vix;

namespace {

long residentKilobytes() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// One MESSAGE call answered by clicking its first button; returns the time from the call to
// the first paint (the scripted host answers only after the window has painted).
double oneMessage(forms::ScriptedDialogHost& host) {
  std::chrono::steady_clock::time_point painted;
  host.add("frm_DialogMessage", [&](forms::Form& form) {
    painted = std::chrono::steady_clock::now();
    static_cast<QAbstractButton*>(form.control("but_Sel(0)"))->click();
  });
  const auto start = std::chrono::steady_clock::now();
  DIALOG().MESSAGE(u"Wollen Sie das Programm wirklich beenden?", 4, u"Beenden?", Variant(u"QUIT"));
  return std::chrono::duration<double>(painted - start).count();
}

void BM_MessageDialogToFirstPaint(benchmark::State& state) {
  forms::startOffscreen();
  forms::ScriptedDialogHost host;
  forms::DialogHostScope scope(host);
  oneMessage(host);  // icons and fonts loaded once
  for (auto _ : state) state.SetIterationTime(oneMessage(host));
}
BENCHMARK(BM_MessageDialogToFirstPaint)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_MessageDialogMemory1000(benchmark::State& state) {
  forms::startOffscreen();
  forms::ScriptedDialogHost host;
  forms::DialogHostScope scope(host);
  for (int i = 0; i < 20; ++i) oneMessage(host);
  long growth = 0;
  for (auto _ : state) {
    const long before = residentKilobytes();
    for (int i = 0; i < 1000; ++i) oneMessage(host);
    growth = residentKilobytes() - before;
  }
  state.counters["rss_growth_kB"] = static_cast<double>(growth);
}
BENCHMARK(BM_MessageDialogMemory1000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
