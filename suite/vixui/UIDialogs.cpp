#include "suite/vixui/UIDialogs.h"

#include <algorithm>

#include <QFontMetrics>

#include "platform/forms/Controls.h"
#include "platform/forms/Fonts.h"
#include "platform/forms/IconTheme.h"
#include "platform/forms/QtText.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/Locale.h"

namespace vix {

namespace {

constexpr int kMargin = 12;
constexpr int kIconSize = 32;
constexpr int kTextLeft = kMargin + kIconSize + kMargin;
constexpr int kTextWidth = 320;
constexpr int kGap = 8;
constexpr int kButtonWidth = 88;
constexpr int kButtonHeight = 25;
constexpr int kBand = kButtonHeight + 2 * 10;
const QColor kPanel{255, 255, 255};
const QColor kBandColour{240, 240, 240};

}  // namespace

UIDialog::UIDialog(const QString& pName, const QString& pIcon, const Text& pText, const Text& pTitle,
                   QWidget* pOwner)
    : Form(pName, pOwner) {
  setBorder(Border::FixedDialog);
  setStartPosition(pOwner ? StartPosition::CentreOwner : StartPosition::CentreScreen);
  setWindowTitle(toQString(pTitle));
  setFont(forms::defaultFont());
  forms::setBackColor(*this, kBandColour);
  forms::setForeColor(*this, Qt::black);

  pan_Holder = new forms::Frame(this);
  forms::nameControl(*pan_Holder, QStringLiteral("pan_Holder"));
  pan_Holder->setBorder(false);
  forms::setBackColor(*pan_Holder, kPanel);

  img_Icon = new forms::Image(pan_Holder);
  forms::nameControl(*img_Icon, QStringLiteral("img_Icon"));
  img_Icon->setGeometry(kMargin, kMargin, kIconSize, kIconSize);
  img_Icon->setStretch(true);
  img_Icon->setPixmap(forms::themeIcon(pIcon, kIconSize));

  lab_Text = new forms::Label(pan_Holder);
  forms::nameControl(*lab_Text, QStringLiteral("lab_Text"));
  lab_Text->setUseMnemonic(false);
  lab_Text->setTransparent(true);
  lab_Text->setWordWrap(true);
  lab_Text->setGeometry(kTextLeft, kMargin, kTextWidth, 10);
  lab_Text->setAutoSize(true);
  lab_Text->setText(toQString(pText));
}

forms::Button* UIDialog::hButton(const QString& pCaption, const QString& pName) {
  auto* button = new forms::Button(pCaption, this);
  forms::nameControl(*button, pName);
  buttons_.push_back(button);
  return button;
}

void UIDialog::hLayout(QWidget* pInput, int pInputHeight, QWidget* pBelow) {
  // A short prompt stands level with the middle of the icon.
  const int textHeight = lab_Text->height();
  if (textHeight < kIconSize) lab_Text->move(kTextLeft, kMargin + (kIconSize - textHeight) / 2);
  int bottom = std::max(kMargin + kIconSize, lab_Text->y() + textHeight);
  // The prompt's width may grow for a word longer than the line.
  const int width = std::max(kTextWidth, lab_Text->width());
  if (pInput) {
    pInput->setGeometry(kTextLeft, bottom + kGap, width, pInputHeight);
    bottom = pInput->y() + pInputHeight;
  }
  if (pBelow) {
    pBelow->move(kTextLeft, bottom + 4);
    bottom = pBelow->y() + pBelow->height();
  }
  const int clientWidth = kTextLeft + width + kMargin;
  const int panelHeight = bottom + kMargin;
  pan_Holder->setGeometry(0, 0, clientWidth, panelHeight);
  const QFontMetrics metrics(font());
  int x = clientWidth - kMargin;
  for (auto it = buttons_.rbegin(); it != buttons_.rend(); ++it) {
    const int w = std::max(kButtonWidth, metrics.horizontalAdvance((*it)->text().remove('&')) + 24);
    x -= w;
    (*it)->setGeometry(x, panelHeight + (kBand - kButtonHeight) / 2, w, kButtonHeight);
    x -= kGap;
  }
  setClientSize(clientWidth, panelHeight + kBand);
}

void UIDialog::onFirstPaint() {
  if (defaultButton()) defaultButton()->setFocus(Qt::OtherFocusReason);
}

UIQuestion::UIQuestion(const Text& pText, const Text& pTitle, QWidget* pOwner)
    : UIDialog(QStringLiteral("frm_UIQuestion"), QStringLiteral("dialog-question"), pText, pTitle, pOwner) {
  setSystemMenu(false);
  but_Yes = hButton(QStringLiteral("&Ja"), QStringLiteral("but_Yes"));
  but_No = hButton(QStringLiteral("&Nein"), QStringLiteral("but_No"));
  setDefaultButton(but_Yes);
  connect(but_Yes, &forms::Button::clicked, this, [this] {
    answer = 6;
    unload();
  });
  connect(but_No, &forms::Button::clicked, this, [this] {
    answer = 7;
    unload();
  });
  hLayout();
}

bool UIQuestion::onQueryUnload() {
  // The question waits for its answer: the close key does not end it. A scripted host that
  // finds no answer for it hides it all the same, and the result stays 0.
  return answer != 0 || !isVisible();
}

UIChoice::UIChoice(cls_PropertyList& pList, const Text& pText, const Text& pTitle, QWidget* pOwner)
    : UIDialog(QStringLiteral("frm_UIChoice"), QStringLiteral("view-list-details"), pText, pTitle, pOwner) {
  lst_Choice = new forms::ListBox(pan_Holder);
  forms::nameControl(*lst_Choice, QStringLiteral("lst_Choice"));
  for (int32_t i = 1; i <= pList.Count(); ++i) {
    const PropertyRef entry = pList.ITEM(i);
    keys_.push_back(entry->NAME());
    Text shown;
    try {
      shown = entry->value.toText();
    } catch (const VixError&) {
      // A value without a text (an object) is listed without a caption; its key still counts.
    }
    lst_Choice->addItem(toQString(shown));
  }
  but_OK = hButton(QStringLiteral("&OK"), QStringLiteral("but_OK"));
  but_Cancel = hButton(QStringLiteral("&Abbrechen"), QStringLiteral("but_Cancel"));
  setDefaultButton(but_OK);
  setCancelButton(but_Cancel);
  const int rows = std::clamp(static_cast<int>(keys_.size()), 3, 8);
  hLayout(lst_Choice, rows * QFontMetrics(lst_Choice->font()).lineSpacing() + 8);
  if (!keys_.empty()) lst_Choice->setListIndex(0);
  but_OK->setEnabled(!keys_.empty());

  auto choose = [this] {
    const int index = lst_Choice->listIndex();
    if (index < 0 || index >= static_cast<int>(keys_.size())) return;
    answer = keys_[static_cast<size_t>(index)];
    unload();
  };
  connect(but_OK, &forms::Button::clicked, this, choose);
  connect(lst_Choice, &forms::ListBox::doubleClicked, this, choose);
  connect(lst_Choice, &forms::ListBox::clicked, this,
          [this] { but_OK->setEnabled(lst_Choice->listIndex() >= 0); });
  connect(but_Cancel, &forms::Button::clicked, this, [this] { unload(); });
}

UIInput::UIInput(const Text& pText, const Text& pTitle, const Text& pPreset, QWidget* pOwner)
    : UIInput(QStringLiteral("frm_UIInput"), QStringLiteral("document-edit"), pText, pTitle, pPreset,
              pOwner) {}

UIInput::UIInput(const QString& pName, const QString& pIcon, const Text& pText, const Text& pTitle,
                 const Text& pPreset, QWidget* pOwner)
    : UIDialog(pName, pIcon, pText, pTitle, pOwner) {
  txt_Input = new forms::TextBox(pan_Holder);
  forms::nameControl(*txt_Input, QStringLiteral("txt_Input"));
  txt_Input->setText(toQString(pPreset));
  but_OK = hButton(QStringLiteral("&OK"), QStringLiteral("but_OK"));
  but_Cancel = hButton(QStringLiteral("&Abbrechen"), QStringLiteral("but_Cancel"));
  setDefaultButton(but_OK);
  setCancelButton(but_Cancel);
  hLayout(txt_Input, 23);
  connect(but_OK, &forms::Button::clicked, this, [this] {
    if (!hAccept()) return;
    answer = toText(txt_Input->text());
    wasAccepted = true;
    unload();
  });
  connect(but_Cancel, &forms::Button::clicked, this, [this] { unload(); });
}

void UIInput::onFirstPaint() {
  txt_Input->setFocus(Qt::OtherFocusReason);
  txt_Input->selectAll();
}

UIValue::UIValue(const Text& pText, const Text& pTitle, double pValue, QWidget* pOwner)
    : UIInput(QStringLiteral("frm_UIValue"), QStringLiteral("document-edit"), pText, pTitle,
              formatDouble(pValue), pOwner) {
  lab_Hint = new forms::Label(pan_Holder);
  forms::nameControl(*lab_Hint, QStringLiteral("lab_Hint"));
  lab_Hint->setUseMnemonic(false);
  lab_Hint->setTransparent(true);
  forms::setForeColor(*lab_Hint, QColor(192, 0, 0));
  lab_Hint->setGeometry(0, 0, txt_Input->width(), QFontMetrics(font()).lineSpacing());
  hLayout(txt_Input, 23, lab_Hint);
  lab_Hint->hide();
  connect(txt_Input, &forms::TextBox::textChanged, this, [this] { lab_Hint->hide(); });
}

bool UIValue::hAccept() {
  std::optional<double> number;
  try {
    number = parseNumber(toText(txt_Input->text()));
  } catch (const VixError&) {
    number.reset();  // beyond the range of a number
  }
  if (!number) {
    lab_Hint->setText(QStringLiteral("Bitte geben Sie eine Zahl ein."));
    lab_Hint->show();
    txt_Input->setFocus(Qt::OtherFocusReason);
    txt_Input->selectAll();
    return false;
  }
  value = *number;
  return true;
}

UIMessage::UIMessage(const Text& pText, const Text& pTitle, QWidget* pOwner)
    : UIDialog(QStringLiteral("frm_UIMessage"), QStringLiteral("dialog-information"), pText, pTitle, pOwner) {
  but_OK = hButton(QStringLiteral("&OK"), QStringLiteral("but_OK"));
  setDefaultButton(but_OK);
  setCancelButton(but_OK);
  connect(but_OK, &forms::Button::clicked, this, [this] { unload(); });
  hLayout();
}

}  // namespace vix
