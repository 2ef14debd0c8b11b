/*
 * Gives Qt menu bars and menus stable integer handles and puts pictures on their items.
 * handleOfMenu hands out numbers from one process-wide table, and menuOfHandle turns them back
 * into menus; entries hold QPointers, so a destroyed menu reads as null. ICON copies a picture
 * box's drawing into one more picture box of a hidden resource form, scaled to the icon size, and
 * sets it on the item at a position.
 */
#include "winui/cls_APIGUIMenu.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QStyle>

#include <map>

#include "platform/forms/Controls.h"
#include "platform/forms/Form.h"
#include "platform/forms/PictureBox.h"
#include "winui/GuiObject.h"
#include "winui/cls_APIGUI.h"

namespace vix {

namespace {

constexpr int32_t kFirstMenu = 0x00E00001;

// Handle to menu, plus the next handle to hand out.
struct MenuTable {
  std::map<int32_t, QPointer<QObject>> menus;
  int32_t next = kFirstMenu;
};

MenuTable& menuTable() {
  static MenuTable t;
  return t;
}

// The hidden resource form whose picture boxes keep the menu pictures alive.
class frm_ResourceAPI : public forms::Form {
 public:
  frm_ResourceAPI() : Form(QStringLiteral("frm_ResourceAPI")) {}
  // Each call adds one picture box to the form, named pic_Menu with the next index.
  forms::PictureBox* loadPicMenu() {
    auto* box = new forms::PictureBox(this);
    forms::nameControl(*box, QStringLiteral("pic_Menu"), count_++);
    return box;
  }
  int count() const { return count_; }

 private:
  int count_ = 0;
};

frm_ResourceAPI& resourceForm() {
  // Lives until the process ends, as a loaded form of the program does.
  static frm_ResourceAPI* form = new frm_ResourceAPI();
  return *form;
}

QList<QAction*> actionsOf(QObject* menu) {
  if (auto* bar = qobject_cast<QMenuBar*>(menu)) return bar->actions();
  if (auto* m = qobject_cast<QMenu*>(menu)) return m->actions();
  return {};
}

// GetMenuCheckMarkDimensions: the width in the low word, the height in the high one.
int32_t checkMarkDimensions() {
  int size = 16;
  if (qApp) size = QApplication::style()->pixelMetric(QStyle::PM_SmallIconSize);
  // E.g. a small icon size of 16 packs as 16 << 16 | 16 = 1048592.
  return (size << 16) | (size & 0xFFFF);
}

}  // namespace

cls_APIGUIMenu& cls_APIGUI::MENU() {
  return menu_;
}

QObject* cls_APIGUIMenu::menuOfHandle(int32_t pHandle) {
  auto it = menuTable().menus.find(pHandle);
  return it == menuTable().menus.end() ? nullptr : it->second.data();
}

int32_t cls_APIGUIMenu::handleOfMenu(QObject* pMenu) {
  if (!pMenu) return 0;
  MenuTable& t = menuTable();
  // Drops entries of destroyed menus while looking, so a menu that still lives keeps its handle.
  for (auto it = t.menus.begin(); it != t.menus.end();) {
    if (!it->second) {
      it = t.menus.erase(it);
    } else if (it->second == pMenu) {
      return it->first;
    } else {
      ++it;
    }
  }
  // A new menu gets the next number; numbers are not reused.
  t.menus.emplace(t.next, pMenu);
  return t.next++;
}

int cls_APIGUIMenu::pictureCount() {
  return resourceForm().count();
}

int32_t cls_APIGUIMenu::ICONSIZEX() {
  // The high word: 1048592 / 256 / 256 gives 16.
  return checkMarkDimensions() / 256 / 256;
}

int32_t cls_APIGUIMenu::ICONSIZEY() {
  return checkMarkDimensions() & 0xFF;
}

void cls_APIGUIMenu::ICON(int32_t pMenuHWND, int32_t pPosition, forms::PictureBox* pPictureBox) {
  if (!pPictureBox) return;
  // A new kept box for every call, also when the position matches no item.
  forms::PictureBox* kept = resourceForm().loadPicMenu();
  // What is drawn in the box becomes its picture.
  pPictureBox->setPicture(std::make_shared<forms::Picture>(QPixmap::fromImage(pPictureBox->image())));
  kept->resize(ICONSIZEX(), ICONSIZEY());
  {
    QPainter p(&kept->image());
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawPixmap(QRect(0, 0, kept->width(), kept->height()), pPictureBox->picture()->pixmap());
  }
  kept->setPicture(std::make_shared<forms::Picture>(QPixmap::fromImage(kept->image())));
  QList<QAction*> actions = actionsOf(menuOfHandle(pMenuHWND));
  // Positions outside the item list set nothing.
  if (pPosition >= 0 && pPosition < actions.size())
    actions[pPosition]->setIcon(QIcon(kept->picture()->pixmap()));
}

void cls_APIGUIMenu::REDRAW(int32_t pMenuBarHWND) {
  QWidget* own = ownWidget(pMenuBarHWND);
  if (!own) return;
  for (QMenuBar* bar : own->findChildren<QMenuBar*>()) bar->update();
}

Variant cls_APIGUIMenu::MENUHWND(QWidget* pForm) {
  // The first menu bar found under the form's window; none gives handle 0.
  QMenuBar* bar = pForm ? pForm->window()->findChild<QMenuBar*>() : nullptr;
  return Variant(handleOfMenu(bar));
}

Variant cls_APIGUIMenu::SUBMENU(int32_t pMenuHWND, int32_t pPosition) {
  QList<QAction*> actions = actionsOf(menuOfHandle(pMenuHWND));
  // A position outside the list, or an item without a submenu, gives handle 0.
  if (pPosition < 0 || pPosition >= actions.size()) return Variant(int32_t(0));
  return Variant(handleOfMenu(actions[pPosition]->menu()));
}

}  // namespace vix
