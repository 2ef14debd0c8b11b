/*
 * Turns an object reference into a picture, treating a picture without a pixmap as no picture.
 */
#include "platform/forms/Picture.h"

namespace vix::forms {

PictureRef pictureOf(const ObjectRef& object) {
  auto picture = std::dynamic_pointer_cast<Picture>(object);
  if (picture && picture->isEmpty()) return nullptr;
  return picture;
}

}  // namespace vix::forms
