// The window behind a popup menu: a frameless point at the mouse position, shown modally
// through the dialog host, that opens the menu as a QMenu and closes with it. The window
// manager never sees the point, so it can neither frame nor grow it. The menu is its
// control "mnu_Popup", so a script chooses an entry by its caption, a sub-entry as the
// entry's caption, a backslash and its own ("select mnu_Popup Anderen Client zeigen\Kasse");
// a heading, a separator, a disabled entry or an entry that holds sub-entries cannot be chosen.
#pragma once

#include <QMenu>
#include <QPoint>
#include <QPointer>

#include "platform/forms/Form.h"
#include "platform/forms/ScriptControl.h"
#include "suite/ombr/OmbrMenu.h"

namespace vix {

class OmbrPopup;

// The menu as Qt shows it, built from the model; answers the script's choice.
class OmbrPopupMenu : public QMenu, public forms::ScriptControl {
  Q_OBJECT

 public:
  OmbrPopupMenu(OmbrPopup& pForm, const OmbrMenuItems& pItems);

  bool scriptSelect(const QString& pPath) override;

 private:
  void hBuild(QMenu& prMenu, const OmbrMenuItems& pItems);

  OmbrPopup& form_;
  const OmbrMenuItems& items_;
};

class OmbrPopup : public forms::Form {
  Q_OBJECT

 public:
  explicit OmbrPopup(const OmbrMenu& pMenu, QWidget* pOwner = nullptr);

  // The command text of the chosen entry; empty until one is chosen.
  Text chosen() const { return chosen_; }
  bool hasChoice() const { return hasChoice_; }
  OmbrPopupMenu* mnu_Popup;

  // The menu's entry was chosen: keep its command and close.
  void hChoose(const Text& pCommand);

 protected:
  void onLoad() override;
  void showEvent(QShowEvent* event) override;
  void onUnload() override;

 private:
  QPoint where_;
  Text chosen_;
  bool hasChoice_ = false;
  bool popped_ = false;
  bool unloaded_ = false;
};

// The Breeze icon that shows a menu icon key (the key itself when the menu has no name for
// it).
QString hOmbrIconName(const Text& pKey);

}  // namespace vix
