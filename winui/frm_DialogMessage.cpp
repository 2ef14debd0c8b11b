/*
 * Shows a message with up to three side-bar buttons whose icons, captions and result codes come
 * from hButtonSet. The constructor builds all three buttons, each with a handler that copies its
 * codes_ entry into DLG_CHOICE and unloads. onLoad fills codes_ and the captions from the
 * parameter block and shows only the slots that have a caption. It then sizes the window: wider
 * when the auto-sized prompt outgrows its design width, and tall enough for the prompt or the
 * lowest shown button. codes_ starts at zero, so any slot onLoad does not fill keeps code 0.
 */
#include "winui/frm_DialogMessage.h"

#include "platform/forms/Controls.h"
#include "platform/forms/Fonts.h"
#include "platform/forms/QtText.h"
#include "platform/runtime/Trap.h"
#include "winui/DialogIcons.h"

namespace vix {

// The bit tests run in order and later matches overwrite earlier slots. For example, 3 passes the
// tests for 1, 2 and 3 and ends as Ja, Nein, Abbruch; 5 passes 1, 4 and 5 and ends as Erneut,
// Abbruch with slot 2 empty; 6 takes three slots from bit 2, then bit 4 replaces the first two,
// giving Ja, Nein, Weiter.
std::array<ButtonSlot, 3> hButtonSet(int32_t pButton) {
  // With no bit set, only the first slot is filled: an OK with code 1 and no accelerator.
  std::array<ButtonSlot, 3> vSlots{ButtonSlot{u"Ico\\20\\Computer\\Signs\\ok.ico", 1, u"OK"}, {}, {}};
  const int32_t b = pButton;
  if ((b & 1) == 1) {
    vSlots[0] = {u"Ico\\20\\Computer\\Signs\\Ok.ico", 1, u"&OK"};
    vSlots[1] = {u"Ico\\20\\Computer\\Signs\\Abort.ico", 2, u"&Abbruch"};
  }
  if ((b & 2) == 2) {
    vSlots[0] = {u"Ico\\20\\Computer\\Signs\\abort.ico", 2, u"&Abbruch"};
    vSlots[1] = {u"Ico\\20\\Computer\\Signs\\retry.ico", 4, u"&Erneut"};
    vSlots[2] = {u"Ico\\20\\Computer\\Signs\\ignore.ico", 5, u"&Weiter"};
  }
  if ((b & 3) == 3) {
    vSlots[0] = {u"Ico\\20\\Computer\\Signs\\ok.ico", 6, u"&Ja"};
    vSlots[1] = {u"Ico\\20\\Computer\\Signs\\no.ico", 7, u"&Nein"};
    vSlots[2] = {u"Ico\\20\\Computer\\Signs\\abort.ico", 2, u"&Abbruch"};
  }
  if ((b & 4) == 4) {
    vSlots[0] = {u"Ico\\20\\Computer\\Signs\\ok.ico", 6, u"&Ja"};
    vSlots[1] = {u"Ico\\20\\Computer\\Signs\\no.ico", 7, u"&Nein"};
  }
  if ((b & 5) == 5) {
    vSlots[0] = {u"Ico\\20\\Computer\\Signs\\retry.ico", 4, u"&Erneut"};
    vSlots[1] = {u"Ico\\20\\Computer\\Signs\\abort.ico", 2, u"&Abbruch"};
  }
  return vSlots;
}

frm_DialogMessage::frm_DialogMessage(QWidget* pOwner) : Form(QStringLiteral("frm_DialogMessage"), pOwner) {
  hDialogLook(*this, 395, 143);

  pan_Holder = new forms::Frame(this);
  forms::nameControl(*pan_Holder, QStringLiteral("pan_Holder"));
  pan_Holder->setBorder(false);
  pan_Holder->setGeometry(8, 4, 261, 121);
  forms::setBackColor(*pan_Holder, kDialogBack);

  img_Icon = new forms::PictureBox(pan_Holder);
  forms::nameControl(*img_Icon, QStringLiteral("img_Icon"));
  img_Icon->setGeometry(8, 16, 33, 33);
  img_Icon->setBackColor(kDialogBack);

  lab_Description = new forms::Label(pan_Holder);
  forms::nameControl(*lab_Description, QStringLiteral("lab_Description"));
  lab_Description->setGeometry(48, 16, 206, 13);
  lab_Description->setTransparent(true);
  forms::setForeColor(*lab_Description, Qt::white);
  lab_Description->setFont(forms::font(QStringLiteral("Tahoma"), 8.25));
  lab_Description->setWordWrap(true);
  // The label resizes itself to fit its text, so onLoad reads its width and height only after the
  // text is set.
  lab_Description->setAutoSize(true);

  sidebar_ = hMakeSidebar(*this);
  for (int i = 0; i < 3; ++i) {
    but_Sel[i] = hSidebarButton(sidebar_, ico_Button[i], 24 + 28 * i, i == 0);
    forms::nameControl(*but_Sel[i], QStringLiteral("but_Sel"), i);
    forms::nameControl(*ico_Button[i], QStringLiteral("ico_Button"), i);
    // i is captured by value so each handler reads its own slot, and codes_ is read at click time,
    // after onLoad has filled it.
    connect(but_Sel[i], &forms::Button::clicked, this, [this, i] {
      CONNECT().DLG_CHOICE = codes_[i];
      unload();
    });
  }
  // Enter triggers the first slot and Escape the second.
  setDefaultButton(but_Sel[0]);
  setCancelButton(but_Sel[1]);
}

frm_DialogMessage::~frm_DialogMessage() = default;

cls_Connect& frm_DialogMessage::CONNECT() {
  if (!connect_) connect_ = std::make_unique<cls_Connect>();
  return *connect_;
}

void frm_DialogMessage::onLoad() {
  cls_Connect& block = CONNECT();
  trap("dialogs", [&] { setWindowTitle(toQString(block.DLG_TITLE)); });
  // The design left and width are kept before the text is set, because auto-sizing can change the
  // label's size.
  const int designLeft = lab_Description->x();
  const int designWidth = lab_Description->width();
  trap("dialogs", [&] { lab_Description->setText(toQString(block.TEXT_TEXT)); });

  const auto vSlots = hButtonSet(block.DLG_BUTTON);

  const forms::PictureRef given = forms::pictureOf(block.DLG_ICON);
  const bool hasIcon = !block.DLG_PARAMETER.empty() || given;
  trap("dialogs", [&] {
    if (!block.DLG_PARAMETER.empty()) {
      img_Icon->setPicture(hGetIcon(block.DLG_PARAMETER, 2));
      img_Icon->show();
    } else if (given) {
      img_Icon->setPicture(given);
      img_Icon->show();
    } else {
      img_Icon->hide();
    }
  });

  trap("dialogs", [&] {
    lab_Description->refresh();
    lab_Description->move(designLeft, lab_Description->y());
  });
  trap("dialogs", [&] {
    // The window widens by the label's growth plus 8: a label grown from 206 to 260 adds 62. The
    // side bar is then docked to the new right edge.
    if (lab_Description->width() > designWidth)
      setClientSize(clientWidth() + (lab_Description->width() - designWidth) + 8, clientHeight());
    sidebar_.dock(*this);
  });
  trap("dialogs", [&] {
    const int iconSpan = img_Icon->height() - img_Icon->y();
    if (hasIcon && iconSpan > lab_Description->height())
      lab_Description->resize(lab_Description->width(), iconSpan);
  });

  // The starting height is the label's bottom plus three panel tops plus 22: with the design
  // label, 16+13+3×4+22 = 63. Each shown button can raise it to its own bottom plus 5.
  int needed = lab_Description->y() + lab_Description->height() + 3 * pan_Holder->y() + 22;
  for (int i = 0; i < 3; ++i) {
    trap("dialogs", [&] {
      if (!vSlots[i].caption.empty()) {
        but_Sel[i]->show();
        codes_[i] = vSlots[i].code;
        but_Sel[i]->setCaption(toQString(vSlots[i].caption));
        ico_Button[i]->setPicture(hGetIcon(vSlots[i].icon, 1));
        ico_Button[i]->show();
        const int bottom = but_Sel[i]->y() + but_Sel[i]->height() + 5;
        if (bottom > needed) needed = bottom;
      } else {
        but_Sel[i]->hide();
      }
    });
  }
  trap("dialogs", [&] {
    // The height is applied first and the side bar docked after it, so the panel sizes below use
    // the final client height and the side bar's final position.
    setClientSize(clientWidth(), needed);
    sidebar_.dock(*this);
  });
  // The panel keeps the same margin at the bottom, 3×4, and leaves a gap of twice its left margin
  // before the side bar.
  trap("dialogs", [&] { pan_Holder->resize(pan_Holder->width(), clientHeight() - 3 * pan_Holder->y()); });
  trap("dialogs",
       [&] { pan_Holder->resize(sidebar_.holder->x() - 2 * pan_Holder->x(), pan_Holder->height()); });
}

void frm_DialogMessage::onFirstPaint() {
  // The first slot is always filled by hButtonSet, so focus goes to it once the window is painted.
  but_Sel[0]->setFocus(Qt::OtherFocusReason);
}

void frm_DialogMessage::resizeEvent(QResizeEvent* event) {
  // The side bar is docked again after each resize, so it follows the new size.
  Form::resizeEvent(event);
  sidebar_.dock(*this);
}

}  // namespace vix
