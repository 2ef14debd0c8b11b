// An image control: takes the size of its picture, or with stretch on keeps its own size and
// stretches the picture to it; it has no background of its own.
//
// Use: auto* i = new Image(parent); i->setPicture(picture); i->setStretch(true).
#pragma once

#include <QWidget>

#include "platform/forms/Picture.h"

namespace vix::forms {

class Image : public QWidget {
  Q_OBJECT

 public:
  explicit Image(QWidget* parent = nullptr);

  void setPicture(PictureRef picture);
  void setPixmap(const QPixmap& pixmap);
  PictureRef picture() const { return picture_; }
  void setStretch(bool on);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  PictureRef picture_;
  bool stretch_ = false;
};

}  // namespace vix::forms
