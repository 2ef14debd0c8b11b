/*
 * Implements the window toolbox: title search, window texts and classes, activation and stacking,
 * parents, input transparency and opacity, screen positions, dragging and the wallpaper. Many
 * members first ask ownWidget whether a handle is one of the program's own forms and go through Qt
 * for it; other handles go to the x11 helpers as X window ids cast to 32 bits. hSearch and
 * hSearchWindow write their results into prefixTitle_, prefixHandle_, exactTitle_ and
 * exactHandle_, which SEARCHAPP and SEARCHNAME read straight afterwards. MOVE runs its own loop of
 * pumped events until the mouse button is released and only then moves the form.
 */
#include "winui/cls_APIGUI.h"

#include <QApplication>
#include <QEvent>
#include <QImage>
#include <QMouseEvent>
#include <QPointer>
#include <QRegion>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <thread>

#include "corelib/cls_Registry.h"
#include "corelib/cls_String.h"
#include "platform/forms/QtText.h"
#include "platform/forms/SystemMessageBox.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/Locale.h"
#include "platform/runtime/Pump.h"
#include "platform/runtime/Trap.h"
#include "platform/winpath/WinPath.h"
#include "platform/x11/Pointer.h"
#include "platform/x11/Windows.h"
#include "winui/GuiObject.h"
#include "winui/services/cls_API.h"

namespace vix {

namespace {

// The limit for one window search; hBudgetSpent measures it from searchStart_, which hSearch sets.
constexpr std::chrono::seconds kSearchBudget{5};
constexpr auto kSubwinPause = std::chrono::milliseconds(10);

// The text an ANSI window call hands over: Windows-1252, cut to the buffer's length.
Text ansiText(const std::string& utf8, size_t maxLength) {
  // The round trip through the ANSI code page keeps only what Windows-1252 can hold.
  Text t = fromAnsi(toAnsi(fromUtf8(utf8)));
  // E.g. a 60-character title with maxLength 49 keeps its first 49 characters.
  if (t.size() > maxLength) t.resize(maxLength);
  return t;
}

// A handle is the X window id cast to 32 bits; idOf casts it back.
int32_t handleOf(x11::WindowId id) {
  return static_cast<int32_t>(id);
}

x11::WindowId idOf(int32_t handle) {
  return static_cast<x11::WindowId>(handle);
}

// The drag frame of MOVE: a window of our own, 3 pixels of frame and nothing inside.
class MoveFrame : public QWidget {
 public:
  // Frameless, on top, outside the window manager, transparent for input and never taking focus,
  // so the pointer and the keyboard stay with the dragged form.
  MoveFrame()
      : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                             Qt::X11BypassWindowManagerHint | Qt::WindowTransparentForInput |
                             Qt::WindowDoesNotAcceptFocus | Qt::Tool) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(255, 255, 15));
    setPalette(p);
    setAutoFillBackground(true);
  }
  // left, top, right, bottom: right and bottom one past the frame.
  void place(int left, int top, int right, int bottom) {
    // At least one pixel each way, so an empty or inverted rectangle still gives a valid geometry;
    // e.g. left 10 and right 110 give w 100.
    int w = std::max(1, right - left);
    int h = std::max(1, bottom - top);
    setGeometry(left, top, w, h);
    QRegion outer(0, 0, w, h);
    // Only a 3-pixel band stays visible: for w 100 and h 50 the hole is 94 by 44 at (3, 3); when a
    // side is 6 pixels or less the whole window stays solid.
    setMask(w > 6 && h > 6 ? outer.subtracted(QRegion(3, 3, w - 6, h - 6)) : outer);
    // Shown on the first placement only; later calls just move and reshape it.
    if (!isVisible()) show();
  }
};

// Ends MOVE on the watched form's mouse-up event.
class MouseUpWatch : public QObject {
 public:
  // Holds a reference to the caller's flag, so the flag must outlive the filter.
  explicit MouseUpWatch(bool& moving) : moving_(moving) {}
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonRelease) moving_ = false;
    // Never swallows the event: the release still reaches the form.
    return false;
  }

 private:
  bool& moving_;
};

// What of a picture is not the key colour, row by row.
QRegion hVisibleRegion(const QImage& picture, QRgb key) {
  // Converted so that every scan line can be read as QRgb values.
  QImage image = picture.convertToFormat(QImage::Format_RGB32);
  QRegion region;
  for (int y = 0; y < image.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    int x = 0;
    while (x < image.width()) {
      while (x < image.width() && (line[x] & 0xFFFFFF) == (key & 0xFFFFFF)) ++x;
      int start = x;
      while (x < image.width() && (line[x] & 0xFFFFFF) != (key & 0xFFFFFF)) ++x;
      // Each run of non-key pixels becomes a one-row rectangle; e.g. a row key, A, A, key, B gives
      // runs [1, 3) and [4, 5). The run is empty when the row ends in key pixels.
      if (x > start) region += QRect(start, y, x - start, 1);
    }
  }
  return region;
}

}  // namespace

// One instance for the process, created on first use, so the search results and moving_ are shared
// by every caller.
cls_APIGUI& cls_API::GUI() {
  static cls_APIGUI part;
  return part;
}

// --- the window search -------------------------------------------------------------------

bool cls_APIGUI::hBudgetSpent() const {
  return std::chrono::steady_clock::now() - searchStart_ > kSearchBudget;
}

// Takes the windows of one level from pIndex on, top first; windows whose tree links cannot be
// read are skipped. A title starting with the name and a space counts as a prefix match (name
// NOTEPAD matches "NOTEPAD DOC"), and it is checked before the exact match; either ends this
// level.
void cls_APIGUI::hSearchWindow(const std::vector<uint32_t>& pLevel, size_t pIndex, const Text& pName) {
  const Text prefix = pName + u" ";
  for (; pIndex < pLevel.size(); ++pIndex) {
    const x11::WindowId w = pLevel[pIndex];
    if (auto links = x11::treeLinks(w)) {
      // GetWindowTextA into 50 characters: at most 49.
      const Text text = upper(ansiText(x11::windowName(w), 49));
      if (text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0) {
        prefixTitle_ = text;
        prefixHandle_ = handleOf(w);
        return;
      }
      // Exact means equal after trimming the title only; pName is not trimmed.
      if (trim(text) == pName) {
        exactTitle_ = text;
        exactHandle_ = handleOf(w);
        return;
      }
      // The child's level ends on its own match; this level goes on.
      if (!links->childrenTopFirst.empty()) hSearchWindow(links->childrenTopFirst, 0, pName);
    }
    // Checked after each window, so a level always looks at least at its first window, and every
    // level still open stops once the budget is spent.
    if (hBudgetSpent()) return;
  }
}

// Clears both results first, so a search that finds nothing leaves empty titles and handle 0.
void cls_APIGUI::hSearch(const Text& pName, QWidget* pWindow) {
  searchStart_ = std::chrono::steady_clock::now();
  prefixTitle_.clear();
  exactTitle_.clear();
  prefixHandle_ = 0;
  exactHandle_ = 0;
  // Without a window the search starts nowhere and returns with nothing found.
  x11::WindowId start = pWindow ? idOf(hwndOf(*pWindow->window())) : 0;
  // The form's top-level window in the root's stacking order: under a window manager its frame.
  x11::WindowId root = x11::rootWindow();
  // Climbs at most 64 parents and stops at the window whose parent is the root (or 0).
  for (int depth = 0; start && depth < 64; ++depth) {
    auto links = x11::treeLinks(start);
    if (!links || links->parent == root || links->parent == 0) break;
    start = links->parent;
  }
  // Without an X server the root is 0 and nothing is searched.
  if (!start || !root) return;
  auto links = x11::treeLinks(start);
  if (!links) return;
  auto up = x11::treeLinks(links->parent);
  if (!up) return;
  // The form's top-level window is the first one checked; windows above it in the stacking order
  // are never visited.
  auto it = std::find(up->childrenTopFirst.begin(), up->childrenTopFirst.end(), start);
  if (it == up->childrenTopFirst.end()) return;
  // The name is upper-cased once here for every level.
  hSearchWindow(up->childrenTopFirst, static_cast<size_t>(it - up->childrenTopFirst.begin()), upper(pName));
}

// A prefix match wins over an exact one; -1 when neither was found.
int32_t cls_APIGUI::SEARCHAPP(const Text& pName, QWidget* pWindow) {
  hSearch(pName, pWindow);
  if (!prefixTitle_.empty()) return prefixHandle_;
  if (!exactTitle_.empty()) return exactHandle_;
  return -1;
}

// With no match the name comes back as given, not upper-cased.
Text cls_APIGUI::SEARCHNAME(const Text& pName, QWidget* pWindow) {
  hSearch(pName, pWindow);
  if (!prefixTitle_.empty()) return prefixTitle_;
  if (!exactTitle_.empty()) return exactTitle_;
  return pName;
}

// --- texts and classes -------------------------------------------------------------------

void cls_APIGUI::DEBUGHWND(int32_t pHandle) {
  // The handle as unsigned hexadecimal, e.g. -1 shows as FFFFFFFF.
  QString text = QString::number(static_cast<uint32_t>(pHandle), 16).toUpper() + QStringLiteral(": '") +
                 toQString(CLASSNAME(pHandle)) + QStringLiteral("'");
  forms::systemMessageBox(text, toQString(WINDOWTEXT(pHandle)), forms::SystemButtons::Ok,
                          forms::SystemIcon::None);
}

Text cls_APIGUI::CLASSNAME(int32_t pHandle) {
  // Cut to 99 characters, as the window text is.
  return ansiText(x11::windowClass(idOf(pHandle)), 99);
}

Text cls_APIGUI::WINDOWTEXT(int32_t pHandle) {
  // Own forms by their Qt title, others by their X window name.
  if (QWidget* own = ownWidget(pHandle)) return ansiText(own->windowTitle().toStdString(), 99);
  return ansiText(x11::windowName(idOf(pHandle)), 99);
}

void cls_APIGUI::WINDOWTEXT(int32_t pHandle, const Text& pNewTitle) {
  // The ANSI call ends the text at a NUL and sees only what Windows-1252 can hold.
  Text title = fromAnsi(toAnsi(pNewTitle.substr(0, pNewTitle.find(u'\0'))));
  if (QWidget* own = ownWidget(pHandle)) {
    own->setWindowTitle(toQString(title));
    return;
  }
  x11::setWindowName(idOf(pHandle), toUtf8(title));
}

// Each pass reads the parent's direct children top first and returns the first whose trimmed title
// and class both match. With patterns, STRING().MATCH decides and the class is always compared
// case-sensitively. pWaitTime counts whole seconds from the first pass; once more than that has
// passed at the end of a pass, the answer is 0.
int32_t cls_APIGUI::SUBWIN(int32_t pHandleParent, const Text& pTitle, const Text& pClass, bool pIgnoreCases,
                           bool pUsePatterns, int32_t pWaitTime) {
  const auto start = std::chrono::steady_clock::now();
  const Text title = trim(pTitle);
  const Text cls = trim(pClass);
  for (;;) {
    for (x11::WindowId child : x11::childrenTopFirst(idOf(pHandleParent))) {
      Text text = trim(WINDOWTEXT(handleOf(child)));
      Text name = trim(CLASSNAME(handleOf(child)));
      bool found;
      if (pUsePatterns) {
        found = STRING().MATCH(text, title, pIgnoreCases, 1) && STRING().MATCH(name, cls, false, 1);
      } else if (pIgnoreCases) {
        found = upper(text) == upper(title) && upper(name) == upper(cls);
      } else {
        found = text == title && name == cls;
      }
      if (found) return handleOf(child);
    }
    if (std::chrono::steady_clock::now() - start > std::chrono::seconds(pWaitTime)) return 0;
    std::this_thread::sleep_for(kSubwinPause);
  }
}

// --- activation, stacking, attention -----------------------------------------------------

void cls_APIGUI::ACTIVATE(int32_t pHandle) {
  // Own forms through Qt, others through the X server's activation.
  if (QWidget* own = ownWidget(pHandle)) {
    own->activateWindow();
    return;
  }
  x11::activateWindow(idOf(pHandle));
}

// Events are pumped between the steps, so each step sees the window system's answer to the one
// before.
void cls_APIGUI::FOCUS(QWidget* pWindow) {
  if (!pWindow) return;
  // The window is put at its own position and size and raised to the top; Qt knows both.
  pWindow->raise();
  ACTIVATE(hwndOf(*pWindow));
  pumpEvents();
  pWindow->activateWindow();
  pumpEvents();
  pWindow->setFocus();
  pumpEvents();
  pWindow->setFocus();
}

void cls_APIGUI::TOPMOST(QWidget* pWindow, bool pAlwaysOnTop) {
  if (!pWindow) return;
  QWidget* form = pWindow->window();
  if (QWindow* handle = form->windowHandle()) {
    // On the native window when there is one, otherwise on the widget, where it takes effect when
    // the window is created.
    handle->setFlag(Qt::WindowStaysOnTopHint, pAlwaysOnTop);
  } else {
    form->setWindowFlag(Qt::WindowStaysOnTopHint, pAlwaysOnTop);
  }
  // Qt changes the state of a window that is already on the screen only when it is shown
  // again; the window manager is told at once.
  if (int32_t h = hwndOf(*form)) x11::setWindowState(idOf(h), "_NET_WM_STATE_ABOVE", pAlwaysOnTop);
}

void cls_APIGUI::FLASH(int32_t pHandle, bool pInvert) {
  // pInvert true asks for attention, false withdraws it.
  x11::setWindowState(idOf(pHandle), "_NET_WM_STATE_DEMANDS_ATTENTION", pInvert);
}

// --- parents -----------------------------------------------------------------------------

int32_t cls_APIGUI::PARENT(int32_t pHandle) {
  return handleOf(x11::parentWindow(idOf(pHandle)));
}

void cls_APIGUI::PARENT(int32_t pHandle, int32_t pHandleParent) {
  x11::reparentWindow(idOf(pHandle), idOf(pHandleParent));
}

// The root window stands for the desktop.
int32_t cls_APIGUI::DESKTOP() {
  return handleOf(x11::rootWindow());
}

// --- click-through and transparency ------------------------------------------------------

bool cls_APIGUI::TRANSPARENT(int32_t pHandle) {
  // Without an X server own forms answer from Qt's input flag; otherwise the X server is asked for
  // every window.
  if (QWidget* own = ownWidget(pHandle); own && !x11::available()) {
    return own->windowHandle() && own->windowHandle()->flags().testFlag(Qt::WindowTransparentForInput);
  }
  return x11::inputTransparent(idOf(pHandle));
}

void cls_APIGUI::TRANSPARENT(int32_t pHandle, bool pTransparent) {
  if (QWidget* own = ownWidget(pHandle)) {
    if (QWindow* handle = own->windowHandle()) handle->setFlag(Qt::WindowTransparentForInput, pTransparent);
  }
  // The window manager's frame is shaped too, which Qt leaves alone.
  x11::setInputTransparent(idOf(pHandle), pTransparent);
}

void cls_APIGUI::TRANSPARENCY(int32_t pHWND, int32_t pTransparency, int32_t pTransparencyMode,
                              int32_t pColorKey) {
  // pTransparency is clamped to 0..255 and turned into opacity: 100 gives 155, and 0 gives 255,
  // which is not layered, so the opacity is 1.0 and any mask is cleared.
  const int opacity = 255 - std::clamp(pTransparency, 0, 255);
  const bool layered = opacity < 255;
  // Bit 1 of the mode asks for the colour key and bit 2 for the alpha; mode 3 asks for both.
  const bool useKey = layered && (pTransparencyMode & 1);
  const bool useAlpha = layered && (pTransparencyMode & 2);
  if (QWidget* own = ownWidget(pHWND)) {
    // E.g. opacity 155 gives 155 / 255, about 0.61.
    own->setWindowOpacity(useAlpha ? opacity / 255.0 : 1.0);
    if (useKey) {
      // The colour key in the platform's layout: red in the low byte.
      QColor key(pColorKey & 0xFF, (pColorKey >> 8) & 0xFF, (pColorKey >> 16) & 0xFF);
      // The mask is cut from what the window shows now; later repaints leave it as it is.
      own->setMask(hVisibleRegion(own->grab().toImage(), key.rgb()));
    } else {
      own->clearMask();
    }
    return;
  }
  // nullopt takes a foreign window's opacity setting away.
  x11::setWindowOpacity(idOf(pHWND), useAlpha ? std::optional<int>(opacity) : std::nullopt);
}

// --- positions ---------------------------------------------------------------------------

void cls_APIGUI::POSITION(int32_t pObjectOrHWND, int32_t& pcX1, int32_t& pcY1, int32_t& pcX2, int32_t& pcY2) {
  // A handle the X server does not know and that is not an own form leaves 0, 0, 0, 0.
  pcX1 = pcY1 = pcX2 = pcY2 = 0;
  if (auto r = x11::windowRect(idOf(pObjectOrHWND))) {
    pcX1 = r->left;
    pcY1 = r->top;
    pcX2 = r->right;
    pcY2 = r->bottom;
    return;
  }
  if (QWidget* own = ownWidget(pObjectOrHWND)) {
    QRect f = own->frameGeometry();
    pcX1 = f.left();
    pcY1 = f.top();
    // Right and bottom one past the frame, as the X rectangle has them: left 10 and width 100 give
    // 110.
    pcX2 = f.left() + f.width();
    pcY2 = f.top() + f.height();
  }
}

void cls_APIGUI::POSITION(QWidget* pObjectOrHWND, int32_t& pcX1, int32_t& pcY1, int32_t& pcX2,
                          int32_t& pcY2) {
  pcX1 = pcY1 = pcX2 = pcY2 = 0;
  if (!pObjectOrHWND) return;
  // A control with its own native window is measured as a window.
  if (int32_t h = hwndOf(*pObjectOrHWND)) {
    POSITION(h, pcX1, pcY1, pcX2, pcY2);
    return;
  }
  // A windowless control: its position up the chain of containers, in twips.
  const QWidget& control = *pObjectOrHWND;
  double x = 0;
  double y = 0;
  const QWidget* o = &control;
  // Offsets in twips are summed up to the form, rounding half to even at each step.
  while (!isTopLevel(*o)) {
    x = roundHalfEven(x + leftTwips(*o));
    y = roundHalfEven(y + topTwips(*o));
    o = o->parentWidget();
  }
  // o is the form: its border and title lie between its outer and inner size.
  const double b = (widthTwips(*o) - scaleWidthTwips(*o)) / 2.0;
  x = x + leftTwips(*o) + b;
  // Height minus inner height holds the title and both borders; taking one border b off leaves the
  // title and the top border above the inner area.
  y = y + topTwips(*o) + (heightTwips(*o) - scaleHeightTwips(*o)) - b;
  const double right = x + widthTwips(control);
  const double bottom = y + heightTwips(control);
  // Twips to pixels; e.g. at 15 twips per pixel x 1500 gives 100, and right 3000 gives 200 - 1 =
  // 199, the last pixel.
  pcX1 = static_cast<int32_t>(roundHalfEven(x / twipsPerPixelX()));
  pcY1 = static_cast<int32_t>(roundHalfEven(y / twipsPerPixelY()));
  pcX2 = static_cast<int32_t>(roundHalfEven(right / twipsPerPixelX() - 1));
  pcY2 = static_cast<int32_t>(roundHalfEven(bottom / twipsPerPixelY() - 1));
}

// --- dragging ----------------------------------------------------------------------------

void cls_APIGUI::MOVE(QWidget* pWindow) {
  if (!pWindow) return;
  QWidget* form = pWindow->window();
  // Without an X server there is no pointer state and nothing happens.
  auto pointer = x11::pointerState();
  if (!pointer) return;
  // The pointer's offset inside the form, kept for the whole drag.
  const int grabX = pointer->x - POSLEFT(form);
  const int grabY = pointer->y - POSTOP(form);
  form->repaint();
  // The form's position and size in twips; the frame is drawn in pixels from them.
  double left = leftTwips(*form);
  double top = topTwips(*form);
  const double width = widthTwips(*form);
  const double height = heightTwips(*form);
  const double tx = twipsPerPixelX();
  const double ty = twipsPerPixelY();
  // The frame lives on the stack and disappears when MOVE returns.
  MoveFrame frame;
  auto drawFrame = [&](double l, double t) {
    frame.place(static_cast<int>(roundHalfEven(l / tx)), static_cast<int>(roundHalfEven(t / ty)),
                static_cast<int>(roundHalfEven((l + width) / tx)),
                static_cast<int>(roundHalfEven((t + height) / ty)));
  };
  drawFrame(left, top);

  MouseUpWatch watch(moving_);
  // Notices a form destroyed while events are pumped in the loop.
  QPointer<QWidget> watched(form);
  form->installEventFilter(&watch);
  moving_ = true;
  double newLeft = left;
  double newTop = top;
  while (moving_) {
    // Ten rounds of events, then a 10 ms pause, per pass.
    for (int i = 0; i < 10; ++i) pumpEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    pointer = x11::pointerState();
    if (!pointer || !watched) break;
    // E.g. pointer x 300, grab offset 20 and 15 twips per pixel give (300 - 20 - 1) * 15 = 4185
    // twips; the frame is redrawn only when the position changed.
    newLeft = roundHalfEven((pointer->x - grabX - 1) * tx);
    newTop = roundHalfEven((pointer->y - grabY - 1) * ty);
    if (newLeft != left || newTop != top) {
      drawFrame(newLeft, newTop);
      left = newLeft;
      top = newTop;
    }
    // Released outside the form, the button never reaches it: the pointer tells.
    if (!pointer->anyButtonDown) moving_ = false;
  }
  // Cleared on every way out of the loop, including the breaks.
  moving_ = false;
  if (watched) {
    form->removeEventFilter(&watch);
    frame.hide();
    // The form lands at the last position computed, its start position if the pointer never moved.
    moveTwips(*form, newLeft, newTop);
  }
}

// --- the wallpaper -----------------------------------------------------------------------

void cls_APIGUI::WALLPAPER(const Text& pFile) {
  if (pFile.empty()) {
    // An empty name takes the root background away.
    x11::setRootBackground({}, 0, 0);
  } else if (auto size = x11::screenSize()) {
    std::string path;
    // path is filled only when the conversion inside trap returns.
    trap("api", [&] { path = winpath::toNative(pFile); });
    QImage picture;
    if (!path.empty() && picture.load(QString::fromStdString(path))) {
      // Stretched to the full screen, aspect ratio ignored.
      QImage scaled =
          picture.scaled(size->width, size->height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
              .convertToFormat(QImage::Format_ARGB32);
      // Copied row by row into a tight width-by-height array of 32-bit pixels.
      std::vector<uint32_t> pixels(size_t(scaled.width()) * size_t(scaled.height()));
      for (int y = 0; y < scaled.height(); ++y) {
        const auto* line = reinterpret_cast<const uint32_t*>(scaled.constScanLine(y));
        std::copy(line, line + scaled.width(), pixels.begin() + ptrdiff_t(y) * scaled.width());
      }
      x11::setRootBackground(pixels, scaled.width(), scaled.height());
    }
  }
  // The name is stored in every case, also when it is empty or its picture failed to load.
  REGISTRY().STORE().STRINGVAL(HKEY_CURRENT_USER, u"Control Panel\\Desktop\\Wallpaper", pFile);
}

}  // namespace vix
