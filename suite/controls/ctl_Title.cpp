/*
 * Builds the title bar from three TitleKey buttons and painted text. The constructor connects each
 * key's click to the command signal with a fixed command text, so the bar never acts on a click
 * itself. hPlace stacks the visible keys from the right edge on construction, on resize and on
 * each show call. hRooms then reads the keys' current positions to size the title and text areas,
 * so painting and drawnTexts follow whatever hPlace last did.
 */
#include "suite/controls/ctl_Title.h"

#include <QLinearGradient>
#include <QPainter>

#include "platform/forms/Controls.h"
#include "platform/forms/Fonts.h"
#include "platform/forms/IconTheme.h"
#include "platform/forms/QtText.h"
#include "suite/controls/ControlIcons.h"

namespace vix {

namespace {

constexpr int kIconSize = 32;
constexpr int kKeySize = 22;
constexpr int kMargin = 8;

}  // namespace

// The icon is loaded once at 16 pixels for a fixed 22-by-22 key. NoFocus keeps a click from taking
// the keyboard focus from the window's other controls.
TitleKey::TitleKey(const QString& pIcon, const QString& pToolTip, QWidget* pParent)
    : QAbstractButton(pParent), icon_(forms::themeIcon(pIcon, 16)) {
  setToolTip(pToolTip);
  setFocusPolicy(Qt::NoFocus);
  setCursor(Qt::PointingHandCursor);
  resize(kKeySize, kKeySize);
}

// A hidden or disabled key refuses a script click. click() emits clicked just as a user's click
// does, so the same command goes out.
bool TitleKey::scriptClick() {
  if (!isVisible() || !isEnabled()) return false;
  click();
  return true;
}

void TitleKey::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The hover flag comes from enterEvent and leaveEvent. A pressed key gets the stronger fill
  // (alpha 60), a hovered one the lighter fill (alpha 25).
  if (hovered_ || isDown()) {
    painter.setPen(QColor(0, 106, 181));
    painter.setBrush(isDown() ? QColor(0, 106, 181, 60) : QColor(0, 106, 181, 25));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
  }
  // Centred: (22-16)/2 puts a 16-pixel icon at 3,3.
  painter.drawPixmap((width() - icon_.width()) / 2, (height() - icon_.height()) / 2, icon_);
}

void TitleKey::enterEvent(QEnterEvent* event) {
  hovered_ = true;
  update();
  QAbstractButton::enterEvent(event);
}

void TitleKey::leaveEvent(QEvent* event) {
  hovered_ = false;
  update();
  QAbstractButton::leaveEvent(event);
}

ctl_Title::ctl_Title(QWidget* pParent) : QWidget(pParent) {
  but_Help = new TitleKey(QStringLiteral("help-contents"), QStringLiteral("Hilfe"), this);
  but_Feedback = new TitleKey(QStringLiteral("mail-message-new"), QStringLiteral("Rückmeldung"), this);
  but_Close = new TitleKey(QStringLiteral("window-close"), QStringLiteral("Schließen"), this);
  forms::nameControl(*but_Help, QStringLiteral("but_Help"));
  forms::nameControl(*but_Feedback, QStringLiteral("but_Feedback"));
  forms::nameControl(*but_Close, QStringLiteral("but_Close"));
  // With this as the context object, the connections end when the bar is destroyed.
  connect(but_Help, &QAbstractButton::clicked, this, [this] { Q_EMIT command(kHelp); });
  connect(but_Feedback, &QAbstractButton::clicked, this, [this] { Q_EMIT command(kFeedback); });
  connect(but_Close, &QAbstractButton::clicked, this, [this] { Q_EMIT command(kAbort); });
  hPlace();
}

void ctl_Title::title(const Text& pTitle) {
  title_ = pTitle;
  update();
}

void ctl_Title::text(const Text& pText) {
  text_ = pText;
  // The whole text is also offered as the bar's tooltip.
  setToolTip(toQString(pText));
  update();
}

void ctl_Title::icon(const Text& pIcon) {
  icon_ = pIcon;
  // picture_ stays null when no icon is found for the name. hasIcon, hRooms and painting all go by
  // picture_, not by icon_.
  picture_ = hControlIcon(pIcon, kIconSize);
  update();
}

void ctl_Title::showHelp(bool pOn) {
  but_Help->setVisible(pOn);
  hPlace();
}

void ctl_Title::showFeedback(bool pOn) {
  but_Feedback->setVisible(pOn);
  hPlace();
}

void ctl_Title::showClose(bool pOn) {
  but_Close->setVisible(pOn);
  hPlace();
}

void ctl_Title::resizeEvent(QResizeEvent*) {
  hPlace();
}

void ctl_Title::hPlace() {
  // From the right edge: close, help, feedback; a hidden button leaves no gap.
  int right = width() - kMargin;
  // Example at width 770: close goes to x 740, help to 716 and feedback to 692, each at y 6. A
  // hidden key is skipped, so the next one takes its place.
  for (TitleKey* key : {but_Close, but_Help, but_Feedback}) {
    if (key->isHidden()) continue;
    right -= kKeySize;
    key->move(right, kMargin - 2);
    right -= 2;
  }
  update();
}

// The text starts at 8, or at 48 when there is an icon. It ends 8 pixels left of the leftmost
// visible key, which at width 770 with all keys visible is 684, giving a width of 636. The text
// area runs from just below the title line to 2 pixels above the bottom.
ctl_Title::Rooms ctl_Title::hRooms() const {
  int left = kMargin;
  if (!picture_.isNull()) left += kIconSize + kMargin;
  int right = width() - kMargin;
  for (TitleKey* key : {but_Close, but_Help, but_Feedback}) {
    if (!key->isHidden()) right = std::min(right, key->x() - kMargin);
  }
  const int textWidth = std::max(0, right - left);
  const int titleHeight = QFontMetrics(titleFont()).height();
  return {QRect(left, 3, textWidth, titleHeight),
          QRect(left, 3 + titleHeight, textWidth, height() - titleHeight - 5)};
}

std::vector<forms::SelfDrawn::Piece> ctl_Title::drawnTexts() const {
  const Rooms rooms = hRooms();
  return {{toQString(title_), titleFont(), rooms.title, false},
          {toQString(text_), forms::font(QStringLiteral("Tahoma"), 8.25), rooms.text, true}};
}

// Returns false when there is no picture to hide. Hiding affects painting only: hRooms still
// leaves the icon's room, so the texts do not move.
bool ctl_Title::hideDrawnIcons(bool pHidden) {
  if (picture_.isNull()) return false;
  iconHidden_ = pHidden;
  update();
  return true;
}

void ctl_Title::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QLinearGradient band(0, 0, 0, height());
  band.setColorAt(0, QColor(255, 255, 255));
  band.setColorAt(1, QColor(226, 234, 243));
  painter.fillRect(rect(), band);
  painter.setPen(QColor(0, 106, 181));
  // A blue line along the bottom pixel row closes the band.
  painter.drawLine(0, height() - 1, width(), height() - 1);

  const Rooms rooms = hRooms();
  if (!picture_.isNull() && !iconHidden_) {
    painter.drawPixmap(kMargin, (height() - picture_.height()) / 2, picture_);
  }
  painter.setFont(titleFont());
  painter.setPen(QColor(0x1e, 0x1e, 0x1e));
  painter.drawText(rooms.title, Qt::AlignLeft | Qt::AlignVCenter, toQString(title_));
  painter.setFont(forms::font(QStringLiteral("Tahoma"), 8.25));
  painter.setPen(QColor(0x40, 0x40, 0x40));
  painter.drawText(rooms.text, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, toQString(text_));
}

}  // namespace vix
