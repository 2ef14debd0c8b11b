// Renders the server's own windows offscreen to PNG files beside the dialogs' pictures:
// vix_screenserver_screenshots <folder>.
#include <QTime>

#include <memory>

#include "screenserver/frm_AppTest.h"
#include "suite/core/cls_CoreMonitor.h"

#include "platform/forms/Screenshots.h"

using namespace vix;

namespace {

// The test pattern over a small monitor, a few frames in: a ramp colour, the grid moved on,
// a fixed time and an address with its port.
bool testPattern(const QString& pFolder, const QString& pName) {
  frm_AppTest form;
  form.setClock([] { return QTime(14, 35, 27); });
  auto monitor = std::make_shared<cls_CoreMonitor>(u"VIRTUAL-1", 0, 0, 800, 450, true);
  form.SHOW(monitor, frm_AppTest::WebAddress{u"192.168.1.20", 8080});
  form.tmr_Test->setEnabled(false);
  for (int frame = 0; frame < 12; ++frame) form.tmr_Test_Timer();
  const bool ok = forms::saveFormPicture(form, pFolder, pName);
  form.unload();
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  return forms::screenshotMain(argc, argv, "vix_screenserver_screenshots", [](const QString& folder) {
    return testPattern(folder, "screenserver-testpattern");
  });
}
