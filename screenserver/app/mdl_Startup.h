// LumScreenServer's program-wide objects and its entry routine: the application module, the
// module of the mode, the module framework, the developer flag and the single windows.
//
// Each object is made on its first use and lives until release (the end of the program's
// main, or of a test), which lets go of all of them in an order that keeps the windows and
// the framework alive as long as a module might still reach them.
#pragma once

#include <memory>

#include "screenserver/app/cApp.h"

namespace vix {
class OmbrFramework;
}  // namespace vix

namespace vix::screenserver {

class cServer;
class cClient;
class frm_AppToolbar;
class frm_AppDraw;
struct AppDrawContext;

extern std::shared_ptr<cApp> gApp;
extern std::shared_ptr<cServer> gServer;
extern std::shared_ptr<cClient> gClient;
extern std::shared_ptr<OmbrFramework> gOmbr;
extern bool gDeveloper;

namespace mdl_Startup {

// Makes gApp (which joins the framework) and runs its INIT; returns once the program's
// windows are up, or at once when the start ended (gApp->ended()).
void Main(AppOptions pOptions);

// gOmbr, made on first use.
OmbrFramework& ombr();

// The toolbar, loaded on first use (which adds the module "TOOLBAR" and makes it the window
// whose monitor the toolbox and the server capture).
frm_AppToolbar& toolbar();
// The toolbar when it is loaded; null otherwise.
frm_AppToolbar* loadedToolbar();

// The annotation window: the one that is open, or a new one made with pContext when none is
// or the last one has unloaded.
frm_AppDraw& drawWindow(const AppDrawContext& pContext);
// The annotation window while one exists and has not unloaded; null otherwise.
frm_AppDraw* loadedDrawWindow();

// Lets go of every program-wide object (windows first, then the modules, then the framework)
// and clears the developer flag.
void release();

}  // namespace mdl_Startup
}  // namespace vix::screenserver
