// An image list as the common controls have it: pictures of one size, each with a text key,
// kept in the order they were added.
//
// Use: list.add(u"yes", pixmap); walk count()/key(i)/picture(i) from index 1.
#pragma once

#include <QPixmap>
#include <QSize>
#include <QString>
#include <vector>

#include "platform/forms/Picture.h"

namespace vix::forms {

class ImageList {
 public:
  explicit ImageList(QSize size) : size_(size) {}

  QSize imageSize() const { return size_; }
  // A picture of another size is scaled to the list's size, as the control stores it.
  void add(const QString& key, const QPixmap& pixmap);
  int count() const { return static_cast<int>(items_.size()); }
  // 1-based, as the control numbers its images.
  const QString& key(int index) const;
  PictureRef picture(int index) const;

 private:
  struct Item {
    QString key;
    PictureRef picture;
  };
  QSize size_;
  std::vector<Item> items_;
};

}  // namespace vix::forms
