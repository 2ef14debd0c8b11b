/*
 * Label paints its own text with alignment, word wrap and mnemonics. refresh resizes the label to
 * its text when autoSize is on. With eliding on, an unwrapped text that is too wide is cut with an
 * ellipsis, and updateCutTip shows the full text as a tooltip. Text and font changes run both
 * steps again.
 */
#include "platform/forms/Label.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <climits>

#include "platform/forms/Windowless.h"

namespace vix::forms {

namespace {
// Windows live on the program's one thread, and so are their labels made.
uint64_t labelsMade = 0;
}  // namespace

// The index comes from one counter for all labels, and Form::labelTexts sorts the labels by it.
Label::Label(QWidget* parent) : QWidget(parent), creationIndex_(++labelsMade) {
  setAutoFillBackground(true);
  makeWindowless(*this);
}

void Label::setText(const QString& text) {
  text_ = text;
  refresh();
  updateCutTip();
  update();
}

void Label::setElideText(bool on) {
  elide_ = on;
  updateCutTip();
  update();
}

bool Label::isCut() const {
  // A text counts as cut only when eliding is on, wrapping is off, the text is not empty and its
  // width is more than the label's width.
  return elide_ && !wordWrap_ && !text_.isEmpty() && textSize(0).width() > width();
}

void Label::updateCutTip() {
  // A tooltip the program set stays; only the one naming a cut text is ours to change.
  if (isCut()) {
    // With mnemonics on, the '&' marks are taken out, so "Sa&ve" shows as "Save" in the tooltip.
    setToolTip(useMnemonic_ ? QString(text_).remove(QLatin1Char('&')) : text_);
    tipIsOurs_ = true;
  } else if (tipIsOurs_) {
    setToolTip(QString());
    tipIsOurs_ = false;
  }
}

void Label::setWordWrap(bool on) {
  wordWrap_ = on;
  refresh();
  update();
}

void Label::setAutoSize(bool on) {
  autoSize_ = on;
  refresh();
}

void Label::setAlignment(Qt::Alignment alignment) {
  alignment_ = alignment;
  update();
}

void Label::setTransparent(bool on) {
  transparent_ = on;
  setAutoFillBackground(!on);
  update();
}

void Label::setUseMnemonic(bool on) {
  useMnemonic_ = on;
  refresh();
  update();
}

int Label::drawFlags() const {
  int flags = static_cast<int>(alignment_);
  if (wordWrap_) flags |= Qt::TextWordWrap;
  if (useMnemonic_) flags |= Qt::TextShowMnemonic;
  return flags;
}

QSize Label::textSize(int width) const {
  const QFontMetrics metrics(font());
  // An empty text is measured as one space, so its height is one line. Its width is then reported
  // as 0, and an empty auto-sized label is 0 px wide and one line high.
  const QString measured = text_.isEmpty() ? QStringLiteral(" ") : text_;
  // The alignment bits are cleared for measuring, so only the wrap and mnemonic flags change the
  // size.
  const int flags = drawFlags() & ~static_cast<int>(Qt::AlignHorizontal_Mask | Qt::AlignVertical_Mask);
  // When wrapping, the width is fixed at the given width and the height is left open; without
  // wrapping, both are left open. INT_MAX / 2 leaves room to avoid overflow.
  const QRect box = wordWrap_ ? metrics.boundingRect(QRect(0, 0, width, INT_MAX / 2), flags, measured)
                              : metrics.boundingRect(QRect(0, 0, INT_MAX / 2, INT_MAX / 2), flags, measured);
  const int textWidth = text_.isEmpty() ? 0 : box.width();
  return {textWidth, box.height()};
}

void Label::refresh() {
  if (!autoSize_) return;
  if (wordWrap_) {
    const QSize need = textSize(width());
    // When wrapping, the label keeps at least its current width and grows only if a word is wider;
    // the height follows the text.
    resize(std::max(width(), need.width()), need.height());
  } else {
    resize(textSize(0));
  }
}

void Label::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(palette().color(QPalette::WindowText));
  painter.setFont(font());
  if (isCut()) {
    const QString shown = fontMetrics().elidedText(text_, Qt::ElideRight, width(), drawFlags());
    painter.drawText(rect(), drawFlags(), shown);
    return;
  }
  painter.drawText(rect(), drawFlags(), text_);
}

void Label::changeEvent(QEvent* event) {
  // A new font changes the text's metrics, so both the size and whether the text is cut are worked
  // out again.
  if (event->type() == QEvent::FontChange) {
    refresh();
    updateCutTip();
  }
  if (event->type() == QEvent::ParentChange) makeWindowless(*this);
  QWidget::changeEvent(event);
}

}  // namespace vix::forms
