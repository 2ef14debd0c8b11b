// VixUI's command bar: a row (or column) of icon buttons, each known by its key, with a
// tooltip, a selected (pressed) look and a visible and an enabled state; a click reports the
// button's key. Hidden buttons leave no gap.
//
// Use: auto* bar = new ctl_UICommandbar(form); bar->BUTTONS().ADD(u"SOURCE", u"tv", u"Quelle");
// connect(bar, &ctl_UICommandbar::CLICK, form, [](const Text& pKey) { ... });
// bar->BUTTONS().ITEM(u"SOURCE")->SELECTED(true); bar->REFRESH().
//
// Icons: the bar's own keys ("tv", "save", "folder", "network", "pen", "settings", "off",
// "circle", "rectangle", "textsingle", "undo", "itemghosted", "item", "remove") name Breeze
// icons; any other key is taken as the name of a Breeze icon itself. On a dark back colour
// the icons come from Breeze Dark, so they stay visible. A script clicks a button with
// `select bar_Name KEY`.
#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <vector>

#include "platform/forms/ScriptControl.h"
#include "platform/runtime/Text.h"
#include "platform/runtime/Variant.h"

namespace vix {

class ctl_UICommandbar;

// The widget of one button; drawn by the bar's rules.
class UICommandbarKey : public QAbstractButton {
  Q_OBJECT

 public:
  explicit UICommandbarKey(ctl_UICommandbar& pBar);
  bool selected = false;
  QString iconName;  // the Breeze icon

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  ctl_UICommandbar& bar_;
  bool hovered_ = false;
};

class UICommandbarButton : public Object {
 public:
  UICommandbarButton(ctl_UICommandbar& pBar, const Text& pKey, UICommandbarKey* pWidget);
  Text className() const override { return u"cls_UICommandbarButton"; }

  Text KEY() const { return key_; }
  Text ICON() const { return icon_; }
  void ICON(const Text& pIcon);
  Text TOOLTIP() const;
  void TOOLTIP(const Text& pText);
  bool SELECTED() const;
  void SELECTED(bool pOn);
  bool VISIBLE() const { return visible_; }
  void VISIBLE(bool pOn);
  bool ENABLED() const;
  void ENABLED(bool pOn);

  UICommandbarKey* widget() const { return widget_; }

 private:
  QPointer<ctl_UICommandbar> bar_;
  Text key_;
  Text icon_;
  QPointer<UICommandbarKey> widget_;
  bool visible_ = true;
};
using UICommandbarButtonRef = std::shared_ptr<UICommandbarButton>;

// The bar's buttons in order. Keys are compared without regard to case, as a collection's.
class UICommandbarButtons {
 public:
  explicit UICommandbarButtons(ctl_UICommandbar& pBar) : bar_(pBar) {}
  // Appends a visible, enabled, unselected button. Error 5 for an empty key, 457 for a key the
  // bar has already.
  UICommandbarButtonRef ADD(const Text& pKey, const Text& pIcon, const Text& pToolTip = {});
  int32_t Count() const { return static_cast<int32_t>(buttons_.size()); }
  // 1 to Count; error 9 outside.
  UICommandbarButtonRef ITEM(int32_t pIndex) const;
  // Error 5 when no button has that key.
  UICommandbarButtonRef ITEM(const Text& pKey) const;
  bool EXISTS(const Text& pKey) const;

 private:
  ctl_UICommandbar& bar_;
  std::vector<UICommandbarButtonRef> buttons_;
};

class ctl_UICommandbar : public QWidget, public forms::ScriptControl {
  Q_OBJECT

 public:
  enum class Orientation { Horizontal, Vertical };
  // Side of a button in pixels; its icon is drawn at kIconSize.
  static constexpr int kButtonSize = 32;
  static constexpr int kIconSize = 22;

  explicit ctl_UICommandbar(QWidget* pParent = nullptr, Orientation pOrientation = Orientation::Horizontal);

  UICommandbarButtons& BUTTONS() { return buttons_; }
  Orientation ORIENTATION() const { return orientation_; }
  void ORIENTATION(Orientation pOrientation);
  QColor BACKCOLOR() const { return back_; }
  void BACKCOLOR(const QColor& pColour);
  // Places the visible buttons again and redraws the bar.
  void REFRESH();

  // True when the back colour is dark enough for light icons.
  bool darkGround() const;

  bool scriptSelect(const QString& pKey) override;

 Q_SIGNALS:
  void CLICK(const vix::Text& pKey);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  friend class UICommandbarButtons;
  void hPlace();

  UICommandbarButtons buttons_{*this};
  Orientation orientation_;
  QColor back_;
};

// The Breeze icon that shows a command bar icon key.
QString hUICommandbarIconName(const Text& pKey);

}  // namespace vix
