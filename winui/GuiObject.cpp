/*
 * Reads and sets widget geometry in twips by scaling Qt pixel values by forms::kTwipsPerPixel.
 * Top-level windows use their frame geometry, and child controls use their geometry within the
 * parent. The Scale sizes use the widget's own width and height.
 */
#include "winui/GuiObject.h"

#include <QApplication>
#include <QWidget>

#include "platform/runtime/Locale.h"

namespace vix {

int32_t hwndOf(const QWidget& widget) {
  return static_cast<int32_t>(widget.internalWinId());
}

QWidget* ownWidget(int32_t handle) {
  if (!handle || !qApp) return nullptr;
  // The handle is widened through uint32_t, so a negative int32 maps back to the same unsigned
  // window id without sign extension.
  return QWidget::find(static_cast<WId>(static_cast<uint32_t>(handle)));
}

bool isTopLevel(const QWidget& widget) {
  return widget.isWindow();
}

double leftTwips(const QWidget& widget) {
  return double(widget.isWindow() ? widget.frameGeometry().x() : widget.x()) * forms::kTwipsPerPixel;
}

double topTwips(const QWidget& widget) {
  return double(widget.isWindow() ? widget.frameGeometry().y() : widget.y()) * forms::kTwipsPerPixel;
}

double widthTwips(const QWidget& widget) {
  return double(widget.isWindow() ? widget.frameGeometry().width() : widget.width()) * forms::kTwipsPerPixel;
}

double heightTwips(const QWidget& widget) {
  return double(widget.isWindow() ? widget.frameGeometry().height() : widget.height()) *
         forms::kTwipsPerPixel;
}

double scaleWidthTwips(const QWidget& widget) {
  return double(widget.width()) * forms::kTwipsPerPixel;
}

double scaleHeightTwips(const QWidget& widget) {
  return double(widget.height()) * forms::kTwipsPerPixel;
}

void moveTwips(QWidget& form, double left, double top) {
  // Twips are converted back to pixels rounding half to even, so 2.5 pixels become 2 and 3.5
  // become 4.
  form.move(static_cast<int>(roundHalfEven(left / forms::kTwipsPerPixel)),
            static_cast<int>(roundHalfEven(top / forms::kTwipsPerPixel)));
}

}  // namespace vix
