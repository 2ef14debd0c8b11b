/*
 * Keeps decoded PNG pictures under caller-chosen keys, each with the native path, size and
 * modification time of its source. loadPng rejects paths the path layer refuses and paths without
 * a regular-file stamp, reuses an entry whose three stamp values all match, and otherwise decodes
 * the file as PNG, replacing the entry only on success.
 */
#include "suite/controls/AppScreenImages.h"

#include <QImageReader>

#include "platform/os/FileRead.h"
#include "platform/runtime/Error.h"
#include "platform/winpath/WinPath.h"

namespace vix {

bool AppScreenImages::loadPng(const Text& pFile, const Text& pKey) {
  std::string native;
  try {
    native = winpath::toNative(winpath::acceptPath(pFile));
  } catch (const VixError&) {
    return false;
  }
  if (native.empty()) return false;
  const std::optional<os::FileStamp> stamp = os::regularFileStamp(native);
  if (!stamp) return false;
  if (auto found = images_.find(pKey); found != images_.end()) {
    const Stored& stored = found->second;
    // The same key pointing at another path, or at a changed file, falls through and is decoded
    // again.
    if (stored.native == native && stored.size == stamp->size && stored.modified == stamp->modifiedNs)
      return true;
  }
  QImageReader reader(QString::fromStdString(native), "png");
  // Qt would otherwise try the other formats after PNG failed.
  reader.setAutoDetectImageFormat(false);
  // Counted before reading, so failed decodes count too.
  ++decodes_;
  const QImage image = reader.read();
  if (image.isNull()) return false;
  images_[pKey] = Stored{QPixmap::fromImage(image), native, stamp->size, stamp->modifiedNs};
  return true;
}

QPixmap AppScreenImages::image(const Text& pKey) const {
  const auto found = images_.find(pKey);
  return found == images_.end() ? QPixmap() : found->second.picture;
}

}  // namespace vix
