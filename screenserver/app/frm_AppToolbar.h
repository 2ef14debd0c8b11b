// LumScreenServer's floating toolbar: a frameless, top-most bar at the top of the primary
// monitor with the logo, the command buttons and the status line; also the module "TOOLBAR".
//
// A click only stores the button's command; the timer tmr_ExecLater runs it 100 ms later
// through the module framework, with the top-most state taken away while it runs. The bar is
// dragged by its surface or its logo and sticks to the edges of the nearest monitor.
//
// Chosen where the suite leaves it open, or where this build differs:
// - The screen services (monitors, mouse position, top-most switch) and the end of the
//   process come through the context, the core object's and the program's unless a test
//   hands in its own; the drag handlers read the mouse from there, not from the event.
// - The nearest monitor of a point in twips is looked up at that point converted to pixels.
// - The status line lab_Info and the command bar's free space take no part in dragging
//   (they swallow their mouse presses), as controls with handlers of their own would.
// - After a command that shut the core down (the program's end) the top-most state is not
//   set again: the window is about to go.
// - The window icon is Breeze's "camera-photo".
// - A close request of the window manager is a click on the off button ("APP:QUIT").
// - The logo's label grows to its text, up to the command bar, where the installed face
//   is wider than the one the layout was made for.
// - The status line ends at the window's right edge (the window is 4575 twips wide, the line
//   starts 60 twips in) and a line longer than that is cut with "…", its tooltip holding it all.
#pragma once

#include <QColor>
#include <QPoint>

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/forms/Form.h"
#include "platform/forms/Label.h"
#include "platform/forms/Timer.h"
#include "platform/runtime/Text.h"
#include "platform/runtime/Variant.h"
#include "suite/core/CoreMonitor.h"
#include "suite/ombr/OmbrFramework.h"
#include "suite/ombr/OmbrModule.h"
#include "suite/ombr/cls_OmbrModuleInterface.h"
#include "suite/vixui/ctl_UICommandbar.h"

namespace vix::screenserver {

// What the program hands the toolbar.
struct AppToolbarContext {
  OmbrFramework* ombr = nullptr;  // where the buttons' commands go and the module joins
  int32_t mode = 1;               // 0 server mode, 1 client mode
  // The monitors now; empty: the core object's.
  std::function<CoreMonitors()> monitors;
  // The mouse position on the screen in pixels; empty: the core object's.
  std::function<QPoint()> mouse;
  // Top-most on or off; empty: the core object's.
  std::function<void(QWidget*, bool)> topmost;
  // Ends the process after "TOOLBAR:QUIT" (the core's shutdown has run); empty: the event
  // loop is quit.
  std::function<void(int)> end;
};

class frm_AppToolbar : public forms::Form,
                       public cls_OmbrModuleInterface,
                       public std::enable_shared_from_this<frm_AppToolbar> {
 public:
  static inline const QColor kClientColour{0, 106, 181};
  static inline const QColor kServerColour{192, 64, 0};
  static constexpr int kExecLaterInterval = 100;

  // Load it (load() or showModeless()) once it is held by a shared pointer: loading adds it
  // to the framework.
  explicit frm_AppToolbar(AppToolbarContext pContext);
  ~frm_AppToolbar() override;

  forms::Label* lab_Logo;
  ctl_UICommandbar* bar_Tools;
  forms::Label* lab_Info;
  forms::Timer* tmr_ExecLater;

  std::shared_ptr<OmbrModule> MODULE() override { return module_; }
  void MODULE_EXECUTE(OmbrFramework& pOmbr, bool& rDone, Variant& rValue, const Text& pCmd,
                      cls_PropertyList& pParameters, const Variant& pFlags) override;

  // The status line.
  void setInfo(const Text& pText);
  // The "SOURCE" button pressed or not, and the bar redrawn.
  void sourceSelected(bool pSelected);
  // The window's back colour (the mode's).
  QColor backColor() const { return back_; }

  // The command text of a button's key in this mode.
  static Text commandOf(const Text& pKey, int32_t pMode);

  void bar_Tools_Click(const Text& pKey);
  void tmr_ExecLater_Timer();
  void Form_MouseDown();
  void Form_MouseMove();
  void Form_MouseUp();

  const Text& pending() const { return pending_; }
  bool dragging() const { return dragging_; }

 protected:
  void onLoad() override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* pWatched, QEvent* pEvent) override;
  // The bar has no close box, but a window manager closes it anyway (Alt+F4): that ends the
  // program exactly as the off button does, and the bar stays until the end comes.
  void closeEvent(QCloseEvent* pEvent) override;

 private:
  CoreMonitors hMonitors() const;
  QPoint hMouse() const;
  void hTopmost(bool pOn);

  AppToolbarContext context_;
  std::shared_ptr<OmbrModule> module_;
  QColor back_ = kClientColour;
  Text pending_;
  bool dragging_ = false;
  QPoint dragMouse_;
  int dragLeft_ = 0;
  int dragTop_ = 0;
};

}  // namespace vix::screenserver
