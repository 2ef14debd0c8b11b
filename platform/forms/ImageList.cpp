/*
 * ImageList stores pictures scaled to the list's size and looks them up by a 1-based index,
 * raising err::kSubscript when the index is out of range.
 */
#include "platform/forms/ImageList.h"

#include "platform/runtime/Error.h"

namespace vix::forms {

void ImageList::add(const QString& key, const QPixmap& pixmap) {
  QPixmap stored = pixmap;
  if (!stored.isNull() && stored.size() != size_)
    stored = stored.scaled(size_, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  items_.push_back({key, std::make_shared<Picture>(stored)});
}

const QString& ImageList::key(int index) const {
  // Index 1 maps to items_[0]; index 0 and index count() + 1 both raise.
  if (index < 1 || index > count()) raise(err::kSubscript);
  return items_[index - 1].key;
}

PictureRef ImageList::picture(int index) const {
  if (index < 1 || index > count()) raise(err::kSubscript);
  return items_[index - 1].picture;
}

}  // namespace vix::forms
