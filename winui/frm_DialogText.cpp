/*
 * Shows TEXT_TEXT from the parameter block under a DLG_TITLE caption, in a read-only box that does
 * not wrap. The constructor builds the box and a single button; onLoad fills the caption and the
 * text. That button both accepts and cancels and only unloads, so nothing goes back into the
 * block.
 */
#include "winui/frm_DialogText.h"

#include <QPlainTextEdit>

#include "platform/forms/Button.h"
#include "platform/forms/Controls.h"
#include "platform/forms/Fonts.h"
#include "platform/forms/QtText.h"
#include "platform/forms/Twips.h"

namespace vix {

frm_DialogText::frm_DialogText(QWidget* pOwner) : forms::Form(QStringLiteral("frm_DialogText"), pOwner) {
  setBorder(Border::FixedDialog);
  setStartPosition(StartPosition::CentreScreen);
  setClientSizeTwips(9000, 6480);

  // Plain text: the callers hand over text with line breaks, never markup.
  txt_Text = new QPlainTextEdit(this);
  forms::nameControl(*txt_Text, QStringLiteral("txt_Text"));
  txt_Text->setReadOnly(true);
  txt_Text->setFont(forms::font(QStringLiteral("Lucida Console"), 9));
  // Long lines scroll sideways instead of wrapping, so the monospace columns stay aligned.
  txt_Text->setLineWrapMode(QPlainTextEdit::NoWrap);
  forms::setTwipsGeometry(*txt_Text, 120, 120, 8760, 5700);

  but_OK = new forms::Button(QStringLiteral("&OK"), this);
  forms::nameControl(*but_OK, QStringLiteral("but_OK"));
  forms::setTwipsGeometry(*but_OK, 7680, 5940, 1200, 360);
  setDefaultButton(but_OK);
  setCancelButton(but_OK);
  connect(but_OK, &QPushButton::clicked, this, [this] { unload(); });
}

frm_DialogText::~frm_DialogText() = default;

cls_Connect& frm_DialogText::CONNECT() {
  if (!connect_) connect_ = std::make_unique<cls_Connect>();
  return *connect_;
}

void frm_DialogText::onLoad() {
  setWindowTitle(toQString(CONNECT().DLG_TITLE));
  // CR LF, and a lone CR or LF, each end a line.
  QString text = toQString(CONNECT().TEXT_TEXT);
  // CR LF must be replaced first: "a\r\nb" becomes "a\nb", whereas replacing lone CRs first would
  // give "a\n\nb", an extra blank line.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QChar('\r'), QChar('\n'));
  txt_Text->setPlainText(text);
}

}  // namespace vix
