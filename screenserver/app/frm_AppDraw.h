// The annotation window: a fresh screenshot of the toolbar's monitor to draw on with pen,
// circle and rectangle in seven colours, then saved in the day folder or sent to the server.
//
// Use: one per program; showWindow() loads it afresh (new screenshot, pen, unfilled, white) and
// shows it maximised and without a border; save, send or cancel unload it again. The
// toolbar is hidden while the window is open and shown again when it unloads.
//
// Decisions of this implementation:
// - The window's image is the canvas of the VixDraw surface bound to it; the window paints
//   from it, the two buffers are plain copies of it.
// - When the capture yields no picture the window opens all the same on its grey back
//   colour, so the user can still draw or cancel.
// - The tool "TEXT" can be selected and draws nothing.
// - The panel is dragged with the screen position of the mouse as the event reports it.
// - The window covers the whole monitor of the toolbar (the primary screen without one).
// - The logo label takes the width its text needs in the installed font.
#pragma once

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "platform/forms/Form.h"
#include "platform/runtime/Text.h"
#include "suite/vixdraw/DrawObjects.h"

namespace vix {
class DrawSurface;
class ctl_UICommandbar;
}  // namespace vix

namespace vix::forms {
class Label;
class PictureBox;
}  // namespace vix::forms

namespace vix::screenserver {

class cTools;

// What the program hands the window.
struct AppDrawContext {
  int32_t mode = 0;                            // 0 server mode, 1 client mode (the send button)
  QPointer<QWidget> toolbar;                   // hidden while the window is open
  QColor toolbarColour = QColor(0, 106, 181);  // the tools panel's back colour
  cTools* tools = nullptr;                     // none: cTools::instance()
  std::function<void(const QImage&)> send;     // client mode: cClient.SEND
  // The picture to draw on; none: tools's SCREENSHOT without marker.
  std::function<std::optional<QImage>()> capture;
  // Where "SAVE" puts the image; none: tools's SAVE into the day folder.
  std::function<void(const QImage&)> save;
};

class frm_AppDraw : public forms::Form {
 public:
  static constexpr int kColours = 7;
  static constexpr int kPenWidth = 2;

  explicit frm_AppDraw(AppDrawContext pContext);
  ~frm_AppDraw() override;

  // Loads the window with a new screenshot and shows it, not modal; a shown window stays.
  void showWindow();

  Text TOOL = u"PEN";
  bool TOOLDOWN = false;
  int32_t TOOLDOWNX = 0;
  int32_t TOOLDOWNY = 0;
  int32_t TOOLLASTX = 0;
  int32_t TOOLLASTY = 0;
  DrawPath TOOLPATH;

  // The window's inner area into the undo buffer (pUndo) or the base buffer, and back.
  void BACKUP(bool pUndo = false);
  void RESTORE(bool pUndo = false);

  // The screenshot with all drawings.
  QImage image() const;
  const Text& fillStyle() const { return style_; }
  QColor colour() const { return colour_; }

  std::array<forms::PictureBox*, 2> pic_Buffer{};
  forms::PictureBox* frm_Tools = nullptr;
  forms::Label* lab_Logo = nullptr;
  ctl_UICommandbar* bar_Tools = nullptr;
  std::array<forms::PictureBox*, kColours> pic_Color{};
  ctl_UICommandbar* bar_Style = nullptr;
  ctl_UICommandbar* bar_Commands = nullptr;

  // The handlers, with the held buttons and window coordinates in pixels; the panel's take
  // the mouse's screen position as well.
  void Form_MouseDown(Qt::MouseButtons pButtons, double pX, double pY);
  void Form_MouseMove(Qt::MouseButtons pButtons, double pX, double pY);
  void Form_MouseUp(Qt::MouseButtons pButtons, double pX, double pY);
  void pic_Color_Click(int pIndex);
  void bar_Tools_Click(const Text& pKey);
  void bar_Style_Click(const Text& pKey);
  void bar_Commands_Click(const Text& pKey);
  void frm_Tools_MouseDown(QPointF pScreen);
  void frm_Tools_MouseMove(QPointF pScreen);
  void frm_Tools_MouseUp();

 protected:
  void onUnload() override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

 private:
  void hLoad();
  void hResize();
  void hStyleUpdate();
  void hSelect(ctl_UICommandbar& pBar, const Text& pKey);
  cTools& hTools();
  DrawSurface& hSurface();

  AppDrawContext context_;
  std::unique_ptr<DrawSurface> surface_;
  std::optional<DrawPen> pen_;
  std::optional<DrawBrush> fill_;
  Text style_ = u"UNFILLED";
  QColor colour_{255, 255, 255};
  bool panelDrag_ = false;
  QPoint panelMouse_;
  QPoint panelStart_;
};

}  // namespace vix::screenserver
