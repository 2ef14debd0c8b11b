// A foreign program for the Wayland tests: one window of one colour, on the Qt platform its
// environment names (wayland for a native Wayland window, xcb for an X11 one on Xwayland).
//
//   vix_colour_window TITLE RRGGBB WIDTH HEIGHT
//   vix_colour_window TITLE /path/picture.png WIDTH HEIGHT    (the picture in place of a colour)
//
// Prints "ready" once the window has been drawn, and lives until standard input closes (at
// most two minutes). VIX_REPAINT_MS draws it again at that interval, as a live desktop
// changes (a screen cast sends frames for changes only).
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRasterWindow>
#include <QSocketNotifier>
#include <QTimer>

#include <unistd.h>
#include <cstdio>

namespace {

class ColourWindow : public QRasterWindow {
 public:
  ColourWindow(QColor pColour, QImage pPicture) : colour_(pColour), picture_(std::move(pPicture)) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    if (picture_.isNull())
      painter.fillRect(QRect(QPoint(0, 0), size()), colour_);
    else
      painter.drawImage(0, 0, picture_);
    if (!told_) {
      told_ = true;
      // Drawn now; the compositor shows it with its next frame.
      QTimer::singleShot(0, [] {
        std::printf("ready\n");
        std::fflush(stdout);
      });
    }
  }

 private:
  QColor colour_;
  QImage picture_;
  bool told_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s TITLE RRGGBB WIDTH HEIGHT\n", argv[0]);
    return 2;
  }
  const QString look = QString::fromUtf8(argv[2]);
  ColourWindow window(QColor(QStringLiteral("#") + look),
                      look.startsWith(QLatin1Char('/')) ? QImage(look) : QImage());
  window.setTitle(QString::fromUtf8(argv[1]));
  // A fixed size: the compositor floats such a window at that size instead of tiling it.
  const QSize size(std::atoi(argv[3]), std::atoi(argv[4]));
  window.setMinimumSize(size);
  window.setMaximumSize(size);
  window.resize(size);
  window.show();
  QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
  QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
    char buffer[64];
    if (::read(STDIN_FILENO, buffer, sizeof(buffer)) <= 0) app.quit();
  });
  QTimer::singleShot(120000, &app, &QCoreApplication::quit);
  QTimer repaint;
  if (const int every = qEnvironmentVariableIntValue("VIX_REPAINT_MS"); every > 0) {
    QObject::connect(&repaint, &QTimer::timeout, &window, [&window] { window.update(); });
    repaint.start(every);
  }
  return app.exec();
}
