/*
 * Image draws a shared Picture either at its own size or stretched to the control. It passes
 * itself to makeWindowless when it is built and again after each change of parent.
 */
#include "platform/forms/Image.h"

#include <QEvent>
#include <QPainter>

#include "platform/forms/Windowless.h"

namespace vix::forms {

Image::Image(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TranslucentBackground);
  makeWindowless(*this);
}

void Image::changeEvent(QEvent* event) {
  if (event->type() == QEvent::ParentChange) makeWindowless(*this);
  QWidget::changeEvent(event);
}

void Image::setPicture(PictureRef picture) {
  picture_ = std::move(picture);
  // The control is resized only when it is not stretching and the picture has content; a null or
  // empty picture keeps the current size.
  if (!stretch_ && picture_ && !picture_->isEmpty()) resize(picture_->pixmap().size());
  update();
}

void Image::setPixmap(const QPixmap& pixmap) {
  // A null pixmap becomes no picture at all, and paintEvent then draws nothing.
  setPicture(pixmap.isNull() ? nullptr : std::make_shared<Picture>(pixmap));
}

void Image::setStretch(bool on) {
  stretch_ = on;
  update();
}

void Image::paintEvent(QPaintEvent*) {
  if (!picture_ || picture_->isEmpty()) return;
  QPainter painter(this);
  // Smooth transformation only affects the stretched case, since a picture drawn at its own size
  // is not scaled.
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  if (stretch_) {
    painter.drawPixmap(rect(), picture_->pixmap());
  } else {
    painter.drawPixmap(0, 0, picture_->pixmap());
  }
}

}  // namespace vix::forms
