/*
 * Keeps a persistent image the size of the widget: cls() refills it with the back colour and draws
 * the picture at its top left, and paintEvent only copies the image to the screen. fitImage() runs
 * before every use of the image, so what callers draw through image() survives repaints and
 * resizes. A resize keeps the old content at the top left, over back colour where the box grew and
 * cropped where it shrank.
 */
#include "platform/forms/PictureBox.h"

#include <QMouseEvent>
#include <QPainter>

#include "platform/forms/Controls.h"

namespace vix::forms {

PictureBox::PictureBox(QWidget* parent) : QWidget(parent), back_(palette().color(QPalette::Window)) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  // The widget may have no size yet; a 1x1 minimum keeps the image from ever being null.
  image_ = QImage(std::max(1, width()), std::max(1, height()), QImage::Format_ARGB32_Premultiplied);
  cls();
}

void PictureBox::setBackColor(const QColor& color) {
  back_ = color;
  forms::setBackColor(*this, color);
  cls();
}

void PictureBox::setPicture(PictureRef picture) {
  picture_ = std::move(picture);
  cls();
}

void PictureBox::cls() {
  fitImage();
  image_.fill(back_);
  if (picture_ && !picture_->isEmpty()) {
    QPainter painter(&image_);
    painter.drawPixmap(0, 0, picture_->pixmap());
  }
  update();
}

QImage& PictureBox::image() {
  fitImage();
  return image_;
}

void PictureBox::fitImage() {
  const QSize wanted(std::max(1, width()), std::max(1, height()));
  // When the size is unchanged the image, and everything drawn into it, is left untouched.
  if (wanted == image_.size()) return;
  QImage grown(wanted, QImage::Format_ARGB32_Premultiplied);
  grown.fill(back_);
  QPainter painter(&grown);
  painter.drawImage(0, 0, image_);
  painter.end();
  image_ = std::move(grown);
}

void PictureBox::paintEvent(QPaintEvent*) {
  fitImage();
  QPainter painter(this);
  painter.drawImage(0, 0, image_);
}

void PictureBox::resizeEvent(QResizeEvent* event) {
  fitImage();
  QWidget::resizeEvent(event);
}

void PictureBox::mouseReleaseEvent(QMouseEvent* event) {
  // A click counts only when the left button is released inside the box, so dragging out of the
  // box before release drops the click.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) Q_EMIT clicked();
  QWidget::mouseReleaseEvent(event);
}

void PictureBox::mouseDoubleClickEvent(QMouseEvent* event) {
  Q_EMIT doubleClicked();
  QWidget::mouseDoubleClickEvent(event);
}

}  // namespace vix::forms
