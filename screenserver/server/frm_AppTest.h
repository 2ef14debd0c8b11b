// The test pattern window "Testbild" of output mode 6: over the toolbar's monitor, every 50 ms
// a colour stepping through red, green and blue ramps, a moving grey grid, the time in large
// white digits and the web server's address below it; a click or Esc closes it.
//
// Use: one per server; showWindow(monitor, address) when the mode becomes 6, unload() when another
// mode is chosen. The monitor and the address come from the caller (the toolbar's monitor,
// the web server's address and port, none with "/NOWEB").
//
// Decisions of this implementation:
// - The window has no frame, so that it covers the monitor whole; its caption stays
//   "Testbild" for the window list.
// - Every frame is drawn into a picture the window's size and shown from there, as a form
//   that keeps what it draws; the picture can be read back (canvas()).
// - Unloading forgets the colour list, the colour index and the grid offset, so the next
//   showWindow starts with a black first frame again.
// - Without a monitor (no screen at all) the window keeps the size it has.
// - The window takes no input focus: a window manager lifts a borderless window that fills its
//   monitor above every top-most window while it has the focus, and the toolbar must stay
//   above the pattern. The keyboard is grabbed while the pattern shows, so that Esc still
//   closes it.
#pragma once

#include <QColor>
#include <QImage>
#include <QTime>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "platform/forms/Form.h"
#include "platform/forms/Timer.h"
#include "platform/runtime/Text.h"
#include "suite/core/CoreMonitor.h"

namespace vix::screenserver {

class frm_AppTest : public forms::Form {
 public:
  // The web server's address line: the address, and ":" with the port unless it is 80.
  struct WebAddress {
    Text address;
    int32_t port = 80;
  };

  static constexpr int kInterval = 50;
  static constexpr int kGridStep = 20;
  static constexpr int kColours = 96;

  frm_AppTest();
  ~frm_AppTest() override;

  // Places the window over pMonitor, starts the timer and shows it, not modal; pWeb empty
  // leaves the address line out. A shown window stays as it is.
  void showWindow(const MonitorRef& pMonitor, std::optional<WebAddress> pWeb);

  // One frame.
  void tmr_Test_Timer();

  forms::Timer* tmr_Test;

  static Text addressText(const WebAddress& pWeb);
  // The colour of the frame at the 1-based colour index.
  static QColor rampColour(int32_t pIndex);

  // For the tests: the last frame drawn, the state between frames, a clock of their own.
  const QImage& canvas() const { return canvas_; }
  int32_t colourIndex() const { return colourIndex_; }
  int32_t gridOffset() const { return gridOffset_; }
  void setClock(std::function<QTime()> pClock) { clock_ = std::move(pClock); }

 protected:
  void onUnload() override;
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void hPlace(const MonitorRef& pMonitor);
  void hReset();
  void hCentredText(QPainter& pPainter, const QString& pText, double pShare, bool pAboveMiddle, int pWidth,
                    int pHeight);

  std::vector<QColor> colours_;
  int32_t colourIndex_ = 0;
  int32_t gridOffset_ = 0;
  std::optional<WebAddress> web_;
  std::function<QTime()> clock_;
  QImage canvas_;
};

}  // namespace vix::screenserver
