#include "suite/vixui/ctl_UICommandbar.h"

#include <QPainter>

#include "platform/forms/Controls.h"
#include "platform/forms/IconTheme.h"
#include "platform/forms/QtText.h"
#include "platform/runtime/Error.h"

namespace vix {

namespace {

constexpr int kDuplicateKey = 457;
const QColor kDefaultBack{0, 106, 181};

}  // namespace

QString hUICommandbarIconName(const Text& pKey) {
  struct Key {
    const char16_t* key;
    const char* icon;
  };
  static const Key keys[] = {
      {u"tv", "video-television"},    {u"save", "document-save"},   {u"folder", "folder"},
      {u"network", "network-wired"},  {u"pen", "draw-freehand"},    {u"settings", "configure"},
      {u"off", "system-shutdown"},    {u"circle", "draw-ellipse"},  {u"rectangle", "draw-rectangle"},
      {u"textsingle", "draw-text"},   {u"undo", "edit-undo"},       {u"itemghosted", "format-stroke-color"},
      {u"item", "format-fill-color"}, {u"remove", "dialog-cancel"},
  };
  for (const Key& k : keys) {
    if (pKey == k.key) return QString::fromLatin1(k.icon);
  }
  return toQString(pKey);
}

UICommandbarKey::UICommandbarKey(ctl_UICommandbar& pBar) : QAbstractButton(&pBar), bar_(pBar) {
  setFocusPolicy(Qt::NoFocus);
  resize(ctl_UICommandbar::kButtonSize, ctl_UICommandbar::kButtonSize);
}

void UICommandbarKey::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const bool dark = bar_.darkGround();
  // Our own look: a light wash on dark ground and a dark one on light ground, stronger for a
  // pressed or selected button, with a thin edge around a selected one.
  const QColor wash = dark ? QColor(255, 255, 255) : QColor(0, 0, 0);
  int alpha = 0;
  if (hovered_ && isEnabled()) alpha = 40;
  if (selected) alpha = 70;
  if (isDown()) alpha = 100;
  const QRectF box = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
  if (alpha > 0) {
    QColor fill = wash;
    fill.setAlpha(alpha);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(box, 4, 4);
  }
  if (selected) {
    QColor edge = wash;
    edge.setAlpha(160);
    painter.setPen(QPen(edge, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(box, 4, 4);
  }
  const QPixmap icon =
      forms::themeIcon(iconName, ctl_UICommandbar::kIconSize,
                       dark ? forms::IconShade::ForDarkGround : forms::IconShade::ForLightGround);
  if (!icon.isNull()) {
    if (!isEnabled()) painter.setOpacity(0.4);
    const int x = (width() - ctl_UICommandbar::kIconSize) / 2;
    const int y = (height() - ctl_UICommandbar::kIconSize) / 2;
    painter.drawPixmap(x, y, icon);
  }
}

void UICommandbarKey::enterEvent(QEnterEvent* event) {
  hovered_ = true;
  update();
  QAbstractButton::enterEvent(event);
}

void UICommandbarKey::leaveEvent(QEvent* event) {
  hovered_ = false;
  update();
  QAbstractButton::leaveEvent(event);
}

UICommandbarButton::UICommandbarButton(ctl_UICommandbar& pBar, const Text& pKey, UICommandbarKey* pWidget)
    : bar_(&pBar), key_(pKey), widget_(pWidget) {}

void UICommandbarButton::icon(const Text& pIcon) {
  icon_ = pIcon;
  if (!widget_) return;
  widget_->iconName = hUICommandbarIconName(pIcon);
  widget_->update();
}

Text UICommandbarButton::toolTip() const {
  return widget_ ? toText(widget_->toolTip()) : Text();
}

void UICommandbarButton::toolTip(const Text& pText) {
  if (widget_) widget_->setToolTip(toQString(pText));
}

bool UICommandbarButton::selected() const {
  return widget_ && widget_->selected;
}

void UICommandbarButton::selected(bool pOn) {
  if (!widget_) return;
  widget_->selected = pOn;
  widget_->update();
}

void UICommandbarButton::visible(bool pOn) {
  visible_ = pOn;
  if (bar_) bar_->refresh();
}

bool UICommandbarButton::enabled() const {
  return widget_ && widget_->isEnabled();
}

void UICommandbarButton::enabled(bool pOn) {
  if (widget_) widget_->setEnabled(pOn);
}

UICommandbarButtonRef UICommandbarButtons::add(const Text& pKey, const Text& pIcon, const Text& pToolTip) {
  if (pKey.empty()) raise(err::kInvalidCall, "ctl_UICommandbar", "A button needs a key");
  if (exists(pKey))
    raise(kDuplicateKey, "ctl_UICommandbar",
          "This key is already associated with an element of this collection");
  auto* widget = new UICommandbarKey(bar_);
  auto button = std::make_shared<UICommandbarButton>(bar_, pKey, widget);
  button->icon(pIcon);
  button->toolTip(pToolTip);
  const Text key = pKey;
  QObject::connect(widget, &QAbstractButton::clicked, &bar_, [this, key] { Q_EMIT bar_.click(key); });
  buttons_.push_back(button);
  bar_.refresh();
  return button;
}

UICommandbarButtonRef UICommandbarButtons::item(int32_t pIndex) const {
  if (pIndex < 1 || pIndex > count()) raise(err::kSubscript);
  return buttons_[static_cast<size_t>(pIndex - 1)];
}

UICommandbarButtonRef UICommandbarButtons::item(const Text& pKey) const {
  const Text wanted = upper(pKey);
  for (const UICommandbarButtonRef& button : buttons_) {
    if (upper(button->key()) == wanted) return button;
  }
  raise(err::kInvalidCall, "ctl_UICommandbar", "No button has the key " + toUtf8(pKey));
}

bool UICommandbarButtons::exists(const Text& pKey) const {
  const Text wanted = upper(pKey);
  for (const UICommandbarButtonRef& button : buttons_) {
    if (upper(button->key()) == wanted) return true;
  }
  return false;
}

ctl_UICommandbar::ctl_UICommandbar(QWidget* pParent, Orientation pOrientation)
    : QWidget(pParent), orientation_(pOrientation) {
  backColor(kDefaultBack);
}

void ctl_UICommandbar::orientation(Orientation pOrientation) {
  orientation_ = pOrientation;
  refresh();
}

void ctl_UICommandbar::backColor(const QColor& pColour) {
  back_ = pColour;
  forms::setBackColor(*this, pColour);
  update();
  for (int32_t i = 1; i <= buttons_.count(); ++i) {
    if (auto* widget = buttons_.item(i)->widget()) widget->update();
  }
}

bool ctl_UICommandbar::darkGround() const {
  return back_.lightness() < 140;
}

void ctl_UICommandbar::refresh() {
  hPlace();
  update();
  for (int32_t i = 1; i <= buttons_.count(); ++i) {
    if (auto* widget = buttons_.item(i)->widget()) widget->update();
  }
}

void ctl_UICommandbar::hPlace() {
  // Buttons follow one another from the left (or top) edge, centred across the bar.
  int along = 0;
  for (int32_t i = 1; i <= buttons_.count(); ++i) {
    const UICommandbarButtonRef button = buttons_.item(i);
    UICommandbarKey* widget = button->widget();
    if (!widget) continue;
    widget->setVisible(button->visible());
    if (!button->visible()) continue;
    if (orientation_ == Orientation::Horizontal) {
      widget->move(along, (height() - kButtonSize) / 2);
    } else {
      widget->move((width() - kButtonSize) / 2, along);
    }
    along += kButtonSize;
  }
}

void ctl_UICommandbar::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  hPlace();
}

bool ctl_UICommandbar::scriptSelect(const QString& pKey) {
  if (!buttons_.exists(toText(pKey))) return false;
  UICommandbarKey* widget = buttons_.item(toText(pKey))->widget();
  if (!widget || !widget->isVisible() || !widget->isEnabled()) return false;
  widget->click();
  return true;
}

}  // namespace vix
