// VixUI's command bar: a row (or column) of icon buttons, each known by its key, with a
// tooltip, a selected (pressed) look and a visible and an enabled state; a click reports the
// button's key. Hidden buttons leave no gap.
//
// Use: auto* bar = new ctl_UICommandbar(form); bar->buttons().add(u"SOURCE", u"tv", u"Quelle");
// connect(bar, &ctl_UICommandbar::click, form, [](const Text& pKey) { ... });
// bar->buttons().item(u"SOURCE")->selected(true); bar->refresh().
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

  Text key() const { return key_; }
  Text icon() const { return icon_; }
  void icon(const Text& pIcon);
  Text toolTip() const;
  void toolTip(const Text& pText);
  bool selected() const;
  void selected(bool pOn);
  bool visible() const { return visible_; }
  void visible(bool pOn);
  bool enabled() const;
  void enabled(bool pOn);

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
  UICommandbarButtonRef add(const Text& pKey, const Text& pIcon, const Text& pToolTip = {});
  int32_t count() const { return static_cast<int32_t>(buttons_.size()); }
  // 1 to count; error 9 outside.
  UICommandbarButtonRef item(int32_t pIndex) const;
  // Error 5 when no button has that key.
  UICommandbarButtonRef item(const Text& pKey) const;
  bool exists(const Text& pKey) const;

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

  UICommandbarButtons& buttons() { return buttons_; }
  Orientation orientation() const { return orientation_; }
  void orientation(Orientation pOrientation);
  QColor backColor() const { return back_; }
  void backColor(const QColor& pColour);
  // Places the visible buttons again and redraws the bar.
  void refresh();

  // True when the back colour is dark enough for light icons.
  bool darkGround() const;

  bool scriptSelect(const QString& pKey) override;

 Q_SIGNALS:
  void click(const vix::Text& pKey);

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
