// The look the library's dialogs share: the dark background, white Tahoma text, and the side
// bar docked at the right edge that carries the buttons with their small icons.
#pragma once

#include <QColor>

#include "platform/forms/Button.h"
#include "platform/forms/Form.h"
#include "platform/forms/Image.h"
#include "platform/forms/PictureBox.h"

namespace vix {

inline const QColor kDialogBack{64, 64, 64};
inline constexpr int kSidebarWidth = 117;

// Background, font and borders of a dialog form: fixed dialog border, no system menu,
// centred on the screen.
void hDialogLook(forms::Form& prForm, int pClientWidth, int pClientHeight);

// The side bar: its holder docked at the right edge over the full height, and the bar with
// its background artwork and separator line drawn into it.
struct DialogSidebar {
  forms::PictureBox* holder = nullptr;
  forms::PictureBox* bar = nullptr;
  void dock(const forms::Form& pForm) const;
};
DialogSidebar hMakeSidebar(forms::Form& prForm);

// A side bar button at its design place with its 16-pixel icon left of it.
forms::Button* hSidebarButton(DialogSidebar& prSidebar, forms::Image*& pcIcon, int pTop, bool pBold);

}  // namespace vix
