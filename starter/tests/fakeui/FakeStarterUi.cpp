// A stand-in for the starter's window module in the tests of its loading, built twice: with
// the stamp the tests load (its windows answer recognisably and count what they are asked)
// and as a module of another build, whose opening would end the test process.
#include <cstdlib>
#include <map>

#include "starter/flow/StarterUi.h"

namespace vix {
namespace {

class Windows : public StarterWindows {
 public:
  void SYSTEMMESSAGE(const Text&, bool) override { ++asked; }
  int32_t MESSAGE(const Text&, int32_t, const Text&, const Text&) override { return ++asked, 42; }
  Text FOLDER(const Text&) override { return ++asked, u"C:\\Chosen\\"; }
  void ERRMSG(const Text&) override { ++asked; }
  void TEXT(const Text&, const Text&) override { ++asked; }
  Text INPBOX(const Text&) override { return ++asked, u"typed"; }
  int32_t CONFIRM(const Text&) override { return ++asked, 6; }
  void APPSELECT(const std::vector<Text>& pLines, AppChoice& prChoice) override {
    ++asked;
    prChoice.SELECTION = pLines.empty() ? Text() : pLines.front();
  }
  UpdateChoice UPDATENEEDED(std::vector<Text>&) override { return ++asked, UpdateChoice{false, true}; }
  void APPADMIN() override { ++asked; }
  std::shared_ptr<StarterDownload> DOWNLOADER(tmp_StarterContext&) override { return nullptr; }
  std::shared_ptr<StarterProgress> PROGRESS() override { return nullptr; }
  void DOEVENTS() override { ++events; }
  void WAIT(double) override { ++events; }
  [[noreturn]] void ENDPROCESS() override { std::abort(); }

  int asked = 0;
  int events = 0;
};

class Splash : public StarterSplash {
 public:
  void SHOW() override { shown = true; }
  Text LINE(Line pLine) override { return lines[pLine]; }
  void SETLINE(Line pLine, const Text& pText) override { lines[pLine] = u"shown: " + pText; }

  bool shown = false;
  std::map<Line, Text> lines;
};

class Ui : public StarterUi {
 public:
  StarterWindows& WINDOWS() override { return windows; }
  StarterSplash& SPLASH(const StarterTraits&) override { return splash; }
  void INSTALLER(tmp_StarterContext&) override {}
  int WAITFORWINDOWS() override { return 7; }
  [[noreturn]] void UNTRAPPED(std::exception_ptr) override { std::_Exit(9); }

  Windows windows;
  Splash splash;
};

}  // namespace
}  // namespace vix

extern "C" __attribute__((visibility("default"))) const char* vixStarterUiStamp() {
  return FAKE_UI_STAMP;
}

extern "C" __attribute__((visibility("default"))) vix::StarterUi* vixStarterUiOpen() {
#if FAKE_UI_OPENS
  static vix::Ui ui;
  return &ui;
#else
  std::abort();
#endif
}

// What the test reads back: how often the windows were asked, and how often events ran.
extern "C" __attribute__((visibility("default"))) int vixFakeUiAsked() {
  return static_cast<vix::Ui*>(vixStarterUiOpen())->windows.asked;
}
extern "C" __attribute__((visibility("default"))) int vixFakeUiEvents() {
  return static_cast<vix::Ui*>(vixStarterUiOpen())->windows.events;
}
