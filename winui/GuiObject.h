// The properties of forms and controls that the window services read, on Qt widgets: the
// window handle, the position and size in twips, the inner size, the container chain.
#pragma once

#include <cstdint>

#include "platform/forms/Twips.h"

class QWidget;

namespace vix {

using forms::twipsPerPixelX;
using forms::twipsPerPixelY;

// The native window of the widget, 0 for a windowless control (or a form not yet shown).
int32_t hwndOf(const QWidget& widget);
// The program's own widget with that window handle, or null.
QWidget* ownWidget(int32_t handle);
// A form: reading its container fails.
bool isTopLevel(const QWidget& widget);

// Left, Top, Width, Height in twips: a form's outer window on the screen, a control's box
// in its container.
double leftTwips(const QWidget& widget);
double topTwips(const QWidget& widget);
double widthTwips(const QWidget& widget);
double heightTwips(const QWidget& widget);
// ScaleWidth and ScaleHeight in twips: the inner size.
double scaleWidthTwips(const QWidget& widget);
double scaleHeightTwips(const QWidget& widget);
// The form's Move: its outer window to (left, top) in twips.
void moveTwips(QWidget& form, double left, double top);

}  // namespace vix
