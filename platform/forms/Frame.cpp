/*
 * Frame paints only its etched border and the caption over it. The back colour is filled by
 * autoFillBackground, and the child controls draw themselves.
 */
#include "platform/forms/Frame.h"

#include <QFontMetrics>
#include <QPainter>

namespace vix::forms {

Frame::Frame(QWidget* parent) : QWidget(parent) {
  setAutoFillBackground(true);
}

void Frame::setCaption(const QString& caption) {
  caption_ = caption;
  update();
}

void Frame::setBorder(bool on) {
  border_ = on;
  update();
}

void Frame::paintEvent(QPaintEvent*) {
  if (!border_) return;
  QPainter painter(this);
  const QFontMetrics metrics(font());
  // With a caption, the border starts half a text line down so the caption sits across the top
  // line; a line height of 14 puts it at y = 7.
  const int top = caption_.isEmpty() ? 0 : metrics.height() / 2;
  const QColor back = palette().color(QPalette::Window);
  // An etched line: a dark and a light stroke, as the runtime draws frames.
  painter.setPen(back.darker(160));
  // The dark and light rectangles are offset by one pixel from each other, so together they show
  // as an etched double line.
  painter.drawRect(QRect(0, top, width() - 2, height() - top - 2));
  painter.setPen(back.lighter(160));
  painter.drawRect(QRect(1, top + 1, width() - 2, height() - top - 2));
  if (!caption_.isEmpty()) {
    const QRect text = metrics.boundingRect(caption_);
    // The band starts 7 px in and is 4 px wider than the text. It is filled with the back colour
    // to blank the border under the caption; with TextShowMnemonic, a single '&' underlines the
    // next letter.
    const QRect band(7, 0, text.width() + 4, metrics.height());
    painter.fillRect(band, back);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(band, Qt::AlignCenter | Qt::TextShowMnemonic, caption_);
  }
}

}  // namespace vix::forms
