/*
 * Times the file dialog and its list offscreen on one folder of 10,000 empty files: the whole
 * dialog from construction to a painted grab, a pattern change in the list widget with its
 * repaint, and the same pattern change in the list model alone, which shows the listing's own
 * share. The folder is built on first use through bigFolder and shared by all three benchmarks.
 */
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QPixmap>
#include <cstdio>
#include <string>

#include "bench/BenchFolder.h"
#include "platform/forms/Application.h"
#include "platform/forms/FileListBox.h"
#include "platform/forms/QtText.h"
#include "platform/winpath/FileListModel.h"
#include "platform/winpath/WinPath.h"
#include "winui/frm_DialogFile.h"

using namespace vix;

namespace {

// 10,000 files of mixed case, half "*.txt", half "*.DAT", made once per run.
class BigFolder {
 public:
  // Empty files are enough for a listing; i = 0 gives daten0.DAT and i = 1 gives Bericht1.txt. A
  // failed open aborts, so no benchmark runs on a partial folder.
  BigFolder() {
    for (int i = 0; i < 10000; ++i) {
      const std::string name =
          folder_.path() + (i % 2 ? "/Bericht" : "/daten") + std::to_string(i) + (i % 2 ? ".txt" : ".DAT");
      const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      if (fd < 0) {
        std::perror("open");
        std::abort();
      }
      ::close(fd);
    }
  }
  // The Windows form with a trailing backslash, as the dialog and the list both take it.
  Text windows() const { return winpath::toWindows(folder_.path()) + u"\\"; }

 private:
  BenchFolder folder_{"filedlg-bench"};
};

// Function-local static: built on the first call, which each benchmark makes before its timed
// loop, and removed with its BenchFolder when the process ends.
const BigFolder& bigFolder() {
  static const BigFolder folder;
  return folder;
}

// The dialog made, loaded on the folder and painted whole, as when it opens.
void BM_FileDialogOpenOn10000Files(benchmark::State& state) {
  forms::startOffscreen();
  const Text start = bigFolder().windows();
  for (auto _ : state) {
    frm_DialogFile form;
    form.CONNECT().FILE_NAME = start;
    form.CONNECT().FILE_FILTER = u"Alle|*.*";
    // Filter number 1 selects "Alle|*.*", so all 10,000 files should be listed; the count check
    // below relies on that.
    form.CONNECT().FILE_FILTER_NR = 1;
    form.load();
    // grab() forces a complete paint; passing its cacheKey through DoNotOptimize keeps the pixmap
    // from being dropped.
    const QPixmap painted = form.grab();
    benchmark::DoNotOptimize(painted.cacheKey());
    if (form.list_File->listCount() != 10000) state.SkipWithError("the list is not full");
  }
}
BENCHMARK(BM_FileDialogOpenOn10000Files)->Unit(benchmark::kMillisecond)->Iterations(20);

// A new pattern: the folder read again, matched and the list painted.
void BM_FileListPatternChange(benchmark::State& state) {
  forms::startOffscreen();
  forms::FileListBox list;
  // A fixed size keeps the painted area, and so the paint cost, the same in every iteration.
  list.resize(200, 165);
  list.setPath(toQString(bigFolder().windows()));
  bool txt = false;
  for (auto _ : state) {
    // Toggling makes every iteration a real change between two patterns rather than setting the
    // same one again.
    txt = !txt;
    list.setPattern(txt ? QStringLiteral("*.txt") : QStringLiteral("*.dat;*.TXT"));
    const QPixmap painted = list.grab();
    benchmark::DoNotOptimize(painted.cacheKey());
  }
}
BENCHMARK(BM_FileListPatternChange)->Unit(benchmark::kMillisecond)->Iterations(50);

// The same without widgets: what the listing itself costs.
void BM_FileListModelPatternChange(benchmark::State& state) {
  winpath::FileListModel list;
  list.setPath(bigFolder().windows());
  bool txt = false;
  for (auto _ : state) {
    txt = !txt;
    list.setPattern(txt ? u"*.txt" : u"*.dat;*.TXT");
    // Using the size of the names keeps the listing from being optimised away.
    benchmark::DoNotOptimize(list.names().size());
  }
}
BENCHMARK(BM_FileListModelPatternChange)->Unit(benchmark::kMillisecond);

}  // namespace
