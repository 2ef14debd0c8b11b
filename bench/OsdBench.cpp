// An OSD notice from the client's send to its window on screen (its first paint), with the
// engine offscreen in this process and the message going through the engine's socket.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QEvent>
#include <QObject>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/forms/Application.h"
#include "platform/runtime/Pump.h"
#include "suite/osd/OSDClient.h"
#include "suite/osd/OSDEngine.h"
#include "suite/osd/OSDMessage.h"

using namespace vix;

namespace {

// Notes the moment of the first paint of the window it watches.
class FirstPaint : public QObject {
 public:
  // Stays at its default until the first paint after `seen` is cleared, and is then read against a
  // start taken from the same steady clock.
  std::chrono::steady_clock::time_point at{};
  bool seen = false;

 protected:
  // Records only the first Paint after `seen` was reset and ignores later repaints. It returns the
  // base result, so the paint still reaches the window.
  bool eventFilter(QObject* pWatched, QEvent* pEvent) override {
    if (pEvent->type() == QEvent::Paint && !seen) {
      seen = true;
      at = std::chrono::steady_clock::now();
    }
    return QObject::eventFilter(pWatched, pEvent);
  }
};

void BM_OsdNoticeSendToShown(benchmark::State& state) {
  forms::startOffscreen();
  // mkdtemp fills in the XXXXXX of this buffer in place, so the string is passed through data()
  // and then holds the real folder name.
  std::string folder = (std::filesystem::temp_directory_path() / "vix-osd-bench-XXXXXX").string();
  if (!::mkdtemp(folder.data())) {
    state.SkipWithError("no runtime folder");
    return;
  }
  ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
  OSDEngine engine;
  engine.start();
  FirstPaint paint;
  // Each notice the engine shows gets the one shared filter, so whichever window appears for this
  // iteration reports its first paint.
  QObject::connect(&engine, &OSDEngine::noticeShown,
                   [&](OSDNotice* pNotice) { pNotice->installEventFilter(&paint); });
  OSDClient client;
  int n = 0;
  std::vector<double> times;
  for (auto _ : state) {
    // Cleared before the send so that the wait below sees only this notice's paint, not one left
    // over from the previous iteration.
    paint.seen = false;
    cls_PropertyList message;
    message.value(osdmessage::kCommand, Variant(), Variant(Text(osdmessage::kShow)));
    message.value(osdmessage::kText, Variant(),
                  Variant(Text(u"Bildschirm gesendet ") + fromUtf8(std::to_string(++n))));
    message.value(osdmessage::kKind, Variant(), Variant(int32_t{2}));
    message.value(osdmessage::kSeconds, Variant(), Variant(int32_t{3}));
    const auto start = std::chrono::steady_clock::now();
    if (!client.send(message) ||
        !waitFor(
            std::chrono::seconds(5), [&] { return paint.seen; }, std::chrono::milliseconds(0))) {
      // A send that fails, or no paint within 5 s, ends the loop without recording a time.
      state.SkipWithError("the notice did not appear");
      break;
    }
    // Measured up to the paint moment the filter noted, not to when waitFor returned, so the
    // polling delay is not counted.
    const double seconds = std::chrono::duration<double>(paint.at - start).count();
    times.push_back(seconds);
    state.SetIterationTime(seconds);
  }
  if (!times.empty()) {
    std::sort(times.begin(), times.end());
    // For an even count this is the upper middle value: 200 times give index 100.
    state.counters["median_ms"] = times[times.size() / 2] * 1000;
    state.counters["max_ms"] = times.back() * 1000;
  }
  client.close();
  engine.stop();
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_OsdNoticeSendToShown)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

}  // namespace
