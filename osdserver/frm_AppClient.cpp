#include "osdserver/frm_AppClient.h"

#include "corelib/cls_Registry.h"
#include "osdserver/WholeString.h"
#include "platform/forms/Controls.h"
#include "platform/forms/QtText.h"
#include "platform/forms/Twips.h"
#include "suite/core/CoreApp.h"
#include "suite/core/CoreLists.h"
#include "suite/core/CoreRegistry.h"
#include "suite/osd/OSDClient.h"
#include "suite/osd/OSDMessage.h"

namespace vix::osdserver {

namespace {

// The multi-line box holds "\n" where the text keeps the Windows line end.
Text hWindowsLines(const QString& pText) {
  QString text = pText;
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
  return toText(text);
}

QString hBoxLines(const Text& pText) {
  QString text = toQString(pText);
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return text;
}

void hPlace(QWidget& pControl, double pLeft, double pTop, double pWidth, double pHeight) {
  using forms::pixelsFromTwips;
  pControl.setGeometry(pixelsFromTwips(pLeft), pixelsFromTwips(pTop), pixelsFromTwips(pWidth),
                       pixelsFromTwips(pHeight));
}

}  // namespace

frm_AppClient::frm_AppClient(std::function<void()> pEndProcess)
    : forms::Form(QStringLiteral("frm_AppClient")),
      txt_Cmd(new forms::TextBox(this)),
      txt_Data(new QPlainTextEdit(this)),
      but_Send(new forms::Button(QStringLiteral("Test"), this)),
      endProcess_(std::move(pEndProcess)) {
  setWindowTitle(QStringLiteral("Form1"));
  setClientSizeTwips(7605, 5880);
  forms::nameControl(*txt_Cmd, QStringLiteral("txt_Cmd"));
  forms::nameControl(*txt_Data, QStringLiteral("txt_Data"));
  forms::nameControl(*but_Send, QStringLiteral("but_Send"));
  hPlace(*txt_Cmd, 120, 120, 7365, 315);
  hPlace(*txt_Data, 120, 555, 7365, 4605);
  hPlace(*but_Send, 6000, 5310, 1485, 435);
  txt_Data->setLineWrapMode(QPlainTextEdit::NoWrap);
  txt_Data->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  txt_Data->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setDefaultButton(but_Send);
  connect(but_Send, &forms::Button::clicked, this, &frm_AppClient::but_Send_Click);
}

void frm_AppClient::onLoad() {
  txt_Cmd->setText(toQString(readWholeString(HKEY_CURRENT_USER, kLastCommandValue)));
  txt_Data->setPlainText(hBoxLines(readWholeString(HKEY_CURRENT_USER, kLastDataValue)));
}

void frm_AppClient::but_Send_Click() {
  const Text command = toText(txt_Cmd->text());
  const Text data = hWindowsLines(txt_Data->toPlainText());
  core().registry().storeString(HKEY_CURRENT_USER, kLastCommandValue, command);
  core().registry().storeString(HKEY_CURRENT_USER, kLastDataValue, data);
  cls_PropertyList message;
  fillPropertyList(message, data, true);
  message.PROPERTY(osdmessage::kCommand, Variant(command));
  osdClient().send(message);
}

bool frm_AppClient::onQueryUnload() {
  osdClient().close();
  core().app().shutdown();
  if (endProcess_) endProcess_();
  return true;
}

}  // namespace vix::osdserver
