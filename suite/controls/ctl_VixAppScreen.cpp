/*
 * Lays out and paints the icon grid. ctl_VixAppScreen is a scroll area whose canvas child does no
 * work of its own: it hands painting, pointer moves, releases and leaving back to the grid through
 * hPaint, hHover and itemAt. arrange computes every item's rect in canvas coordinates and sizes
 * the canvas. Painting and hit-testing read those rects, so a change of items or settings shows up
 * only after arrange. Items are shared pointers, so a caller can keep one from add and fill it in
 * afterwards.
 */
#include "suite/controls/ctl_VixAppScreen.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>

#include "platform/forms/Fonts.h"
#include "platform/forms/QtText.h"

namespace vix {

namespace {

// Each caption gets room for two lines below its tile.
constexpr int kCaptionLines = 2;

QFont captionFont() {
  return forms::font(QStringLiteral("Tahoma"), 8.25);
}

}  // namespace

// Example: 0x00B56A00 gives red 0x00, green 0x6A (106) and blue 0xB5 (181). The top byte is
// ignored, so -1 gives white.
QColor hColourOf(int32_t pColour) {
  const uint32_t v = static_cast<uint32_t>(pColour);
  return QColor(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF);
}

// A new item has an empty rect until the next arrange places it.
AppScreenItemRef AppScreenItems::add(const Text& pId) {
  items_.push_back(std::make_shared<AppScreenItem>(pId));
  return items_.back();
}

AppScreenItemRef AppScreenItems::item(int32_t pIndex) const {
  return pIndex >= 1 && pIndex <= count() ? items_[pIndex - 1] : nullptr;
}

// Mouse tracking passes moves without a pressed button on to hHover. The opaque attribute fits
// hPaint, which fills every dirty area itself.
VixAppScreenCanvas::VixAppScreenCanvas(ctl_VixAppScreen& pGrid) : QWidget(&pGrid), grid_(pGrid) {
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void VixAppScreenCanvas::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  grid_.hPaint(painter, event->rect());
}

void VixAppScreenCanvas::mouseMoveEvent(QMouseEvent* event) {
  grid_.hHover(event->position().toPoint());
}

// An item is clicked on the release of the left button over its tile or caption.
void VixAppScreenCanvas::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  if (const AppScreenItemRef item = grid_.itemAt(event->position().toPoint())) {
    // A copy: the handler may fill the grid anew and drop the item.
    const Text id = item->id;
    Q_EMIT grid_.click(id);
  }
}

// (-1,-1) lies outside every tile, because arrange never places one at negative coordinates; so
// leaving clears the hover without emitting hover.
void VixAppScreenCanvas::leaveEvent(QEvent*) {
  grid_.hHover(QPoint(-1, -1));
}

// Horizontal scrolling is off, so arrange fits the columns to the width. Because the widget is not
// resizable, the canvas keeps the size arrange gives it.
ctl_VixAppScreen::ctl_VixAppScreen(QWidget* pParent) : QScrollArea(pParent) {
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  canvas_ = new VixAppScreenCanvas(*this);
  setWidget(canvas_);
  setWidgetResizable(false);
  setCursor(Qt::PointingHandCursor);
}

// Tiles are at least 16 pixels. None of these setters rearranges; arrange must follow.
void ctl_VixAppScreen::iconSize(int32_t pPixels) {
  iconSize_ = std::max<int32_t>(16, pPixels);
}

void ctl_VixAppScreen::singleRow(int32_t pOn) {
  singleRow_ = pOn;
}

void ctl_VixAppScreen::rowItems(int32_t pCount) {
  rowItems_ = std::max<int32_t>(0, pCount);
}

void ctl_VixAppScreen::spacing(int32_t pPixels) {
  spacing_ = std::max<int32_t>(0, pPixels);
}

// Example: a line spacing of 13 pixels gives 2*13+4=30 pixels for the caption.
int ctl_VixAppScreen::hCaptionHeight() const {
  return QFontMetrics(captionFont()).lineSpacing() * kCaptionLines + 4;
}

void ctl_VixAppScreen::arrange() {
  const int count = items_.count();
  const int cellWidth = iconSize_ + spacing_;
  const int cellHeight = iconSize_ + hCaptionHeight() + spacing_;
  // The room of the scroll area itself: its viewport keeps a stale size until it is shown.
  const QRect area = contentsRect();
  int room = area.width();
  const int height = area.height();
  int columns = 0;
  int top = spacing_;
  int canvasHeight = height;
  // Example with room 740, icon 100 and spacing 14: cells are 114 wide. With four items and
  // rowItems 4 there is one row, blockHeight is one cellHeight less 14, and top centres that block
  // in the height, never above 14.
  if (singleRow_ != 0) {
    columns = rowItems_ > 0 ? rowItems_ : std::max(1, count);
    const int rows = count == 0 ? 0 : (count + columns - 1) / columns;
    const int blockHeight = rows * cellHeight - spacing_;
    top = std::max(spacing_, (height - blockHeight) / 2);
    canvasHeight = std::max(height, top + blockHeight + spacing_);
  } else {
    // Flow: (740-14)/114 gives 6 columns, so 40 items fill 7 rows, starting at top 14.
    columns = std::max(1, (room - spacing_) / cellWidth);
    const int rows = count == 0 ? 0 : (count + columns - 1) / columns;
    canvasHeight = std::max(height, spacing_ + rows * cellHeight);
  }
  // Rows beyond the grid's height bring the scroll bar, which takes its width from the room.
  if (canvasHeight > height) {
    room -= style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, verticalScrollBar());
    // In single-row mode the columns stay as chosen, and only the room for centring shrinks.
    if (singleRow_ == 0) {
      columns = std::max(1, (room - spacing_) / cellWidth);
      const int rows = (count + columns - 1) / columns;
      canvasHeight = std::max(height, spacing_ + rows * cellHeight);
    }
  }
  // used is at most the item count, so 5 items in 6 columns centre a block 5*114-14=556 wide at
  // left 92. With no items it is 1, which keeps blockWidth from going negative.
  const int used = std::min(columns, std::max(1, count));
  const int blockWidth = used * cellWidth - spacing_;
  const int left = std::max(spacing_ / 2, (room - blockWidth) / 2);
  for (int i = 0; i < count; ++i) {
    const int row = i / columns;
    const int column = i % columns;
    items_.all()[i]->rect = QRect(left + column * cellWidth, top + row * cellHeight, iconSize_, iconSize_);
  }
  // The canvas is at least 1 by 1, even with no room or no items.
  canvas_->resize(std::max(1, room), std::max(1, canvasHeight));
  // The tiles may have moved, so the hover is dropped without a signal.
  hovered_.clear();
}

void ctl_VixAppScreen::redraw() {
  canvas_->update();
}

void ctl_VixAppScreen::resizeEvent(QResizeEvent* event) {
  // The base runs first, so contentsRect in arrange sees the new size.
  QScrollArea::resizeEvent(event);
  arrange();
}

// The first item wins. Only the band below the tile, at the tile's width, counts as caption here;
// the half-spacing margins that painting covers do not.
AppScreenItemRef ctl_VixAppScreen::itemAt(const QPoint& pCanvasPoint) const {
  const int captionHeight = hCaptionHeight();
  for (const AppScreenItemRef& item : items_.all()) {
    // The caption below the tile belongs to the item too.
    if (item->rect.adjusted(0, 0, 0, captionHeight).contains(pCanvasPoint)) return item;
  }
  return nullptr;
}

// Ids are compared, so moving within one item emits nothing. Leaving to empty space clears
// hovered_ but emits no hover.
void ctl_VixAppScreen::hHover(const QPoint& pCanvasPoint) {
  const AppScreenItemRef item = itemAt(pCanvasPoint);
  const Text id = item ? item->id : Text();
  if (id == hovered_) return;
  hovered_ = id;
  canvas_->update();
  if (item) Q_EMIT hover(id);
}

// Unlike the tab strip, the id is compared case-insensitively too. click is emitted directly, with
// no hover change, even when the item is not on screen.
bool ctl_VixAppScreen::scriptSelect(const QString& pItem) {
  if (!isEnabled()) return false;
  const Text wanted = toText(pItem);
  for (const AppScreenItemRef& item : items_.all()) {
    if (upper(item->id) == upper(wanted) || upper(item->caption) == upper(wanted)) {
      const Text id = item->id;
      Q_EMIT click(id);
      return true;
    }
  }
  return false;
}

// Only the dirty area is filled. An item is skipped unless its tile, its half-spacing margins or
// its caption meet that area.
void ctl_VixAppScreen::hPaint(QPainter& pPainter, const QRect& pDirty) {
  pPainter.fillRect(pDirty, palette().color(QPalette::Base));
  pPainter.setRenderHint(QPainter::Antialiasing);
  pPainter.setRenderHint(QPainter::SmoothPixmapTransform);
  const QFont font = captionFont();
  const QFontMetrics metrics(font);
  const int captionHeight = hCaptionHeight();
  for (const AppScreenItemRef& item : items_.all()) {
    const QRect whole = item->rect.adjusted(-spacing_ / 2, 0, spacing_ / 2, captionHeight);
    if (!whole.intersects(pDirty)) continue;
    const bool hovered = !hovered_.empty() && item->id == hovered_;
    const QColor colour = hColourOf(item->color);
    const QRectF tile = QRectF(item->rect).adjusted(1, 1, -1, -1);
    // A hovered tile gets a 3-pixel darker border and a lighter fill.
    pPainter.setPen(QPen(hovered ? colour.darker(160) : colour.darker(125), hovered ? 3 : 1));
    pPainter.setBrush(hovered ? colour.lighter(115) : colour);
    pPainter.drawRoundedRect(tile, iconSize_ / 8.0, iconSize_ / 8.0);

    // The item's own picture takes precedence over imageKey. A key the store lacks gives a null
    // pixmap, and only the tile is drawn.
    const QPixmap picture = item->picture ? item->picture->pixmap() : images_.image(item->imageKey);
    if (!picture.isNull()) {
      // The picture fills most of the tile, never beyond it, and is never blown up more
      // than twice its own size.
      const int side = iconSize_ * 3 / 4;
      // Example with iconSize 100: side is 75. A 20-pixel picture would scale to 75 but is capped
      // at 40, then centred one pixel right of and below the tile centre.
      QSize size = picture.size().scaled(side, side, Qt::KeepAspectRatio);
      if (size.width() > picture.width() * 2) size = picture.size() * 2;
      const QRect target(item->rect.center().x() - size.width() / 2 + 1,
                         item->rect.center().y() - size.height() / 2 + 1, size.width(), size.height());
      pPainter.drawPixmap(target, picture);
    }
    pPainter.setFont(font);
    pPainter.setPen(palette().color(QPalette::Text));
    // The caption starts 4 pixels below the tile and spans the tile plus half the spacing on each
    // side.
    const QRect captionRect(whole.left(), item->rect.bottom() + 4, whole.width(), captionHeight - 4);
    const QString caption = toQString(item->caption);
    // Two lines at most; a longer caption ends in an ellipsis on the second.
    const QString shown =
        metrics.horizontalAdvance(caption) <= captionRect.width() * kCaptionLines
            ? caption
            : metrics.elidedText(caption, Qt::ElideRight, captionRect.width() * kCaptionLines - 8);
    pPainter.drawText(captionRect, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, shown);
  }
  // paints_ counts hPaint runs, and painted follows each one.
  ++paints_;
  Q_EMIT painted();
}

}  // namespace vix
