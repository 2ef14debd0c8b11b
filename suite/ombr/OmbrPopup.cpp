#include "suite/ombr/OmbrPopup.h"

#include <QCursor>
#include <QLabel>
#include <QTimer>
#include <QWidgetAction>

#include "platform/forms/Controls.h"
#include "platform/forms/IconTheme.h"
#include "platform/forms/ListControls.h"
#include "platform/forms/QtText.h"

namespace vix {

namespace {

constexpr int kIconSize = 16;

QString caption(const Text& pText) {
  // An "&" of the caption is shown, not taken as an access key.
  return toQString(pText).replace('&', QStringLiteral("&&"));
}

// A heading: bold text on a shaded strip, not choosable.
QWidgetAction* heading(QMenu& prMenu, const Text& pText) {
  auto* action = new QWidgetAction(&prMenu);
  auto* label = new QLabel(toQString(pText));
  label->setTextFormat(Qt::PlainText);
  label->setMargin(4);
  label->setIndent(6);
  QFont font = label->font();
  font.setBold(true);
  label->setFont(font);
  label->setAutoFillBackground(true);
  QPalette palette = label->palette();
  palette.setColor(QPalette::Window, palette.color(QPalette::Mid).lighter(150));
  // The heading is disabled (nothing to choose) but reads as plain text.
  palette.setColor(QPalette::Disabled, QPalette::WindowText,
                   palette.color(QPalette::Active, QPalette::WindowText));
  label->setPalette(palette);
  action->setDefaultWidget(label);
  action->setEnabled(false);
  prMenu.addAction(action);
  return action;
}

}  // namespace

QString hOmbrIconName(const Text& pKey) {
  struct Key {
    const char16_t* key;
    const char* icon;
  };
  static const Key keys[] = {
      {u"play", "media-playback-start"},
      {u"pause", "media-playback-pause"},
      {u"stop", "media-playback-stop"},
      {u"star", "rating"},
      {u"tools", "tools"},
      {u"test", "view-preview"},
      {u"web", "globe"},
      {u"workstation", "computer"},
  };
  for (const Key& k : keys) {
    if (pKey == k.key) return QString::fromLatin1(k.icon);
  }
  return toQString(pKey);
}

OmbrPopupMenu::OmbrPopupMenu(OmbrPopup& pForm, const OmbrMenuItems& pItems)
    : QMenu(&pForm), form_(pForm), items_(pItems) {
  forms::nameControl(*this, QStringLiteral("mnu_Popup"));
  hBuild(*this, pItems);
}

void OmbrPopupMenu::hBuild(QMenu& prMenu, const OmbrMenuItems& pItems) {
  prMenu.setToolTipsVisible(true);
  for (int32_t i = 1; i <= pItems.count(); ++i) {
    const OmbrMenuItemRef item = pItems.item(i);
    switch (item->kind) {
      case OmbrMenuItem::Kind::Heading:
        heading(prMenu, item->caption);
        break;
      case OmbrMenuItem::Kind::Separator:
        prMenu.addSeparator();
        break;
      case OmbrMenuItem::Kind::Entry: {
        QAction* action = nullptr;
        if (item->count() > 0) {
          QMenu* sub = prMenu.addMenu(caption(item->caption));
          hBuild(*sub, *item);
          action = sub->menuAction();
        } else {
          action = prMenu.addAction(caption(item->caption));
          const Text command = item->command;
          connect(action, &QAction::triggered, this, [this, command] { form_.hChoose(command); });
        }
        if (const QPixmap icon = forms::themeIcon(hOmbrIconName(item->icon), kIconSize); !icon.isNull())
          action->setIcon(QIcon(icon));
        action->setCheckable(item->marked);
        action->setChecked(item->marked);
        action->setEnabled(item->enabled);
        action->setToolTip(toQString(item->description));
        action->setStatusTip(action->toolTip());
        break;
      }
    }
  }
}

bool OmbrPopupMenu::scriptSelect(const QString& pPath) {
  const OmbrMenuItems* level = &items_;
  const QStringList parts = pPath.split('\\');
  for (qsizetype p = 0; p < parts.size(); ++p) {
    QStringList captions;
    std::vector<OmbrMenuItemRef> entries;
    for (int32_t i = 1; i <= level->count(); ++i) {
      const OmbrMenuItemRef item = level->item(i);
      if (item->kind != OmbrMenuItem::Kind::Entry) continue;
      captions << toQString(item->caption);
      entries.push_back(item);
    }
    const int found = forms::findListItem(captions, parts[p].trimmed());
    if (found < 0) return false;
    const OmbrMenuItemRef& entry = entries[static_cast<size_t>(found)];
    if (!entry->enabled) return false;
    const bool last = p + 1 == parts.size();
    if (last != (entry->count() == 0)) return false;
    if (last) {
      form_.hChoose(entry->command);
      return true;
    }
    level = entry.get();
  }
  return false;
}

OmbrPopup::OmbrPopup(const OmbrMenu& pMenu, QWidget* pOwner) : Form(QStringLiteral("frm_OmbrPopup"), pOwner) {
  setBorder(Border::None);
  setSystemMenu(false);
  // Past the window manager: a managed window is its to size and place, and sway gives every
  // floating window at least 75 x 50 pixels in the middle of the screen, a blank grey box
  // over the toolbar for as long as the menu stays open.
  setWindowFlags(windowFlags() | Qt::BypassWindowManagerHint);
  setClientSize(1, 1);
  for (int32_t i = 1; i <= pMenu.count(); ++i) {
    if (pMenu.item(i)->kind == OmbrMenuItem::Kind::Heading) {
      setWindowTitle(toQString(pMenu.item(i)->caption));
      break;
    }
  }
  mnu_Popup = new OmbrPopupMenu(*this, pMenu);
  // Closed without a choice (Escape, a click elsewhere): the window closes once the menu's
  // own handling is over, since a chosen entry reports itself only after the menu has hidden.
  connect(mnu_Popup, &QMenu::aboutToHide, this,
          [this] { QTimer::singleShot(0, this, [this] { unload(); }); });
}

void OmbrPopup::hChoose(const Text& pCommand) {
  if (hasChoice_ || unloaded_) return;
  hasChoice_ = true;
  chosen_ = pCommand;
  unload();
}

void OmbrPopup::onLoad() {
  where_ = QCursor::pos();
  move(where_);
}

void OmbrPopup::showEvent(QShowEvent* event) {
  Form::showEvent(event);
  if (popped_) return;
  popped_ = true;
  // Opened from the event loop, once the window stands: a popup opened while its window is
  // still being mapped would not get the pointer and keyboard.
  QTimer::singleShot(0, this, [this] {
    if (!isVisible() || unloaded_) return;
    mnu_Popup->popup(where_);
    // A menu that could not open would leave an invisible modal window behind.
    if (!mnu_Popup->isVisible()) unload();
  });
}

void OmbrPopup::onUnload() {
  unloaded_ = true;
  if (mnu_Popup->isVisible()) mnu_Popup->hide();
}

}  // namespace vix
