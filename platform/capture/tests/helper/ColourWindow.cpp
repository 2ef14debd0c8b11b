// A foreign program for the Wayland tests: one window of one colour, on the Qt platform its
// environment names (wayland for a native Wayland window, xcb for an X11 one on Xwayland).
//
//   vix_colour_window TITLE RRGGBB WIDTH HEIGHT
//
// Prints "ready" once the window has been drawn, and lives until standard input closes (at
// most two minutes).
#include <QGuiApplication>
#include <QPainter>
#include <QRasterWindow>
#include <QSocketNotifier>
#include <QTimer>

#include <unistd.h>
#include <cstdio>

namespace {

class ColourWindow : public QRasterWindow {
 public:
  explicit ColourWindow(QColor pColour) : colour_(pColour) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter(this).fillRect(QRect(QPoint(0, 0), size()), colour_);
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
  bool told_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s TITLE RRGGBB WIDTH HEIGHT\n", argv[0]);
    return 2;
  }
  ColourWindow window(QColor(QStringLiteral("#") + QString::fromUtf8(argv[2])));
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
  return app.exec();
}
