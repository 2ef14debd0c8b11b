// A picture box: a container with a back colour and a persistent image (the runtime's
// auto-redraw): what is drawn into image() stays until it is cleared, survives repaints and
// grows with the box; the picture, when set, is drawn at the top left of a cleared image.
//
// Use: QPainter p(&box->image()); ...; p.end(); box->refresh(). cls() clears to the back
// colour and the picture.
#pragma once

#include <QImage>
#include <QWidget>

#include "platform/forms/Picture.h"

namespace vix::forms {

class PictureBox : public QWidget {
  Q_OBJECT

 public:
  explicit PictureBox(QWidget* parent = nullptr);

  void setBackColor(const QColor& color);
  QColor backColor() const { return back_; }
  void setPicture(PictureRef picture);
  PictureRef picture() const { return picture_; }

  // The persistent drawing surface, always the size of the box.
  QImage& image();
  const QImage& image() const { return const_cast<PictureBox*>(this)->image(); }
  void cls();
  // Shows what has been drawn into the image.
  void refresh() { update(); }

 Q_SIGNALS:
  void clicked();
  void doubleClicked();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  // The image follows the box's size also while the box is hidden (no resize events then).
  void fitImage();

  QColor back_;
  PictureRef picture_;
  QImage image_;
};

}  // namespace vix::forms
