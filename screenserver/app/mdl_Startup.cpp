/*
 * Holds the program-wide objects and makes each one on demand: ombr() creates the framework, Main
 * creates and initialises gApp, and toolbar() and drawWindow() create their windows when none is
 * usable. release() cuts the callbacks into the toolbar and drops everything in a fixed order.
 */
#include "screenserver/app/mdl_Startup.h"

#include <QCoreApplication>

#include "screenserver/app/cTools.h"
#include "screenserver/app/frm_AppDraw.h"
#include "screenserver/app/frm_AppToolbar.h"
#include "screenserver/client/cClient.h"
#include "screenserver/server/cServer.h"
#include "suite/ombr/OmbrFramework.h"

namespace vix::screenserver {

std::shared_ptr<cApp> gApp;
std::shared_ptr<cServer> gServer;
std::shared_ptr<cClient> gClient;
std::shared_ptr<OmbrFramework> gOmbr;
bool gDeveloper = false;

namespace {

// Shared, so the toolbar's shared_from_this works when it joins the framework.
std::shared_ptr<frm_AppToolbar> gToolbar;
std::unique_ptr<frm_AppDraw> gDraw;
// Set by the draw window's unloaded signal; an unloaded window is replaced, not shown again.
bool gDrawUnloaded = false;

}  // namespace

namespace mdl_Startup {

void Main(AppOptions pOptions) {
  gApp = cApp::create(ombr(), std::move(pOptions));
  gApp->INIT();
}

OmbrFramework& ombr() {
  if (!gOmbr) gOmbr = std::make_shared<OmbrFramework>();
  return *gOmbr;
}

frm_AppToolbar& toolbar() {
  if (gToolbar) return *gToolbar;
  AppToolbarContext context;
  context.ombr = &ombr();
  // Without gApp the toolbar starts in client mode.
  context.mode = gApp ? gApp->MODE : cApp::kModeClient;
  context.end = [](int pCode) {
    if (gApp) {
      gApp->endProcess(pCode);
    } else {
      QCoreApplication::exit(pCode);
    }
  };
  gToolbar = std::make_shared<frm_AppToolbar>(std::move(context));
  // Loaded only after make_shared, because loading adds it to the framework through
  // shared_from_this.
  gToolbar->load();
  cTools::instance().toolbarWindow = gToolbar.get();
  if (gServer) gServer->toolbarWindow = gToolbar.get();
  return *gToolbar;
}

frm_AppToolbar* loadedToolbar() {
  return gToolbar.get();
}

frm_AppDraw& drawWindow(const AppDrawContext& pContext) {
  if (gDraw && !gDrawUnloaded) return *gDraw;
  // The unloaded window is destroyed before the flag is reset for the new one.
  gDraw.reset();
  gDrawUnloaded = false;
  gDraw = std::make_unique<frm_AppDraw>(pContext);
  QObject::connect(gDraw.get(), &forms::Form::unloaded, [] { gDrawUnloaded = true; });
  return *gDraw;
}

frm_AppDraw* loadedDrawWindow() {
  return gDraw && !gDrawUnloaded ? gDraw.get() : nullptr;
}

void release() {
  if (gDraw && !gDrawUnloaded) gDraw->unload();
  gDraw.reset();
  gDrawUnloaded = false;
  // Callbacks are cut and the timer stopped, so no late status update or queued command reaches
  // the toolbar during teardown.
  if (gServer) gServer->onInfo = nullptr;
  if (gClient) {
    gClient->onInfo = nullptr;
    gClient->onSource = nullptr;
  }
  if (gToolbar) {
    gToolbar->tmr_ExecLater->setEnabled(false);
    gToolbar->hide();
  }
  cTools::instance().toolbarWindow = nullptr;
  // The framework's list holds the modules: it goes first, then the last owners.
  gOmbr.reset();
  gServer.reset();
  gClient.reset();
  gApp.reset();
  // The toolbar goes last, after the modules that could still point at it.
  gToolbar.reset();
  gDeveloper = false;
}

}  // namespace mdl_Startup
}  // namespace vix::screenserver
