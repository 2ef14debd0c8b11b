// Draws the menu icons of the desktop entries from the Breeze theme into a hicolor tree
// (vix_desktop_icons <folder>): <folder>/hicolor/<n>x<n>/apps/<entry id>.png at each size a
// menu, a launcher or a software centre asks for.
#include <QDir>
#include <QImage>
#include <QString>
#include <cstdio>

#include "platform/forms/Application.h"
#include "platform/forms/IconTheme.h"

namespace {

struct Icon {
  const char* id;  // the desktop entry's id, which its Icon= names
  const char* theme;
};

// The same pictures the example suite's records show for these programs.
const Icon kIcons[] = {
    {"de.morvane.VixStartCenter", "start-here-kde"},
    {"de.morvane.LumScreenServer", "krfb"},
    {"de.morvane.LumScreenClient", "spectacle"},
};

const int kSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: vix_desktop_icons <folder>\n");
    return 2;
  }
  vix::forms::startOffscreen();
  const QString root = QString::fromLocal8Bit(argv[1]);
  int failures = 0;
  for (const Icon& icon : kIcons) {
    for (const int size : kSizes) {
      const QString folder = QStringLiteral("%1/hicolor/%2x%2/apps").arg(root).arg(size);
      const QString path = folder + QLatin1Char('/') + QLatin1String(icon.id) + QStringLiteral(".png");
      const QImage image = vix::forms::themeIcon(QLatin1String(icon.theme), size).toImage();
      QDir().mkpath(folder);
      if (image.isNull() || image.width() != size || !image.save(path, "PNG")) {
        std::fprintf(stderr, "vix_desktop_icons: %s not written%s\n", qPrintable(path),
                     image.isNull() ? ": no such Breeze icon" : "");
        ++failures;
      }
    }
  }
  return failures == 0 ? 0 : 1;
}
