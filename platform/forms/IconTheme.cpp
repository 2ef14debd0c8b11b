#include "platform/forms/IconTheme.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QStringList>
#include <QSvgRenderer>
#include <climits>
#include <cstdlib>

namespace vix::forms {

namespace {

const QStringList& contexts() {
  static const QStringList list{"actions", "status",  "places",      "mimetypes", "apps",
                                "devices", "emblems", "preferences", "categories"};
  return list;
}

QString findTheme(const QString& theme) {
  QStringList roots;
  const char* dataDirs = std::getenv("XDG_DATA_DIRS");
  // The XDG_DATA_DIRS roots are tried first, in their order, and the two fixed roots after them;
  // the first theme folder that holds index.theme wins.
  if (dataDirs && *dataDirs) roots = QString::fromLocal8Bit(dataDirs).split(':', Qt::SkipEmptyParts);
  roots << QStringLiteral("/usr/local/share") << QStringLiteral("/usr/share");
  for (const QString& root : roots) {
    const QString folder = root + QStringLiteral("/icons/") + theme;
    if (QFileInfo(folder + QStringLiteral("/index.theme")).isFile()) return folder;
  }
  return {};
}

}  // namespace

QString iconThemeFolder(IconShade shade) {
  // These statics are set on the first call, so each theme is searched for only once per process.
  static const QString light = findTheme(QStringLiteral("breeze"));
  static const QString dark = findTheme(QStringLiteral("breeze-dark"));
  return shade == IconShade::ForDarkGround ? dark : light;
}

QString themeIconFile(const QString& name, int size, IconShade shade) {
  const QString theme = iconThemeFolder(shade);
  if (theme.isEmpty() || name.isEmpty()) return {};
  QString best;
  int bestSize = 0;
  // The contexts are tried in a fixed order, and the first context with any match ends the search;
  // an icon under actions wins over a closer size under status.
  for (const QString& context : contexts()) {
    const QDir dir(theme + '/' + context);
    for (const QString& entry : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
      bool ok = false;
      const int drawn = entry.toInt(&ok);  // "16@2x" and "symbolic" are left out
      if (!ok) continue;
      const QString file = dir.filePath(entry + '/' + name + QStringLiteral(".svg"));
      if (!QFileInfo::exists(file)) continue;
      // Worked example: asked for 22 with sizes 16, 24 and 32, the result is 24. Asked for 64 with
      // sizes 16, 32 and 48, none reaches 64, so 48 is kept. The choice does not depend on the
      // order the folders are listed in.
      const bool better = best.isEmpty() || (drawn >= size && (bestSize < size || drawn < bestSize)) ||
                          (drawn < size && bestSize < size && drawn > bestSize);
      if (better) {
        best = file;
        bestSize = drawn;
      }
    }
    if (!best.isEmpty()) break;
  }
  return best;
}

QPixmap themeIcon(const QString& name, int size, IconShade shade) {
  static QHash<QString, QPixmap> cache;
  // The key includes the shade, so light and dark copies are cached apart, for example
  // "folder@16d" for the dark one.
  const QString key = name + '@' + QString::number(size) +
                      (shade == IconShade::ForDarkGround ? QStringLiteral("d") : QString());
  if (auto it = cache.constFind(key); it != cache.constEnd()) return *it;
  QPixmap result;
  const QString file = themeIconFile(name, size, shade);
  // A failed lookup is cached too, as a null pixmap, so a missing icon is not searched for again.
  if (!file.isEmpty() && size > 0) {
    QSvgRenderer renderer(file);
    if (renderer.isValid()) {
      QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
      // The image is cleared to transparent first, so parts the SVG does not paint stay
      // see-through.
      image.fill(Qt::transparent);
      QPainter painter(&image);
      renderer.render(&painter, QRectF(0, 0, size, size));
      painter.end();
      result = QPixmap::fromImage(image);
    }
  }
  cache.insert(key, result);
  return result;
}

}  // namespace vix::forms
