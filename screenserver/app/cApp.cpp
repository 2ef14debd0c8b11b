/*
 * Runs the start of the screen server program as a framework module. INIT checks for another
 * running instance, reads the command line into PARAMETERS, and picks client or server mode from
 * its switches or by asking. hStartMode then creates gServer or gClient and wires its callbacks to
 * the toolbar. Afterwards MODULE_EXECUTE handles the module's commands by opening the drawing
 * window or quitting. Every end goes through endProcess, which sets ended_, and INIT checks ended_
 * after each dialog because the process may be told to end while one waits.
 */
#include "screenserver/app/cApp.h"

#include <QCoreApplication>

#include <cstdio>

#include "platform/runtime/Error.h"
#include "screenserver/app/cTools.h"
#include "screenserver/app/frm_AppDraw.h"
#include "screenserver/app/frm_AppToolbar.h"
#include "screenserver/app/mdl_Startup.h"
#include "suite/core/CoreApp.h"
#include "suite/core/CoreEntryList.h"
#include "suite/core/CoreString.h"
#include "suite/osd/OSDRuntime.h"
#include "suite/vixui/VixUI.h"

namespace vix::screenserver {

// The app is added to the framework's modules before it is returned, so the framework can route
// commands to MODULE_EXECUTE.
std::shared_ptr<cApp> cApp::create(OmbrFramework& pOmbr, AppOptions pOptions) {
  std::shared_ptr<cApp> app(new cApp(std::move(pOptions)));
  pOmbr.modules().add(app);
  return app;
}

cApp::cApp(AppOptions pOptions) : options_(std::move(pOptions)), module_(std::make_shared<OmbrModule>()) {
  module_->catchAll = true;
}

cApp::~cApp() = default;

bool cApp::hOtherInstance() {
  // When an injected check is set, it decides instead of the lock.
  if (options_.otherInstance) return options_.otherInstance();
  try {
    const RuntimeFolder runtime = osdRuntime();
    // Another instance counts as running when the lock in the runtime folder cannot be acquired. A
    // VixError is printed and treated as no other instance, so the start goes on.
    return !lock_.acquire(runtime.path, "LumScreenServer", runtime.fault);
  } catch (const VixError& e) {
    std::fprintf(stderr, "LumScreenServer: %s\n", e.what());
    return false;
  }
}

void cApp::endProcess(int pCode) {
  ended_ = true;
  if (options_.end) {
    options_.end(pCode);
  } else {
    // Without an end hook, the Qt event loop exits with pCode.
    QCoreApplication::exit(pCode);
  }
}

void cApp::INIT() {
  if (hOtherInstance() &&
      vixUi().question(u"Die Software läuft bereits. Trotzdem erneut starten?", Text(), nullptr) == 7) {
    endProcess(0);
    return;
  }
  // Told to end while the question waited.
  if (ended_) return;

  const CoreEntryList parameters = core().text().commandLine(options_.commandLine);
  // Entries are numbered from 1, so i runs from 1 through count inclusive.
  for (int32_t i = 1; i <= parameters.count(); ++i) {
    const CoreEntry& entry = parameters.item(i);
    PARAMETERS.add(entry.name, Variant(entry.value(1)));
  }

  gDeveloper = PARAMETERS.EXISTS(u"DEV") || PARAMETERS.EXISTS(u"DEVELOPER");

  if (PARAMETERS.EXISTS(u"CLIENT")) {
    MODE = kModeClient;
  } else if (PARAMETERS.EXISTS(u"SERVER")) {
    MODE = kModeServer;
  } else if (PARAMETERS.EXISTS(u"ASK")) {
    cls_PropertyList choices;
    choices.add(u"SERVER", Variant(Text(u"Server")));
    choices.add(u"CLIENT", Variant(Text(u"Client")));
    const Text key =
        vixUi().choice(choices, u"Wählen Sie aus, in welchem Modus Sie den ScreenServer starten wollen:",
                       u"Lum ScreenServer Modus");
    if (ended_) return;
    // An empty key from the choice ends the process with code 0 instead of picking a mode.
    if (key.empty()) {
      endProcess(0);
      return;
    }
    MODE = key == u"SERVER" ? kModeServer : kModeClient;
  } else {
    // With none of CLIENT, SERVER or ASK on the command line, the program starts as client.
    MODE = kModeClient;
  }

  hStartMode();
  // Checked again so the toolbar is not shown once the process was told to end.
  if (ended_) return;
  mdl_Startup::toolbar().showModeless();
}

void cApp::hStartMode() {
  OmbrFramework& ombr = mdl_Startup::ombr();
  if (MODE == kModeServer) {
    ServerOptions server = options_.server;
    server.commandLine = options_.commandLine;
    server.developer = gDeveloper;
    gServer = cServer::create(ombr, std::move(server));
    gServer->onInfo = [](const Text& pText) { mdl_Startup::toolbar().setInfo(pText); };
    // Only an already loaded toolbar is handed to the server; loadedToolbar may return null.
    if (frm_AppToolbar* toolbar = mdl_Startup::loadedToolbar()) gServer->toolbarWindow = toolbar;
    gServer->INIT();
  } else {
    gClient = cClient::create(ombr, options_.client);
    gClient->onInfo = [](const Text& pText) { mdl_Startup::toolbar().setInfo(pText); };
    gClient->onSource = [](bool pOn) { mdl_Startup::toolbar().sourceSelected(pOn); };
    gClient->INIT();
  }
}

void cApp::MODULE_EXECUTE(OmbrFramework&, bool& rDone, Variant&, const Text& pCmd, cls_PropertyList&,
                          const Variant&) {
  rDone = true;
  if (pCmd == u"TOOLS:DRAW") {
    frm_AppToolbar& toolbar = mdl_Startup::toolbar();
    AppDrawContext context;
    context.mode = MODE;
    context.toolbar = &toolbar;
    context.toolbarColour = toolbar.backColor();
    context.tools = &cTools::instance();
    if (MODE == kModeClient && gClient) {
      // A weak pointer lets the draw window's send do nothing once gClient is gone, rather than
      // keeping the client alive.
      std::weak_ptr<cClient> client = gClient;
      context.send = [client](const QImage& pPic) {
        if (auto alive = client.lock()) alive->SEND(pPic);
      };
    }
    mdl_Startup::drawWindow(context).showWindow();
  } else if (pCmd == u"APP:QUIT") {
    hQuit();
  } else {
    // Any other command leaves rDone false so it is not taken as handled.
    rDone = false;
  }
}

void cApp::hQuit() {
  // The server is deinitialised before the core shutdown and the end of the process.
  if (MODE == kModeServer && gServer) gServer->DEINIT();
  core().app().shutdown();
  endProcess(0);
}

}  // namespace vix::screenserver
