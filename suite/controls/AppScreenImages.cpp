#include "suite/controls/AppScreenImages.h"

#include <sys/stat.h>

#include <QImageReader>

#include "platform/runtime/Error.h"
#include "platform/winpath/WinPath.h"

namespace vix {

bool AppScreenImages::LOADPNG(const Text& pFile, const Text& pKey) {
  std::string native;
  try {
    native = winpath::toNative(winpath::acceptPath(pFile));
  } catch (const VixError&) {
    return false;
  }
  struct stat info {};
  if (native.empty() || ::stat(native.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  const int64_t modified = int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
  if (auto found = images_.find(pKey); found != images_.end()) {
    const Stored& stored = found->second;
    if (stored.native == native && stored.size == int64_t(info.st_size) && stored.modified == modified)
      return true;
  }
  QImageReader reader(QString::fromStdString(native), "png");
  // Qt would otherwise try the other formats after PNG failed.
  reader.setAutoDetectImageFormat(false);
  ++decodes_;
  const QImage image = reader.read();
  if (image.isNull()) return false;
  images_[pKey] = Stored{QPixmap::fromImage(image), native, int64_t(info.st_size), modified};
  return true;
}

QPixmap AppScreenImages::IMAGE(const Text& pKey) const {
  const auto found = images_.find(pKey);
  return found == images_.end() ? QPixmap() : found->second.picture;
}

}  // namespace vix
