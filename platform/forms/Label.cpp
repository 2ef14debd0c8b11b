#include "platform/forms/Label.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <climits>

namespace vix::forms {

Label::Label(QWidget* parent) : QWidget(parent) {
  setAutoFillBackground(true);
}

void Label::setText(const QString& text) {
  text_ = text;
  refresh();
  update();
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
  const QString measured = text_.isEmpty() ? QStringLiteral(" ") : text_;
  const int flags = drawFlags() & ~static_cast<int>(Qt::AlignHorizontal_Mask | Qt::AlignVertical_Mask);
  const QRect box = wordWrap_ ? metrics.boundingRect(QRect(0, 0, width, INT_MAX / 2), flags, measured)
                              : metrics.boundingRect(QRect(0, 0, INT_MAX / 2, INT_MAX / 2), flags, measured);
  const int textWidth = text_.isEmpty() ? 0 : box.width();
  return {textWidth, box.height()};
}

void Label::refresh() {
  if (!autoSize_) return;
  if (wordWrap_) {
    const QSize need = textSize(width());
    resize(std::max(width(), need.width()), need.height());
  } else {
    resize(textSize(0));
  }
}

void Label::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(palette().color(QPalette::WindowText));
  painter.setFont(font());
  painter.drawText(rect(), drawFlags(), text_);
}

void Label::changeEvent(QEvent* event) {
  if (event->type() == QEvent::FontChange) refresh();
  QWidget::changeEvent(event);
}

}  // namespace vix::forms
