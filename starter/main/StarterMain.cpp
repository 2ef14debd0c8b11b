// Entry of VixStarter and VixStarterAlt: one source, built twice; VIX_STARTER_ALT selects the
// variant.
//
// The start-up windows here are the system message box; the message, folder and error dialogs
// of the base-folder search, the installer window and the main flow join as they are built.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

// The class library before Qt: Qt's keyword macros ("slots") would break its headers.
#include "platform/runtime/SupportLibrary.h"
#include "starter/cls_Starter.h"
#include "starter/mdl_Startup.h"

#include "platform/forms/Application.h"
#include "platform/forms/SystemMessageBox.h"

namespace {

using namespace vix;

class StartupWindows : public tmp_StarterWindows {
 public:
  void SYSTEMMESSAGE(const Text& pText, bool pErrorIcon) override {
    forms::ensureApplication();
    forms::systemMessageBox(QString::fromStdU16String(pText), QString(), forms::SystemButtons::Ok,
                            pErrorIcon ? forms::SystemIcon::Critical : forms::SystemIcon::None);
  }
  int32_t MESSAGE(const Text& pText, int32_t, const Text& pTitle, const Text&) override {
    hMissing("message dialog", pTitle + u": " + pText);
    return 0;
  }
  Text FOLDER(const Text& pTitle) override {
    hMissing("folder dialog", pTitle);
    return {};
  }
  void ERRMSG(const Text& pText) override { hMissing("error dialog", pText); }
  [[noreturn]] void ENDPROCESS() override {
    std::fflush(nullptr);
    _exit(0);
  }

 private:
  // Until the dialog set is part of this program a dialog answers as closed, and says so.
  static void hMissing(const char* pWhat, const Text& pText) {
    std::fprintf(stderr, "VixStarter: no %s yet: %s\n", pWhat, toUtf8(pText).c_str());
  }
};

}  // namespace

int main(int argc, char** argv) {
  StartupWindows windows;
  gCommandLine = processCommandLine(argc, argv);
  cls_Starter starter(StarterTraits{VIX_STARTER_ALT ? StarterVariant::alt : StarterVariant::standard},
                      windows);
  const cls_Starter::Road road = starter.RUN(fromUtf8(programName()));
  std::fprintf(stderr, "VixStarter: the %s is not part of this build yet\n",
               road == cls_Starter::Road::installer ? "installer window" : "main flow");
  return 1;
}
