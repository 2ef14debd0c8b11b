/*
 * Builds the input dialog's controls and wires its three side-bar buttons in the constructor;
 * onLoad then reads the parameter block from CONNECT() to set the title, the masking, the icon,
 * the prompt and the starting text. TEXT_INPUT works both ways: it holds the default text on load,
 * and the OK handler overwrites it with the typed text. The block and vPW are read in onLoad, so
 * the caller must set them before the form loads.
 */
#include "winui/frm_DialogInput.h"

#include "platform/forms/Controls.h"
#include "platform/forms/Fonts.h"
#include "platform/forms/QtText.h"
#include "platform/runtime/Trap.h"
#include "winui/DialogIcons.h"

namespace vix {

// The layout follows the progress window: panel with icon, prompt and input box on the left,
// the side bar with the three buttons on the right.
frm_DialogInput::frm_DialogInput(QWidget* pOwner) : Form(QStringLiteral("frm_DialogInput"), pOwner) {
  // Gives the form the shared dialog look at its design size; the panel below ends at 8+301, which
  // leaves the right-hand strip for the side bar.
  hDialogLook(*this, 438, 118);

  pan_Holder = new forms::Frame(this);
  forms::nameControl(*pan_Holder, QStringLiteral("pan_Holder"));
  pan_Holder->setBorder(false);
  pan_Holder->setGeometry(8, 4, 301, 101);
  forms::setBackColor(*pan_Holder, kDialogBack);

  img_Icon = new forms::Image(pan_Holder);
  forms::nameControl(*img_Icon, QStringLiteral("img_Icon"));
  img_Icon->setGeometry(8, 16, 32, 32);
  img_Icon->setStretch(true);

  lab_Description = new forms::Label(pan_Holder);
  forms::nameControl(*lab_Description, QStringLiteral("lab_Description"));
  lab_Description->setGeometry(44, 12, 250, 41);
  lab_Description->setTransparent(true);
  forms::setForeColor(*lab_Description, Qt::white);
  lab_Description->setFont(forms::font(QStringLiteral("Tahoma"), 8.25));
  lab_Description->setWordWrap(true);

  txt_Input = new forms::TextBox(pan_Holder);
  forms::nameControl(*txt_Input, QStringLiteral("txt_Input"));
  txt_Input->setGeometry(8, 66, 285, 21);
  txt_Input->setFont(forms::font(QStringLiteral("Tahoma"), 8.25));
  // Fixes the box to black on white, apart from the panel's back colour and the label's white
  // text.
  QPalette palette = txt_Input->palette();
  palette.setColor(QPalette::Text, Qt::black);
  palette.setColor(QPalette::Base, Qt::white);
  txt_Input->setPalette(palette);
  // Selecting everything on focus means typing replaces the whole text instead of adding to it.
  connect(txt_Input, &forms::TextBox::gotFocus, this,
          [this] { trap("dialogs", [&] { txt_Input->selectAll(); }); });

  sidebar_ = hMakeSidebar(*this);
  // The three buttons sit 28 apart, at 24, 52 and 80, each paired with the matching ico_Button
  // image.
  but_OK = hSidebarButton(sidebar_, ico_Button[0], 24, true);
  but_Abort = hSidebarButton(sidebar_, ico_Button[1], 52, false);
  but_DefText = hSidebarButton(sidebar_, ico_Button[2], 80, false);
  but_OK->setCaption(QStringLiteral("&OK"));
  but_Abort->setCaption(QStringLiteral("&Abbruch"));
  but_DefText->setCaption(QStringLiteral("&Vorgabe"));
  forms::nameControl(*but_OK, QStringLiteral("but_OK"));
  forms::nameControl(*but_Abort, QStringLiteral("but_Abort"));
  forms::nameControl(*but_DefText, QStringLiteral("but_DefText"));
  // Icon names in ico_Button order: OK, Abort, Default.
  const std::array<const char16_t*, 3> icons{u"yes", u"abort", u"retry"};
  for (int i = 0; i < 3; ++i) {
    forms::nameControl(*ico_Button[i], QStringLiteral("ico_Button"), i);
    ico_Button[i]->setPicture(hGetIcon(icons[i], 1));
    ico_Button[i]->show();
  }
  // Enter triggers OK and Escape triggers Abort.
  setDefaultButton(but_OK);
  setCancelButton(but_Abort);

  // Only this handler writes TEXT_INPUT, and it does so before unloading, so the caller reads the
  // typed text there.
  connect(but_OK, &forms::Button::clicked, this, [this] {
    CONNECT().TEXT_INPUT = toText(txt_Input->text());
    CONNECT().DLG_CHOICE = dlg::kOK;
    unload();
  });
  // Abort leaves TEXT_INPUT untouched, so the block still holds the default text the caller passed
  // in.
  connect(but_Abort, &forms::Button::clicked, this, [this] {
    CONNECT().DLG_CHOICE = dlg::kCancelled;
    unload();
  });
  // TEXT_INPUT still holds the default here, because only OK overwrites it; the text is restored,
  // selected and focused so that typing replaces it again.
  connect(but_DefText, &forms::Button::clicked, this, [this] {
    trap("dialogs", [&] { txt_Input->setText(toQString(CONNECT().TEXT_INPUT)); });
    trap("dialogs", [&] { txt_Input->selectAll(); });
    trap("dialogs", [&] { txt_Input->setFocus(Qt::OtherFocusReason); });
  });
}

frm_DialogInput::~frm_DialogInput() = default;

// Made on first call and then returned every time, so the caller and the handlers share one block
// owned by the form.
cls_Connect& frm_DialogInput::CONNECT() {
  if (!connect_) connect_ = std::make_unique<cls_Connect>();
  return *connect_;
}

void frm_DialogInput::onLoad() {
  cls_Connect& block = CONNECT();
  trap("dialogs", [&] { setWindowTitle(toQString(block.DLG_TITLE)); });
  trap("dialogs", [&] { txt_Input->setMasked(vPW); });
  // DLG_PARAMETER, an icon name, wins over the DLG_ICON picture. With neither, the icon is hidden
  // and the label moves to the icon's left edge and widens to the panel width minus twice that
  // edge: 301 − 2×8 = 285, the same width as the input box.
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
    // With no default text, "&Vorgabe" would only clear the box, so the button and its icon are
    // hidden.
    if (block.TEXT_INPUT.empty()) {
      but_DefText->hide();
      ico_Button[2]->hide();
    }
  });
  trap("dialogs", [&] { lab_Description->setText(toQString(block.TEXT_TEXT)); });
  trap("dialogs", [&] {
    txt_Input->setText(toQString(block.TEXT_INPUT));
    txt_Input->selectAll();
  });
}

// Focus goes to the input box once the window is painted, after onLoad has filled and selected it.
void frm_DialogInput::onFirstPaint() {
  txt_Input->setFocus(Qt::OtherFocusReason);
}

void frm_DialogInput::resizeEvent(QResizeEvent* event) {
  // The base class handles the resize first, then the side bar is docked again against the new
  // size.
  Form::resizeEvent(event);
  sidebar_.dock(*this);
}

}  // namespace vix
