// The window toolbox GUI of the API root: finding, naming, shaping and dragging windows, on
// the X server for windows of any program and through Qt for the program's own forms.
//
// Windows are X window ids as 32-bit handles; our own forms are found by their window id
// (QWidget::find) and handled through Qt where Qt can (text, raise, activate, opacity,
// stays-on-top, input transparency). Forms and controls are QWidgets: a control without a
// native window of its own has handle 0 (a windowless control). Without an X server every
// member on foreign windows answers its failure value (0, "", -1, false).
//
// Chosen where the design leaves it open:
// - The window search starts at the form's top-level window in the root's stacking order
//   (under a window manager: its frame), since the form's own window has no siblings inside it.
//   "Next in z-order" is the window below; children are taken from the top down.
// - A title match records the matching window's own handle: the first child, which the
//   walk could also record, is 0 for nearly every X11 top-level window.
// - The search's 5-second budget and SUBWIN's wait run on the steady clock, so a search
//   across midnight ends; SUBWIN sleeps 10 ms between passes, letting no window events run.
// - MOVE draws its drag frame as a small frameless window of our own (an inverted frame on
//   the root window is invisible under compositors), pumps events with a 10 ms pause per
//   round, and also ends when the pointer's buttons are all up, so a release outside the form
//   ends it too; without an X server it returns at once.
// - TRANSPARENCY's colour key works on our own windows, as a mask cut out of the key colour;
//   foreign windows get only the opacity.
#pragma once

#include <chrono>
#include <cstdint>
#include <vector>

#include "platform/runtime/Text.h"
#include "winui/cls_APIGUIMenu.h"

class QWidget;

namespace vix {

class cls_APIGUI {
 public:
  // The public menu object (cls_APIGUIMenu.cpp).
  cls_APIGUIMenu& MENU();

  int32_t SEARCHAPP(const Text& pName, QWidget* pWindow);
  Text SEARCHNAME(const Text& pName, QWidget* pWindow);

  // A system message box with the handle in hexadecimal and the class, titled with the text.
  void DEBUGHWND(int32_t pHandle);
  Text CLASSNAME(int32_t pHandle);
  Text WINDOWTEXT(int32_t pHandle);
  void WINDOWTEXT(int32_t pHandle, const Text& pNewTitle);
  int32_t SUBWIN(int32_t pHandleParent, const Text& pTitle, const Text& pClass, bool pIgnoreCases = true,
                 bool pUsePatterns = true, int32_t pWaitTime = 0);

  void ACTIVATE(int32_t pHandle);
  void FOCUS(QWidget* pWindow);
  void TOPMOST(QWidget* pWindow, bool pAlwaysOnTop = true);
  void FLASH(int32_t pHandle, bool pInvert);
  int32_t PARENT(int32_t pHandle);
  void PARENT(int32_t pHandle, int32_t pHandleParent);
  int32_t DESKTOP();
  bool TRANSPARENT(int32_t pHandle);
  void TRANSPARENT(int32_t pHandle, bool pTransparent);

  // The screen rectangle in pixels of a window handle (right and bottom one past it) or of
  // a form or control (a windowless control's right and bottom are its last pixel).
  void POSITION(int32_t pObjectOrHWND, int32_t& pcX1, int32_t& pcY1, int32_t& pcX2, int32_t& pcY2);
  void POSITION(QWidget* pObjectOrHWND, int32_t& pcX1, int32_t& pcY1, int32_t& pcX2, int32_t& pcY2);
  template <class T>
  int32_t POSTOP(T pObjectOrHWND) {
    return hRect(pObjectOrHWND).y1;
  }
  template <class T>
  int32_t POSLEFT(T pObjectOrHWND) {
    return hRect(pObjectOrHWND).x1;
  }
  template <class T>
  int32_t POSBOTTOM(T pObjectOrHWND) {
    return hRect(pObjectOrHWND).y2;
  }
  template <class T>
  int32_t POSRIGHT(T pObjectOrHWND) {
    return hRect(pObjectOrHWND).x2;
  }
  template <class T>
  int32_t POSWIDTH(T pObjectOrHWND) {
    auto r = hRect(pObjectOrHWND);
    return r.x2 - r.x1 + 1;
  }
  template <class T>
  int32_t POSHEIGHT(T pObjectOrHWND) {
    auto r = hRect(pObjectOrHWND);
    return r.y2 - r.y1 + 1;
  }

  void MOVE(QWidget* pWindow);
  void WALLPAPER(const Text& pFile);
  void TRANSPARENCY(int32_t pHWND, int32_t pTransparency, int32_t pTransparencyMode = 2,
                    int32_t pColorKey = 16711935);

 private:
  struct Rect {
    int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  };
  template <class T>
  Rect hRect(T pObjectOrHWND) {
    Rect r;
    POSITION(pObjectOrHWND, r.x1, r.y1, r.x2, r.y2);
    return r;
  }
  void hSearch(const Text& pName, QWidget* pWindow);
  void hSearchWindow(const std::vector<uint32_t>& pLevel, size_t pIndex, const Text& pName);
  bool hBudgetSpent() const;

  Text prefixTitle_;
  int32_t prefixHandle_ = 0;
  Text exactTitle_;
  int32_t exactHandle_ = 0;
  std::chrono::steady_clock::time_point searchStart_;
  bool moving_ = false;
  cls_APIGUIMenu menu_;
};

}  // namespace vix
