// A picture object, as the runtime's picture values: an image a variant can hold and a
// control can show (icons of the dialogs, pictures handed in by callers).
//
// Use: auto pic = std::make_shared<forms::Picture>(pixmap); Variant(pic) carries it.
#pragma once

#include <QPixmap>

#include "platform/runtime/Variant.h"

namespace vix::forms {

class Picture : public Object {
 public:
  Picture() = default;
  explicit Picture(QPixmap pixmap) : pixmap_(std::move(pixmap)) {}
  Text className() const override { return u"StdPicture"; }

  const QPixmap& pixmap() const { return pixmap_; }
  bool isEmpty() const { return pixmap_.isNull(); }
  int width() const { return pixmap_.width(); }
  int height() const { return pixmap_.height(); }

 private:
  QPixmap pixmap_;
};

using PictureRef = std::shared_ptr<Picture>;

// The picture a variant or object holds, or null when it holds none.
PictureRef pictureOf(const ObjectRef& object);

}  // namespace vix::forms
