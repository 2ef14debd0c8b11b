// The menu object MENU of the window toolbox: menu handles of forms and their submenus, and
// pictures on menu items, on Qt menus through a table of handles.
//
// A menu handle stands for a form's menu bar or one of its menus (handles from 0x00E00001
// on, the same for the same menu while it lives); positions count from 0. ICON keeps every
// picture it puts on a menu in one more picture box of the hidden form frm_ResourceAPI
// (array pic_Menu, sized in pixels), which is never unloaded while the program runs.
#pragma once

#include <cstdint>

#include "platform/runtime/Variant.h"

class QObject;
class QWidget;

namespace vix::forms {
class PictureBox;
}

namespace vix {

class cls_APIGUIMenu {
 public:
  // The size of a menu item's picture: the style's small icon size, packed and unpacked as
  // the check-mark dimensions are (width in the low word, height in the high one).
  int32_t ICONSIZEX();
  int32_t ICONSIZEY();
  void ICON(int32_t pMenuHWND, int32_t pPosition, forms::PictureBox* pPictureBox);
  void REDRAW(int32_t pMenuBarHWND);
  Variant MENUHWND(QWidget* pForm);
  Variant SUBMENU(int32_t pMenuHWND, int32_t pPosition);

  // The menu bar or menu of a handle, null when it has gone or never was one.
  static QObject* menuOfHandle(int32_t pHandle);
  static int32_t handleOfMenu(QObject* pMenu);

  // The pictures ICON has kept so far.
  static int pictureCount();
};

}  // namespace vix
