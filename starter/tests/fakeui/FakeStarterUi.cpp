// A stand-in for the starter's window module in the tests of its loading, built twice: with
// the stamp the tests load (its windows answer recognisably and count what they are asked)
// and as a module of another build, whose opening would end the test process.
#include <cstdlib>
#include <map>

#include "starter/flow/StarterUi.h"

namespace vix::starter {
namespace {

class Windows : public StarterWindows {
 public:
  void systemMessage(const Text&, bool) override { ++asked; }
  int32_t message(const Text&, int32_t, const Text&, const Text&) override { return ++asked, 42; }
  Text folder(const Text&) override { return ++asked, u"C:\\Chosen\\"; }
  void errorMessage(const Text&) override { ++asked; }
  void text(const Text&, const Text&) override { ++asked; }
  Text inputBox(const Text&) override { return ++asked, u"typed"; }
  int32_t confirm(const Text&) override { return ++asked, 6; }
  void appSelect(const std::vector<Text>& pLines, AppChoice& prChoice) override {
    ++asked;
    prChoice.selection = pLines.empty() ? Text() : pLines.front();
  }
  UpdateChoice updateNeeded(std::vector<Text>&) override { return ++asked, UpdateChoice{false, true}; }
  void appAdmin() override { ++asked; }
  std::shared_ptr<StarterDownload> downloader(StarterContext&) override { return nullptr; }
  std::shared_ptr<StarterProgress> progress() override { return nullptr; }
  void doEvents() override { ++events; }
  void wait(double) override { ++events; }
  [[noreturn]] void endProcess(int) override { std::abort(); }

  int asked = 0;
  int events = 0;
};

class Splash : public StarterSplash {
 public:
  void showWindow() override { shown = true; }
  Text line(Line pLine) override { return lines[pLine]; }
  void setLine(Line pLine, const Text& pText) override { lines[pLine] = u"shown: " + pText; }

  bool shown = false;
  std::map<Line, Text> lines;
};

class Ui : public StarterUi {
 public:
  StarterWindows& starterWindows() override { return windows; }
  StarterSplash& splashWindow(const StarterTraits&) override { return splash; }
  void showInstaller(StarterContext&) override {}
  int waitForWindows() override { return 7; }
  [[noreturn]] void endUntrapped(std::exception_ptr) override { std::_Exit(9); }

  Windows windows;
  Splash splash;
};

}  // namespace
}  // namespace vix::starter

extern "C" __attribute__((visibility("default"))) const char* vixStarterUiStamp() {
  return FAKE_UI_STAMP;
}

extern "C" __attribute__((visibility("default"))) vix::starter::StarterUi* vixStarterUiOpen() {
#if FAKE_UI_OPENS
  static vix::starter::Ui ui;
  return &ui;
#else
  std::abort();
#endif
}

// What the test reads back: how often the windows were asked, and how often events ran.
extern "C" __attribute__((visibility("default"))) int vixFakeUiAsked() {
  return static_cast<vix::starter::Ui*>(vixStarterUiOpen())->windows.asked;
}
extern "C" __attribute__((visibility("default"))) int vixFakeUiEvents() {
  return static_cast<vix::starter::Ui*>(vixStarterUiOpen())->windows.events;
}
