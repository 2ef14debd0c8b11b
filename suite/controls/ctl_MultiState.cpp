/*
 * Keeps the tab strip's tabs as caption, id and rectangle triples, with selected_ as a zero-based
 * index or -1 when there are no tabs. tabs, textLeft and textRight rebuild the layout through
 * hPlace, which also runs on each resize; painting, drawnTexts and click hit-testing all read the
 * rectangles it leaves behind. After setup, clicks, selectedId and scriptSelect all change the
 * selection through hSelect, which ignores the current tab and emits changed once. Public indexes
 * run from 1 to count, stored ones from 0.
 */
#include "suite/controls/ctl_MultiState.h"

#include <QMouseEvent>
#include <QPainter>

#include "platform/forms/Fonts.h"
#include "platform/forms/QtText.h"

namespace vix {

namespace {

constexpr int kTabPadding = 14;
constexpr int kSideGap = 10;
const QColor kBlue{0, 106, 181};

// Splits at every comma and keeps empty fields: "A,,B" gives "A", "" and "B", and a trailing comma
// gives an empty last field. An empty list gives no fields at all, not one empty field. Trace of
// "A,B": comma is 1, so "A" is taken and start becomes 2; the next find gives npos, so "B" is
// taken from 2 to the end and the loop ends.
std::vector<Text> fields(const Text& pList) {
  std::vector<Text> out;
  if (pList.empty()) return out;
  size_t start = 0;
  for (;;) {
    const size_t comma = pList.find(u',', start);
    out.push_back(pList.substr(start, comma == Text::npos ? Text::npos : comma - start));
    if (comma == Text::npos) break;
    start = comma + 1;
  }
  return out;
}

// The third argument follows the selection. hPlace measures every caption with tabFont(true), so a
// tab's width does not depend on which tab is selected.
QFont tabFont(bool pSelected) {
  return forms::font(QStringLiteral("Tahoma"), 9, pSelected);
}

}  // namespace

// The pointing cursor covers the whole strip, including the side texts, which take no clicks.
ctl_MultiState::ctl_MultiState(QWidget* pParent) : QWidget(pParent) {
  setCursor(Qt::PointingHandCursor);
}

// Ids beyond the number of captions are dropped. A caption without an id uses its caption as its
// id, so an empty id list gives each tab its caption.
void ctl_MultiState::tabs(const Text& pCaptions, const Text& pIds) {
  const std::vector<Text> captions = fields(pCaptions);
  const std::vector<Text> ids = fields(pIds);
  tabs_.clear();
  for (size_t i = 0; i < captions.size(); ++i) {
    tabs_.push_back({captions[i], i < ids.size() ? ids[i] : captions[i], {}});
  }
  // Set directly rather than through hSelect, so filling the strip emits no changed.
  selected_ = tabs_.empty() ? -1 : 0;
  hPlace();
}

Text ctl_MultiState::caption(int32_t pIndex) const {
  // Converts the 1-based public index to the 0-based store.
  return pIndex >= 1 && pIndex <= count() ? tabs_[pIndex - 1].caption : Text();
}

Text ctl_MultiState::id(int32_t pIndex) const {
  return pIndex >= 1 && pIndex <= count() ? tabs_[pIndex - 1].id : Text();
}

// selected_ is -1 only while there are no tabs, so the index is valid whenever it is not negative.
Text ctl_MultiState::selectedId() const {
  return selected_ >= 0 ? tabs_[selected_].id : Text();
}

// The first tab with exactly this id wins. An unknown id leaves the selection alone, and the
// current tab's id emits nothing because of hSelect's guard.
void ctl_MultiState::selectedId(const Text& pId) {
  for (size_t i = 0; i < tabs_.size(); ++i) {
    if (tabs_[i].id == pId) return hSelect(static_cast<int>(i));
  }
}

void ctl_MultiState::textLeft(const Text& pText) {
  left_ = pText;
  hPlace();
}

void ctl_MultiState::textRight(const Text& pText) {
  right_ = pText;
  hPlace();
}

QRect ctl_MultiState::tabRect(int32_t pIndex) const {
  return pIndex >= 1 && pIndex <= count() ? tabs_[pIndex - 1].rect : QRect();
}

// A disabled strip refuses. The id must match exactly, while the caption is compared
// case-insensitively through upper. It returns true even when the named tab is already selected,
// though nothing is emitted then.
bool ctl_MultiState::scriptSelect(const QString& pItem) {
  if (!isEnabled()) return false;
  const Text wanted = toText(pItem);
  for (size_t i = 0; i < tabs_.size(); ++i) {
    if (tabs_[i].id == wanted || upper(tabs_[i].caption) == upper(wanted)) {
      hSelect(static_cast<int>(i));
      return true;
    }
  }
  return false;
}

QSize ctl_MultiState::sizeHint() const {
  // The width is a fixed 400, and the height is one line of the bold tab font plus 14 pixels.
  return {400, QFontMetrics(tabFont(true)).height() + 14};
}

// pIndex must be a valid 0-based index; every caller passes a loop index from tabs_.
void ctl_MultiState::hSelect(int pIndex) {
  if (pIndex == selected_) return;
  selected_ = pIndex;
  update();
  Q_EMIT changed(tabs_[pIndex].id);
}

void ctl_MultiState::resizeEvent(QResizeEvent*) {
  hPlace();
}

// Example: width 600 and no side texts, with two captions each 20 pixels wide in bold. needed is
// 2*(20+28)=96 and room is 600, so extra is 252 and each tab is 300 wide. When needed reaches
// room, extra is 0 and the tabs keep their natural widths.
void ctl_MultiState::hPlace() {
  const QFontMetrics side(forms::font(QStringLiteral("Tahoma"), 8.25));
  // An empty side text takes no room at all, not even the gap.
  const int leftWidth = left_.empty() ? 0 : side.horizontalAdvance(toQString(left_)) + kSideGap;
  const int rightWidth = right_.empty() ? 0 : side.horizontalAdvance(toQString(right_)) + kSideGap;
  leftRect_ = QRect(0, 0, leftWidth, height());
  // The right text's rectangle is anchored to the right edge, so the remainder of the integer
  // division in extra stays between the last tab and that text.
  rightRect_ = QRect(width() - rightWidth, 0, rightWidth, height());
  // The tabs share the room between the side texts, each at least as wide as its caption.
  const QFontMetrics bold(tabFont(true));
  int needed = 0;
  for (const Tab& tab : tabs_) needed += bold.horizontalAdvance(toQString(tab.caption)) + 2 * kTabPadding;
  const int room = std::max(0, width() - leftWidth - rightWidth);
  const int extra = tabs_.empty() || needed >= room ? 0 : (room - needed) / static_cast<int>(tabs_.size());
  int x = leftWidth;
  for (Tab& tab : tabs_) {
    const int w = bold.horizontalAdvance(toQString(tab.caption)) + 2 * kTabPadding + extra;
    tab.rect = QRect(x, 0, w, height());
    x += w;
  }
  update();
}

void ctl_MultiState::mousePressEvent(QMouseEvent* event) {
  // Only the left button selects, through the first tab containing the point. Presses on the side
  // texts or past the last tab change nothing.
  if (event->button() != Qt::LeftButton) return;
  for (size_t i = 0; i < tabs_.size(); ++i) {
    if (tabs_[i].rect.contains(event->position().toPoint())) return hSelect(static_cast<int>(i));
  }
}

// Uses the same fonts and rectangles as paintEvent. Both side pieces are listed even when their
// text is empty.
std::vector<forms::SelfDrawn::Piece> ctl_MultiState::drawnTexts() const {
  const QFont side = forms::font(QStringLiteral("Tahoma"), 8.25);
  std::vector<Piece> pieces{{toQString(left_), side, leftRect_, false},
                            {toQString(right_), side, rightRect_, false}};
  for (size_t i = 0; i < tabs_.size(); ++i) {
    pieces.push_back(
        {toQString(tabs_[i].caption), tabFont(static_cast<int>(i) == selected_), tabs_[i].rect, false});
  }
  return pieces;
}

// The side texts are painted grey. The selected tab is a solid blue box with white text; the
// others are light boxes with dark text.
void ctl_MultiState::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setFont(forms::font(QStringLiteral("Tahoma"), 8.25));
  painter.setPen(QColor(0x80, 0x80, 0x80));
  painter.drawText(leftRect_, Qt::AlignLeft | Qt::AlignVCenter, toQString(left_));
  painter.drawText(rightRect_, Qt::AlignRight | Qt::AlignVCenter, toQString(right_));
  for (size_t i = 0; i < tabs_.size(); ++i) {
    const Tab& tab = tabs_[i];
    const bool selected = static_cast<int>(i) == selected_;
    // The 1.5-pixel inset keeps the 1-pixel pen of neighbouring boxes from touching at their
    // shared edge.
    const QRectF box = QRectF(tab.rect).adjusted(1.5, 1.5, -1.5, -1.5);
    painter.setPen(QPen(selected ? kBlue : QColor(0xb4, 0xc0, 0xcc), 1));
    painter.setBrush(selected ? kBlue : QColor(0xf2, 0xf5, 0xf8));
    painter.drawRoundedRect(box, 5, 5);
    painter.setFont(tabFont(selected));
    painter.setPen(selected ? QColor(Qt::white) : QColor(0x30, 0x30, 0x30));
    painter.drawText(tab.rect, Qt::AlignCenter, toQString(tab.caption));
  }
}

}  // namespace vix
