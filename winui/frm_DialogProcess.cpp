/*
 * Runs a progress window that the caller drives through the PROCESS_ calls: set the range, set the
 * current value repeatedly, poll PROCESS_ABORT, and finish with PROCESS_END. The Abort button only
 * writes kCancelled into DLG_CHOICE of the shared block, and PROCESS_ABORT reads it back, so a
 * stop request takes effect at the caller's next poll. onLoad clears DLG_CHOICE, resets the bar to
 * 0 of 0–100, and removes the side bar when DLG_FLAGS is 0.
 */
#include "winui/frm_DialogProcess.h"

#include "platform/forms/Controls.h"
#include "platform/forms/Fonts.h"
#include "platform/forms/QtText.h"
#include "platform/runtime/Pump.h"
#include "platform/runtime/Trap.h"
#include "winui/DialogIcons.h"

namespace vix {

frm_DialogProcess::frm_DialogProcess(QWidget* pOwner) : Form(QStringLiteral("frm_DialogProcess"), pOwner) {
  hDialogLook(*this, 438, 98);

  pan_Holder = new forms::Frame(this);
  forms::nameControl(*pan_Holder, QStringLiteral("pan_Holder"));
  pan_Holder->setBorder(false);
  pan_Holder->setGeometry(8, 4, 301, 81);
  forms::setBackColor(*pan_Holder, kDialogBack);

  bar = new forms::ProgressBar(pan_Holder);
  forms::nameControl(*bar, QStringLiteral("bar"));
  bar->setGeometry(8, 56, 285, 17);

  lab_Description = new forms::Label(pan_Holder);
  forms::nameControl(*lab_Description, QStringLiteral("lab_Description"));
  lab_Description->setGeometry(44, 12, 250, 41);
  lab_Description->setTransparent(true);
  forms::setForeColor(*lab_Description, Qt::white);
  lab_Description->setFont(forms::font(QStringLiteral("Tahoma"), 8.25));
  lab_Description->setWordWrap(true);

  img_Icon = new forms::Image(pan_Holder);
  forms::nameControl(*img_Icon, QStringLiteral("img_Icon"));
  img_Icon->setGeometry(8, 16, 32, 32);
  img_Icon->setStretch(true);

  sidebar_ = hMakeSidebar(*this);
  but_Abort = hSidebarButton(sidebar_, ico_Button, 24, false);
  forms::nameControl(*but_Abort, QStringLiteral("but_Abort"));
  forms::nameControl(*ico_Button, QStringLiteral("ico_Button"));
  but_Abort->setCaption(QStringLiteral("&Abbruch"));
  ico_Button->setPicture(hGetIcon(u"abort", 1));
  ico_Button->show();
  setDefaultButton(but_Abort);
  setCancelButton(but_Abort);
  // The window stays open after Abort; only the choice is recorded for PROCESS_ABORT.
  connect(but_Abort, &forms::Button::clicked, this, [this] { CONNECT().DLG_CHOICE = dlg::kCancelled; });
}

frm_DialogProcess::~frm_DialogProcess() = default;

cls_Connect& frm_DialogProcess::CONNECT() {
  if (!connect_) connect_ = std::make_unique<cls_Connect>();
  return *connect_;
}

// The bar takes floats, so integers larger than 16777216 in magnitude lose exactness.
void frm_DialogProcess::PROCESS_SET_RANGE(int32_t MIN, int32_t MAX) {
  trap("dialogs", [&] {
    bar->setMin(static_cast<float>(MIN));
    bar->setMax(static_cast<float>(MAX));
  });
}

void frm_DialogProcess::PROCESS_SET_CUR(int32_t Cur) {
  trap("dialogs", [&] {
    bar->setValue(static_cast<float>(Cur));
    // Events are pumped only while the Abort button is part of the window, so its clicks are
    // handled during the caller's loop. With DLG_FLAGS 0 the button is hidden and nothing is
    // pumped.
    if (but_Abort->isVisibleTo(this)) pumpEvents();
  });
}

void frm_DialogProcess::PROCESS_END() {
  unload();
}

bool frm_DialogProcess::PROCESS_ABORT() {
  // Stays true from an Abort click until the next onLoad resets DLG_CHOICE.
  return CONNECT().DLG_CHOICE == dlg::kCancelled;
}

void frm_DialogProcess::onLoad() {
  cls_Connect& block = CONNECT();
  // Clearing the choice stops an Abort from an earlier run carrying over to this one.
  block.DLG_CHOICE = dlg::kNone;
  // The bar starts at 0 of 0–100 until PROCESS_SET_RANGE is called.
  trap("dialogs", [&] { bar->setMin(0); });
  trap("dialogs", [&] { bar->setValue(0); });
  trap("dialogs", [&] { bar->setMax(100); });
  trap("dialogs", [&] { lab_Description->setText(toQString(block.DLG_MESSAGE)); });
  trap("dialogs", [&] { setWindowTitle(toQString(block.DLG_TITLE)); });
  // Same icon rule as the input dialog: a DLG_PARAMETER name wins over the DLG_ICON picture. With
  // neither, the label moves to x 8 and widens to 301 − 2×8 = 285, the bar's width.
  trap("dialogs", [&] {
    const forms::PictureRef given = forms::pictureOf(block.DLG_ICON);
    if (!block.DLG_PARAMETER.empty()) {
      img_Icon->setPicture(hGetIcon(block.DLG_PARAMETER, 2));
    } else if (given) {
      img_Icon->setPicture(given);
    } else {
      img_Icon->hide();
      lab_Description->move(img_Icon->x(), lab_Description->y());
      lab_Description->resize(pan_Holder->width() - 2 * lab_Description->x(), lab_Description->height());
    }
  });
  trap("dialogs", [&] {
    // Without flags the window narrows by exactly the side bar's width, and the bar and the Abort
    // button are hidden.
    if (block.DLG_FLAGS == 0) {
      setClientSize(clientWidth() - sidebar_.holder->width(), clientHeight());
      sidebar_.holder->hide();
      but_Abort->hide();
      sidebar_.dock(*this);
    }
  });
}

void frm_DialogProcess::resizeEvent(QResizeEvent* event) {
  Form::resizeEvent(event);
  sidebar_.dock(*this);
}

}  // namespace vix
