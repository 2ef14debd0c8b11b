/*
 * Paints a rounded face from the border colour, darkened by the pressed and hover state, with the
 * icon and caption centred across it. Enter and leave events keep the hover flag that paintEvent
 * reads. sizeHint and drawnTexts use the same padding and gap arithmetic as the painting.
 */
#include "suite/controls/ctl_Button.h"

#include <QLinearGradient>
#include <QPainter>

#include "platform/forms/QtText.h"
#include "suite/controls/ControlIcons.h"

namespace vix {

namespace {

constexpr int kPadding = 10;
constexpr int kGap = 6;

}  // namespace

ctl_Button::ctl_Button(const Text& pCaption, QWidget* pParent) : forms::Button(pParent) {
  setCaption(toQString(pCaption));
  setCursor(Qt::PointingHandCursor);
}

// The name is kept even when no picture is found; hasIcon then reports false and the layout leaves
// no icon room.
void ctl_Button::iconName(const Text& pIcon) {
  icon_ = pIcon;
  // The face is dark, so a theme icon comes in its light drawing.
  const QPixmap picture = hControlIcon(pIcon, kIconSize, forms::IconShade::ForDarkGround);
  setIconSize(QSize(kIconSize, kIconSize));
  setIcon(picture.isNull() ? QIcon() : QIcon(picture));
  update();
}

void ctl_Button::foreColor(const QColor& pColour) {
  fore_ = pColour;
  update();
}

void ctl_Button::borderColor(const QColor& pColour) {
  border_ = pColour;
  update();
}

QSize ctl_Button::sizeHint() const {
  const QFontMetrics metrics(font());
  // The "&" is removed because the access-key marker is not drawn: "&Beenden" is measured as
  // "Beenden".
  const int captionWidth = metrics.horizontalAdvance(QString(text()).remove(QLatin1Char('&')));
  const int iconWidth = hasIcon() ? kIconSize + kGap : 0;
  return {2 * kPadding + iconWidth + captionWidth, std::max(kIconSize, metrics.height()) + 12};
}

void ctl_Button::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The face darkens the border's colour, so the fore colour (white as a rule) stays readable.
  const QColor face = border_.darker(isDown() ? 260 : hovered_ ? 170 : 210);
  QLinearGradient gradient(0, 0, 0, height());
  gradient.setColorAt(0, face.lighter(125));
  gradient.setColorAt(1, face);
  painter.setBrush(gradient);
  painter.setPen(QPen(border_, hasFocus() ? 2 : 1.5));
  painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 4, 4);

  const QString caption = text();
  const QFontMetrics metrics(font());
  const int textWidth = metrics.horizontalAdvance(QString(caption).remove(QLatin1Char('&')));
  const int iconWidth = hasIcon() ? kIconSize + kGap : 0;
  // For a 120-pixel button with icon room 26 and text 50, left is (120 - 76) / 2 = 22; when
  // content is wider than the button, it starts at the padding of 10.
  int left = std::max(kPadding, (width() - iconWidth - textWidth) / 2);
  if (hasIcon()) {
    painter.drawPixmap(left, (height() - kIconSize) / 2, icon().pixmap(iconSize()));
    left += iconWidth;
  }
  painter.setFont(font());
  // A disabled button draws its caption in the fore colour darkened by a factor of 150.
  painter.setPen(isEnabled() ? fore_ : fore_.darker(150));
  painter.drawText(QRect(left, 0, width() - left - 2, height()),
                   Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic, caption);
}

std::vector<forms::SelfDrawn::Piece> ctl_Button::drawnTexts() const {
  // The caption ends a padding before the right edge, beside the icon.
  const int iconWidth = hasIcon() ? kIconSize + kGap : 0;
  // Unlike paintEvent, this rectangle starts right after padding and icon rather than at the
  // centred position.
  return {{text(), font(), rect().adjusted(kPadding + iconWidth, 0, -kPadding, 0), false}};
}

void ctl_Button::enterEvent(QEnterEvent* event) {
  hovered_ = true;
  update();
  forms::Button::enterEvent(event);
}

void ctl_Button::leaveEvent(QEvent* event) {
  hovered_ = false;
  update();
  forms::Button::leaveEvent(event);
}

}  // namespace vix
