// Draws the example suite's application icons from the Breeze theme into a folder laid out as
// the suite tree (vix_startcenter_artwork <folder>): each application's icon where its record's
// INFO.ICON names it, in the format its name gives (PNG or ICO).
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <cstdio>

#include "platform/forms/Application.h"
#include "platform/forms/IconTheme.h"

namespace {

struct Icon {
  const char* file;  // below the suite root
  const char* theme;
};

const Icon kIcons[] = {
    {"Apps/StartCenter/Resources/startcenter.png", "start-here-kde"},
    {"Apps/Notizen/notizen.png", "accessories-text-editor"},
    {"Apps/Adressbuch/Resources/adressbuch.png", "x-office-address-book"},
    {"Apps/Kalender/Resources/kalender.ico", "x-office-calendar"},
    {"Apps/Kalender/Resources/terminplaner.png", "korganizer"},
    {"Apps/OSDServer/Resources/osdserver.png", "preferences-desktop-notification"},
    {"Apps/ScreenServer/Resources/screenserver.png", "krfb"},
    {"Apps/ScreenClient/Resources/screenclient.png", "spectacle"},
};

constexpr int kSize = 64;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: vix_startcenter_artwork <folder>\n");
    return 2;
  }
  vix::forms::startOffscreen();
  const QString root = QString::fromLocal8Bit(argv[1]);
  int failures = 0;
  for (const Icon& icon : kIcons) {
    const QString path = root + QLatin1Char('/') + QLatin1String(icon.file);
    const QImage image = vix::forms::themeIcon(QLatin1String(icon.theme), kSize).toImage();
    QDir().mkpath(QFileInfo(path).path());
    QImageWriter writer(path, QFileInfo(path).suffix().toLatin1());
    if (image.isNull() || !writer.write(image)) {
      std::fprintf(stderr, "vix_startcenter_artwork: %s not written: %s\n", qPrintable(path),
                   image.isNull() ? "no such Breeze icon" : qPrintable(writer.errorString()));
      ++failures;
    }
  }
  return failures == 0 ? 0 : 1;
}
