// Renders the annotation window with a drawing and LumScreenClient's window offscreen to PNG
// files beside the other programs' pictures: vix_screenclient_screenshots <folder>.
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>

#include <memory>
#include <optional>

#include "platform/forms/Screenshots.h"
#include "platform/runtime/Pump.h"
#include "screenclient/frm_AppClient.h"
#include "screenserver/app/frm_AppDraw.h"
#include "suite/core/CoreMonitor.h"

using namespace vix;
using namespace vix::screenserver;

using namespace vix::screenclient;

namespace {

// A desktop of our own to draw on: a blue ground with two windows on it.
QImage desktop(QSize pSize) {
  // The ground shades from lighter blue at the top to darker blue at the bottom.
  QImage image(pSize, QImage::Format_RGB32);
  QPainter painter(&image);
  QLinearGradient ground(0, 0, 0, pSize.height());
  ground.setColorAt(0, QColor(40, 80, 140));
  ground.setColorAt(1, QColor(20, 40, 80));
  painter.fillRect(image.rect(), ground);
  for (const QRect& window : {QRect(160, 70, 380, 250), QRect(420, 260, 320, 220)}) {
    painter.fillRect(window, QColor(235, 235, 235));
    // Keeps only the window's top 24 rows, its dark title bar.
    painter.fillRect(window.adjusted(0, 0, 0, -(window.height() - 24)), QColor(60, 60, 70));
    painter.setPen(QColor(150, 150, 150));
    // Grey text lines every 18 pixels from 44 below the top; y % 50 shortens each line
    // differently.
    for (int y = window.top() + 44; y < window.bottom() - 16; y += 18)
      painter.drawLine(window.left() + 16, y, window.right() - 16 - (y % 50), y);
  }
  return image;
}

void drag(frm_AppDraw& pForm, std::initializer_list<QPointF> pPoints) {
  // The list must not be empty: its first point is read at once, and the release uses its last.
  const QPointF first = *pPoints.begin();
  pForm.Form_MouseDown(Qt::LeftButton, first.x(), first.y());
  // The first point is also passed to a move, so even a two-point drag moves twice.
  for (const QPointF& point : pPoints) pForm.Form_MouseMove(Qt::LeftButton, point.x(), point.y());
  pForm.Form_MouseUp(Qt::NoButton, pPoints.end()[-1].x(), pPoints.end()[-1].y());
}

// The annotation window in client mode with a red ring, a filled yellow box and a pen stroke.
bool annotation(const QString& pFolder, const QString& pName) {
  AppDrawContext context;
  context.mode = 1;
  context.toolbarColour = QColor(0, 106, 181);
  // Every capture returns the drawn desktop at the primary screen's size, or 800 x 600 when there
  // is none.
  context.capture = []() -> std::optional<QImage> {
    QScreen* screen = QGuiApplication::primaryScreen();
    return desktop(screen ? screen->size() : QSize(800, 600));
  };
  frm_AppDraw form(std::move(context));
  form.showWindow();
  form.pic_Color_Click(2);
  form.bar_Tools_Click(u"CIRCLE");
  drag(form, {{200, 120}, {330, 220}, {360, 250}});
  form.pic_Color_Click(1);
  form.bar_Style_Click(u"FILLED");
  form.bar_Tools_Click(u"RECT");
  drag(form, {{470, 300}, {600, 340}});
  form.pic_Color_Click(3);
  form.bar_Tools_Click(u"PEN");
  drag(form, {{450, 420}, {480, 440}, {520, 445}, {560, 430}, {610, 400}, {640, 380}});
  const bool ok = forms::saveFormPicture(form, pFolder, pName);
  form.bar_Commands_Click(u"CANCEEL");
  return ok;
}

bool client(const QString& pFolder, const QString& pName) {
  screenclient::AppClientContext context;
  // One primary 1280 x 800 monitor, so the window's place does not depend on the machine.
  context.monitors = [] {
    return CoreMonitors({std::make_shared<CoreMonitor>(u"VIRTUAL-1", 0, 0, 1280, 800, true)});
  };
  context.topmost = [](QWidget*, bool) {};
  // No-op hooks, so unload does not quit the event loop that screenshotMain still needs.
  context.end = [] {};
  screenclient::frm_AppClient form(u"http://192.168.1.10/send", std::move(context));
  // Given an address, start never prompts.
  if (!form.start()) return false;
  const bool ok = forms::saveFormPicture(form, pFolder, pName);
  form.unload();
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  return forms::screenshotMain(argc, argv, "vix_screenclient_screenshots", [](const QString& folder) {
    // The annotation runs first and its result is kept, so the client picture is made even when
    // the annotation's fails.
    const bool drawn = annotation(folder, "screenserver-annotation");
    return client(folder, "screenclient") && drawn;
  });
}
