/*
 * Builds the floating bar and runs its commands one step later. A button click, or a close request
 * from the window manager, only stores the mode-qualified command in pending_ and starts
 * tmr_ExecLater. The timer's tick hands that command to the module framework while the bar is not
 * top-most. The constructor lays out the logo, command bar and status line in twips. onLoad needs
 * the form already owned by a shared pointer: it registers the module, applies the server colour
 * in mode 0, and sizes and centres the window. Dragging goes through Form_MouseDown/Move/Up,
 * called from the form's own mouse events or the logo's filtered ones, and shares the drag fields.
 */
#include "screenserver/app/frm_AppToolbar.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFont>
#include <QIcon>
#include <QMouseEvent>

#include <algorithm>
#include <cmath>

#include "platform/forms/Controls.h"
#include "platform/forms/Fonts.h"
#include "platform/forms/IconTheme.h"
#include "platform/forms/QtText.h"
#include "platform/forms/Twips.h"
#include "suite/core/CoreApp.h"
#include "suite/core/CoreDisplay.h"

namespace vix::screenserver {

namespace {

// One command button: the key that commandOf turns into a command on click, the icon name and the
// tooltip text.
struct ToolbarKey {
  const char16_t* key;
  const char16_t* icon;
  const char16_t* tooltip;
};

// Buttons in bar order. Keys without a colon get the mode's prefix in commandOf: "SOURCE" becomes
// "CLIENT:SOURCE" in mode 1 and "SERVER:SOURCE" in mode 0, while "TOOLS:SAVE" runs as written.
constexpr ToolbarKey kKeys[] = {
    {u"SOURCE", u"tv", u"Wählen, welche Quelle angezeigt werden soll"},
    {u"TOOLS:SAVE", u"save", u"Screenshot machen und speichern"},
    {u"TOOLS:IMAGES", u"folder", u"Gespeicherte Screenshots anzeigen"},
    {u"CLIENT:SEND", u"network", u"Screenshot an Gruppenleiter senden"},
    {u"TOOLS:DRAW", u"pen", u"Aktuelles Bild mit Kommentaren oder Einzeichnungen versehen"},
    {u"SETTINGS", u"settings", u"Einstellungen"},
    {u"APP:QUIT", u"off", u"Beenden"},
};

// Rounds to the nearest whole twip under the current rounding mode, which by default sends ties to
// even (12112.5 gives 12112), so drag positions stay integers.
int wholeTwips(double pTwips) {
  return static_cast<int>(std::nearbyint(pTwips));
}

}  // namespace

frm_AppToolbar::frm_AppToolbar(AppToolbarContext pContext)
    : Form(QStringLiteral("frm_AppToolbar")), context_(std::move(pContext)) {
  setBorder(Border::None);
  setSystemMenu(false);
  setWindowTitle(QStringLiteral("Lum ScreenServer"));
  setWindowIcon(QIcon(forms::themeIcon(QStringLiteral("camera-photo"), 32)));
  forms::setBackColor(*this, kClientColour);

  lab_Logo = new forms::Label(this);
  forms::nameControl(*lab_Logo, QStringLiteral("lab_Logo"));
  lab_Logo->setText(QStringLiteral("Lum"));
  lab_Logo->setFont(forms::font(QStringLiteral("Tahoma"), 14.25, true));
  lab_Logo->setTransparent(true);
  forms::setForeColor(*lab_Logo, Qt::white);
  forms::setTwipsGeometry(*lab_Logo, 120, 60, 390, 345);
  // The installed face is wider than Tahoma: the logo grows towards the bar, never under it,
  // and where even that room is too small it takes a smaller size of its face.
  const int logoRoom = forms::pixelsFromTwips(720) - lab_Logo->x();
  // Shrinks the face by 0.25 pt per step while the text is wider than the room, and stops at 8 pt
  // even if it still does not fit; the width is then capped at logoRoom below.
  for (QFont face = lab_Logo->font(); lab_Logo->textSize(0).width() > logoRoom && face.pointSizeF() > 8;) {
    face.setPointSizeF(face.pointSizeF() - 0.25);
    lab_Logo->setFont(face);
  }
  const int logoNeed = lab_Logo->textSize(0).width();
  // Only widens: a label already wide enough keeps its 390 twips.
  if (logoNeed > lab_Logo->width()) lab_Logo->resize(std::min(logoNeed, logoRoom), lab_Logo->height());
  lab_Logo->installEventFilter(this);

  bar_Tools = new ctl_UICommandbar(this, ctl_UICommandbar::Orientation::Horizontal);
  forms::nameControl(*bar_Tools, QStringLiteral("bar_Tools"));
  bar_Tools->backColor(kClientColour);
  forms::setTwipsGeometry(*bar_Tools, 720, 0, 3855, 495);
  for (const ToolbarKey& key : kKeys) bar_Tools->buttons().add(key.key, key.icon, key.tooltip);
  // The click only records the command; running it is left to tmr_ExecLater.
  connect(bar_Tools, &ctl_UICommandbar::click, this, [this](const Text& pKey) { bar_Tools_Click(pKey); });
  bar_Tools->installEventFilter(this);

  lab_Info = new forms::Label(this);
  forms::nameControl(*lab_Info, QStringLiteral("lab_Info"));
  lab_Info->setText(QStringLiteral("Server wird vorbereitet..."));
  lab_Info->setFont(forms::font(QStringLiteral("Tahoma"), 8.25));
  lab_Info->setTransparent(true);
  forms::setForeColor(*lab_Info, Qt::white);
  // The window is as wide as bar_Tools (4575 twips): the line ends at the window's edge instead
  // of running under it, and a line longer than that is cut with "…" (its tooltip holds all).
  forms::setTwipsGeometry(*lab_Info, 60, 540, 4575 - 60, 255);
  lab_Info->setElideText(true);
  lab_Info->installEventFilter(this);

  tmr_ExecLater = new forms::Timer(this);
  tmr_ExecLater->setObjectName(QStringLiteral("tmr_ExecLater"));
  // Stays off until a click, and each tick switches it off again, so one click runs one command.
  tmr_ExecLater->setEnabled(false);
  tmr_ExecLater->setInterval(kExecLaterInterval);
  connect(tmr_ExecLater, &forms::Timer::tick, this, [this] { tmr_ExecLater_Timer(); });
}

frm_AppToolbar::~frm_AppToolbar() = default;

void frm_AppToolbar::onLoad() {
  module_ = std::make_shared<OmbrModule>();
  module_->name = u"TOOLBAR";
  // shared_from_this needs the form to be owned by a shared pointer already; otherwise it throws
  // std::bad_weak_ptr.
  if (context_.ombr) context_.ombr->modules().add(shared_from_this());

  // Mode 0 recolours the form and the bar; any other mode keeps kClientColour from the
  // constructor.
  if (context_.mode == 0) {
    back_ = kServerColour;
    forms::setBackColor(*this, back_);
    bar_Tools->backColor(back_);
  }

  // The client height runs to the status line's bottom plus two pixels; the width is the bar's
  // right edge, 720 + 3855 = 4575 twips.
  const double height =
      forms::topTwips(*lab_Info) + forms::heightTwips(*lab_Info) + 2 * forms::twipsPerPixelY();
  const double width = forms::leftTwips(*bar_Tools) + forms::widthTwips(*bar_Tools);
  setClientSizeTwips(width, height);

  if (MonitorRef primary = hMonitors().primary()) {
    primary->unit(kUnitTwips);
    // Centred horizontally at the monitor's top: a monitor 28800 twips wide with its left at 0
    // gives a left of (28800 - 4575) / 2 = 12112.5. Without a primary monitor the window keeps its
    // place.
    moveTwips(primary->left() + (primary->width() - width) / 2, primary->top());
  }

  // The send button is shown only in mode 1.
  bar_Tools->buttons().item(u"CLIENT:SEND")->visible(context_.mode == 1);
  bar_Tools->refresh();

  hTopmost(true);
}

void frm_AppToolbar::MODULE_EXECUTE(OmbrFramework&, bool& rDone, Variant&, const Text& pCmd,
                                    cls_PropertyList&, const Variant&) {
  // Only "QUIT" is handled here; for every other command rDone goes back to false.
  rDone = true;
  if (pCmd == u"QUIT") {
    // The core shuts down before the end callback runs, which tmr_ExecLater_Timer later sees
    // through shutdownDone().
    core().app().shutdown();
    if (context_.end) {
      context_.end(0);
    } else {
      QCoreApplication::exit(0);
    }
    return;
  }
  rDone = false;
}

void frm_AppToolbar::setInfo(const Text& pText) {
  lab_Info->setText(toQString(pText));
}

void frm_AppToolbar::sourceSelected(bool pSelected) {
  bar_Tools->buttons().item(u"SOURCE")->selected(pSelected);
  bar_Tools->refresh();
}

Text frm_AppToolbar::commandOf(const Text& pKey, int32_t pMode) {
  if (pKey.find(u':') != Text::npos) return pKey;
  return (pMode != 0 ? Text(u"CLIENT:") : Text(u"SERVER:")) + pKey;
}

void frm_AppToolbar::bar_Tools_Click(const Text& pKey) {
  pending_ = commandOf(pKey, context_.mode);
  tmr_ExecLater->setEnabled(true);
}

void frm_AppToolbar::closeEvent(QCloseEvent* pEvent) {
  // The program's own unload closes the bar; any other close request is the window manager's.
  if (!unloadingByCode()) {
    pEvent->ignore();
    // The window stays open, and the quit runs through the same delayed path as the off button;
    // the key already has a colon, so it runs as "APP:QUIT" in both modes.
    bar_Tools_Click(u"APP:QUIT");
    return;
  }
  Form::closeEvent(pEvent);
}

void frm_AppToolbar::tmr_ExecLater_Timer() {
  // Switched off first, so the tick runs once per click; a second click before the tick only
  // replaces pending_.
  tmr_ExecLater->setEnabled(false);
  // The bar is not top-most while the command runs, and pending_ still holds the command until
  // execute returns.
  hTopmost(false);
  const Text command = pending_;
  if (context_.ombr) context_.ombr->execute(command);
  pending_.clear();
  // Top-most is set again unless the command shut the core down.
  if (!core().app().shutdownDone()) hTopmost(true);
}

void frm_AppToolbar::Form_MouseDown() {
  // Drag start: the mouse in screen pixels and the window's position in whole twips.
  dragMouse_ = hMouse();
  dragLeft_ = wholeTwips(forms::twipsFromPixels(x()));
  dragTop_ = wholeTwips(forms::twipsFromPixels(y()));
  dragging_ = true;
}

void frm_AppToolbar::Form_MouseMove() {
  if (!dragging_) return;
  const QPoint mouse = hMouse();
  // New position = start + mouse delta in pixels × twips per pixel. A start left of 12113 and a
  // move of 10 pixels right at 15 twips per pixel gives 12263.
  int left = wholeTwips(dragLeft_ + double(mouse.x() - dragMouse_.x()) * forms::twipsPerPixelX());
  int top = wholeTwips(dragTop_ + double(mouse.y() - dragMouse_.y()) * forms::twipsPerPixelY());

  // When no monitor is found, the raw position is used.
  const MonitorRef monitor =
      hMonitors().fromPoint(left / forms::twipsPerPixelX(), top / forms::twipsPerPixelY(), kMonitorNearest);
  if (monitor) {
    monitor->unit(kUnitTwips);
    const int height = forms::twipsFromPixels(this->height());
    const int width = forms::twipsFromPixels(this->width());
    // Within two window heights of the monitor's top the bar sticks to the top, and within two
    // heights of the bottom it sits flush on the bottom. With a height of 810 and the top at 0, a
    // top of 1500 becomes 0.
    if (top < monitor->top() + 2 * height) {
      top = wholeTwips(monitor->top());
    } else if (monitor->bottom() - 2 * height < top) {
      top = wholeTwips(monitor->bottom() - height);
    }
    // Left edge first, then right, so a window wider than the monitor ends up on the right edge.
    if (left < monitor->left()) left = wholeTwips(monitor->left());
    if (left + width > monitor->right()) left = wholeTwips(monitor->right() - width);
  }
  moveTwips(left, top);
}

void frm_AppToolbar::Form_MouseUp() {
  dragging_ = false;
}

void frm_AppToolbar::mousePressEvent(QMouseEvent* event) {
  Form_MouseDown();
  event->accept();
}

void frm_AppToolbar::mouseMoveEvent(QMouseEvent* event) {
  Form_MouseMove();
  event->accept();
}

void frm_AppToolbar::mouseReleaseEvent(QMouseEvent* event) {
  Form_MouseUp();
  event->accept();
}

bool frm_AppToolbar::eventFilter(QObject* pWatched, QEvent* pEvent) {
  const QEvent::Type type = pEvent->type();
  const bool mouse = type == QEvent::MouseButtonPress || type == QEvent::MouseMove ||
                     type == QEvent::MouseButtonRelease || type == QEvent::MouseButtonDblClick;
  // Non-mouse events go to the base filter.
  if (!mouse) return Form::eventFilter(pWatched, pEvent);
  // Only the logo drives dragging; a double-click starts a drag as a press does.
  if (pWatched == lab_Logo) {
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) Form_MouseDown();
    if (type == QEvent::MouseMove) Form_MouseMove();
    if (type == QEvent::MouseButtonRelease) Form_MouseUp();
  }
  // Every mouse event on a watched control (logo, bar, status line) is consumed here, so none of
  // them reaches that control.
  return true;
}

// The context's providers are used when set; otherwise the core's display services are used. The
// same rule holds for hMouse and hTopmost.
CoreMonitors frm_AppToolbar::hMonitors() const {
  return context_.monitors ? context_.monitors() : core().display().monitors();
}

QPoint frm_AppToolbar::hMouse() const {
  if (context_.mouse) return context_.mouse();
  return QPoint(core().display().mouseX(), core().display().mouseY());
}

void frm_AppToolbar::hTopmost(bool pOn) {
  if (context_.topmost) {
    context_.topmost(this, pOn);
  } else {
    core().display().topMost(this, pOn);
  }
}

}  // namespace vix::screenserver
