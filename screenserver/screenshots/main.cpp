// Renders the server's own windows offscreen to PNG files beside the dialogs' pictures:
// vix_screenserver_screenshots <folder>.
#include <QTime>

#include <memory>

#include "screenserver/app/frm_AppToolbar.h"
#include "screenserver/server/ServerStatus.h"
#include "screenserver/server/frm_AppTest.h"
#include "suite/core/CoreMonitor.h"
#include "suite/ombr/OmbrFramework.h"

#include "platform/forms/Screenshots.h"

using namespace vix;

using namespace vix::screenserver;

namespace {

// The test pattern over a small monitor, a few frames in: a ramp colour, the grid moved on,
// a fixed time and an address with its port.
bool testPattern(const QString& pFolder, const QString& pName) {
  frm_AppTest form;
  form.setClock([] { return QTime(14, 35, 27); });
  auto monitor = std::make_shared<CoreMonitor>(u"VIRTUAL-1", 0, 0, 800, 450, true);
  form.showWindow(monitor, frm_AppTest::WebAddress{u"192.168.1.20", 8080});
  form.tmr_Test->setEnabled(false);
  for (int frame = 0; frame < 12; ++frame) form.tmr_Test_Timer();
  const bool ok = forms::saveFormPicture(form, pFolder, pName);
  form.unload();
  return ok;
}

// The toolbar of a mode with the status line that mode writes.
bool toolbar(const QString& pFolder, const QString& pName, int32_t pMode, const Text& pInfo) {
  OmbrFramework ombr;
  AppToolbarContext context;
  context.ombr = &ombr;
  context.mode = pMode;
  context.monitors = [] {
    return CoreMonitors({std::make_shared<CoreMonitor>(u"VIRTUAL-1", 0, 0, 1280, 800, true)});
  };
  context.topmost = [](QWidget*, bool) {};
  context.end = [](int) {};
  auto bar = std::make_shared<frm_AppToolbar>(std::move(context));
  bar->load();
  bar->setInfo(pInfo);
  const bool ok = forms::saveFormPicture(*bar, pFolder, pName);
  ombr.modules().remove(bar);
  return ok;
}

Text serverStatus() {
  screenserver::StatusParts parts;
  parts.address = u"192.168.1.20";
  parts.modeText = u"Mein Bild";
  parts.active = 3;
  parts.total = 5;
  parts.images = 12;
  parts.bytes = 1843200;
  parts.periodLength = 1.0;
  return screenserver::statusLine(parts);
}

}  // namespace

int main(int argc, char** argv) {
  return forms::screenshotMain(argc, argv, "vix_screenserver_screenshots", [](const QString& folder) {
    bool ok = testPattern(folder, "screenserver-testpattern");
    ok = toolbar(folder, "screenserver-toolbar-server", 0, serverStatus()) && ok;
    ok = toolbar(folder, "screenserver-toolbar-client", 1,
                 u"Verbunden mit 192.168.1.20 | Keine Übertragung") &&
         ok;
    return ok;
  });
}
