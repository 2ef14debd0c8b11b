// Screen copies of the whole screen through MIT-SHM and through XGetImage in the same run
// (copies per second), and the window search across 300 windows. Needs an X server
// (run under scripts/x11-session); without one each benchmark is skipped with a message.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QWidget>

#include <memory>
#include <string>

#include "platform/forms/Application.h"
#include "platform/x11/ScreenCapture.h"
#include "platform/x11/Windows.h"
#include "winui/cls_APIGUI.h"
#include "winui/services/cls_API.h"
// Xlib last: its macros would break the headers above.
#include <X11/Xlib.h>

using namespace vix;

namespace {

constexpr char kNoServer[] = "no X server (DISPLAY unset or unreachable): run under scripts/x11-session";

void captureScreen(benchmark::State& state, x11::ScreenCapture::Method method) {
  if (!x11::available()) {
    state.SkipWithError(kNoServer);
    return;
  }
  x11::ScreenCapture capture(method);
  x11::Image image;
  if (!capture.grabScreen(image) || capture.lastMethod() != method) {
    state.SkipWithError("this copy method is not offered by the server");
    return;
  }
  for (auto _ : state) {
    capture.grabScreen(image);
    benchmark::DoNotOptimize(image.pixels.data());
  }
  state.SetItemsProcessed(state.iterations());
  state.SetLabel(std::to_string(image.width) + "x" + std::to_string(image.height));
}

void BM_CaptureSharedMemory(benchmark::State& state) {
  captureScreen(state, x11::ScreenCapture::Method::SharedMemory);
}
void BM_CaptureGetImage(benchmark::State& state) {
  captureScreen(state, x11::ScreenCapture::Method::GetImage);
}
BENCHMARK(BM_CaptureSharedMemory)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CaptureGetImage)->Unit(benchmark::kMillisecond)->UseRealTime();

// 300 windows of another connection below a form of our own; the name matches none, so
// every window is read.
void BM_WindowSearch300(benchmark::State& state) {
  if (!x11::available()) {
    state.SkipWithError(kNoServer);
    return;
  }
  ::Display* other = XOpenDisplay(nullptr);
  Window root = DefaultRootWindow(other);
  for (int i = 0; i < 300; ++i) {
    Window w = XCreateSimpleWindow(other, root, i, i, 20, 20, 0, 0, 0);
    XStoreName(other, w, ("Fenster " + std::to_string(i)).c_str());
  }
  XSync(other, False);
  forms::ensureApplication();
  auto form = std::make_unique<QWidget>();
  form->setGeometry(10, 10, 100, 80);
  form->show();
  for (int i = 0; i < 200 && !form->internalWinId(); ++i) QApplication::processEvents();
  QApplication::processEvents();
  size_t seen = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(API().GUI().SEARCHAPP(u"Nirgends", form.get()));
  }
  for (auto w : x11::childrenTopFirst(x11::rootWindow())) seen += 1 + x11::childrenTopFirst(w).size();
  state.counters["windows"] = double(seen);
  XCloseDisplay(other);
}
BENCHMARK(BM_WindowSearch300)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
