/*
 * Draws a test pattern frame by frame into an off-screen image that paintEvent copies onto a
 * borderless window. showWindow resets the frame state, stores the address line, fits the window
 * to the monitor in twips and starts the timer. Each tick advances the background colour and grid
 * offset, draws the clock and address into canvas_ and requests a repaint. Esc or a left-button
 * release unloads the window, and onUnload stops the timer and clears the state.
 */
#include "screenserver/server/frm_AppTest.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "platform/forms/Fonts.h"
#include "platform/forms/QtText.h"

namespace vix::screenserver {

namespace {

constexpr double kFontPoints = 20;
constexpr double kClockShare = 0.8;
constexpr double kAddressShare = 0.6;
const QColor kGridGrey(192, 192, 192);  // the 16-colour palette's light grey
const QColor kWhite(255, 255, 255);     // the palette's white
constexpr int kRampStep = 8;
constexpr int kRampLength = 32;
// 96 dots per inch, the resolution at which point sizes are measured.
constexpr int kDotsPerMeter = 3780;

}  // namespace

frm_AppTest::frm_AppTest() : Form(QStringLiteral("frm_AppTest")) {
  setBorder(Border::None);
  setWindowFlag(Qt::WindowDoesNotAcceptFocus);
  setWindowTitle(QStringLiteral("Testbild"));
  tmr_Test = new forms::Timer(this);
  tmr_Test->setObjectName(QStringLiteral("tmr_Test"));
  tmr_Test->setEnabled(false);
  tmr_Test->setInterval(kInterval);
  connect(tmr_Test, &forms::Timer::tick, this, [this] { tmr_Test_Timer(); });
}

frm_AppTest::~frm_AppTest() = default;

Text frm_AppTest::addressText(const WebAddress& pWeb) {
  if (pWeb.port == 80) return pWeb.address;
  return pWeb.address + u":" + fromUtf8(std::to_string(pWeb.port));
}

QColor frm_AppTest::rampColour(int32_t pIndex) {
  // Indices wrap every 96 and fall into three ramps of 32 steps of 8. Index 1 is black, index 40
  // is position 39 and gives green 7 × 8 = 56, and index 96 gives blue 248, so no channel reaches
  // 255.
  const int position = (pIndex - 1) % kColours;
  const int value = (position % kRampLength) * kRampStep;
  switch (position / kRampLength) {
    case 0:
      return QColor(value, 0, 0);
    case 1:
      return QColor(0, value, 0);
    default:
      return QColor(0, 0, value);
  }
}

void frm_AppTest::showWindow(const MonitorRef& pMonitor, std::optional<WebAddress> pWeb) {
  // A window that is already visible is neither reset nor moved.
  if (isVisible()) return;
  hReset();
  web_ = std::move(pWeb);
  hPlace(pMonitor);
  tmr_Test->setEnabled(true);
  showModeless();
}

void frm_AppTest::hPlace(const MonitorRef& pMonitor) {
  if (!pMonitor) return;
  pMonitor->unit(kUnitTwips);
  moveTwips(pMonitor->left(), pMonitor->top());
  setClientSizeTwips(pMonitor->width(), pMonitor->height());
  // The capture reads the same monitor object in pixels.
  pMonitor->unit(kUnitPixels);
}

void frm_AppTest::hReset() {
  colours_.clear();
  colourIndex_ = 0;
  gridOffset_ = 0;
}

void frm_AppTest::onUnload() {
  tmr_Test->setEnabled(false);
  hReset();
}

void frm_AppTest::tmr_Test_Timer() {
  const int w = width();
  const int h = height();
  // A window without area draws nothing and advances no state.
  if (w <= 0 || h <= 0) return;
  if (colours_.empty()) {
    for (int i = 1; i <= kColours; ++i) colours_.push_back(rampColour(i));
  }
  // The index is 0 after a reset, so the first tick shows colour 1, which is black. After 96 it
  // wraps to 1, giving a cycle of 96 × 50 ms = 4.8 s.
  colourIndex_ += 1;
  if (colourIndex_ > static_cast<int32_t>(colours_.size())) colourIndex_ = 1;

  // The canvas is recreated only when the window size changes; a steady window reuses one image.
  if (canvas_.width() != w || canvas_.height() != h) {
    canvas_ = QImage(w, h, QImage::Format_RGB32);
    canvas_.setDotsPerMeterX(kDotsPerMeter);
    canvas_.setDotsPerMeterY(kDotsPerMeter);
  }
  QPainter painter(&canvas_);
  painter.fillRect(0, 0, w, h, colours_[size_t(colourIndex_ - 1)]);

  gridOffset_ += 1;
  // The grid moves one pixel per tick through offsets 1 to 19 and then 0, repeating every 20
  // ticks.
  if (gridOffset_ >= kGridStep) gridOffset_ = 0;
  painter.setPen(QPen(kGridGrey, 1));
  for (int x = gridOffset_; x <= w; x += kGridStep) painter.drawLine(x, 0, x, h);
  for (int y = gridOffset_; y <= h; y += kGridStep) painter.drawLine(0, y, w, y);

  const QTime now = clock_ ? clock_() : QTime::currentTime();
  painter.setRenderHint(QPainter::TextAntialiasing, true);
  hCentredText(painter, now.toString(QStringLiteral("HH:mm:ss")), kClockShare, true, w, h);
  if (web_) hCentredText(painter, toQString(addressText(*web_)), kAddressShare, false, w, h);
  painter.end();
  update();
}

void frm_AppTest::hCentredText(QPainter& pPainter, const QString& pText, double pShare, bool pAboveMiddle,
                               int pWidth, int pHeight) {
  QFont font = forms::font(QStringLiteral("Arial"), kFontPoints);
  const double measured = QFontMetricsF(font, &canvas_).horizontalAdvance(pText);
  // Nothing to scale by: an empty text is not written.
  if (measured <= 0) return;
  // The text is measured at 20 pt and the size is scaled linearly to fill pShare of the width. For
  // example, 1920 px at share 0.8 with a 200 px measurement gives 20 × 1536 / 200 = 153.6 pt.
  font.setPointSizeF(kFontPoints * pWidth * pShare / measured);
  const QFontMetricsF metrics(font, &canvas_);
  const double left = (pWidth - metrics.horizontalAdvance(pText)) / 2;
  // The clock ends at the vertical middle and the address line starts there, so the address sits
  // just below the clock. drawText takes a baseline, hence the added ascent.
  const double top = pAboveMiddle ? pHeight / 2.0 - metrics.height() : pHeight / 2.0;
  pPainter.setFont(font);
  pPainter.setPen(kWhite);
  pPainter.drawText(QPointF(left, top + metrics.ascent()), pText);
}

void frm_AppTest::paintEvent(QPaintEvent* event) {
  Form::paintEvent(event);
  if (canvas_.isNull()) return;
  QPainter painter(this);
  painter.drawImage(0, 0, canvas_);
}

void frm_AppTest::showEvent(QShowEvent* event) {
  Form::showEvent(event);
  // The keyboard is grabbed because the window takes no focus; hideEvent releases it before the
  // base class runs.
  grabKeyboard();
}

void frm_AppTest::hideEvent(QHideEvent* event) {
  releaseKeyboard();
  Form::hideEvent(event);
}

void frm_AppTest::keyPressEvent(QKeyEvent* event) {
  event->accept();
  if (event->key() == Qt::Key_Escape) unload();
}

void frm_AppTest::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  if (event->button() == Qt::LeftButton) unload();
}

}  // namespace vix::screenserver
