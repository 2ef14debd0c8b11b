// The forms of VixUI's five dialogs: a white panel with the dialog's icon, its prompt and its
// input, and a band of buttons below. Each is a form of its own name, so scripts answer it:
// UIQuestion (but_Yes "&Ja", but_No "&Nein"), UIChoice (lst_Choice, but_OK "&OK",
// but_Cancel "&Abbrechen"), UIValue and UIInput (txt_Input, but_OK, but_Cancel) and
// UIMessage (but_OK). The prompt is the label lab_Text.
//
// Enter answers with the first button; Escape and the close key cancel where the dialog has a
// way to cancel (the message closes as OK does; the question has no close key and Escape does
// nothing there, it waits for "Ja" or "Nein").
#pragma once

#include <QString>

#include "corelib/cls_PropertyList.h"
#include "platform/forms/Button.h"
#include "platform/forms/Form.h"
#include "platform/forms/Frame.h"
#include "platform/forms/Image.h"
#include "platform/forms/Label.h"
#include "platform/forms/ListControls.h"
#include "platform/forms/TextBox.h"

namespace vix {

// What the dialogs share: the panel, icon, prompt, the band and the placing of the buttons.
class UIDialog : public forms::Form {
  Q_OBJECT

 public:
  forms::Frame* pan_Holder;
  forms::Image* img_Icon;
  forms::Label* lab_Text;

 protected:
  UIDialog(const QString& pName, const QString& pIcon, const Text& pText, const Text& pTitle,
           QWidget* pOwner);
  // A button of the band, in order from left to right.
  forms::Button* hButton(const QString& pCaption, const QString& pName);
  // Places the panel, the input (below the prompt, when there is one) and the band.
  void hLayout(QWidget* pInput = nullptr, int pInputHeight = 0, QWidget* pBelow = nullptr);
  void onFirstPaint() override;

 private:
  std::vector<forms::Button*> buttons_;
};

class UIQuestion : public UIDialog {
  Q_OBJECT

 public:
  UIQuestion(const Text& pText, const Text& pTitle, QWidget* pOwner = nullptr);
  forms::Button* but_Yes;
  forms::Button* but_No;
  // 6 for "Ja", 7 for "Nein", 0 while no button was pressed.
  int32_t answer = 0;

 protected:
  bool onQueryUnload() override;
};

class UIChoice : public UIDialog {
  Q_OBJECT

 public:
  // The entries are the list's properties in order: name the key, value the caption.
  UIChoice(cls_PropertyList& pList, const Text& pText, const Text& pTitle, QWidget* pOwner = nullptr);
  forms::ListBox* lst_Choice;
  forms::Button* but_OK;
  forms::Button* but_Cancel;
  // The key of the entry chosen with OK; empty when cancelled.
  Text answer;

 private:
  std::vector<Text> keys_;
};

class UIInput : public UIDialog {
  Q_OBJECT

 public:
  UIInput(const Text& pText, const Text& pTitle, const Text& pPreset, QWidget* pOwner = nullptr);
  forms::TextBox* txt_Input;
  forms::Button* but_OK;
  forms::Button* but_Cancel;
  bool wasAccepted = false;
  Text answer;  // the text when accepted

 protected:
  UIInput(const QString& pName, const QString& pIcon, const Text& pText, const Text& pTitle,
          const Text& pPreset, QWidget* pOwner);
  // OK: true when the text may be taken.
  virtual bool hAccept() { return true; }
  void onFirstPaint() override;
};

// The input of a number in the locale's form; OK with a text that is no number keeps the
// dialog open and says so in lab_Hint.
class UIValue : public UIInput {
  Q_OBJECT

 public:
  UIValue(const Text& pText, const Text& pTitle, double pValue, QWidget* pOwner = nullptr);
  forms::Label* lab_Hint;
  double value = 0;  // the number when accepted

 protected:
  bool hAccept() override;
};

class UIMessage : public UIDialog {
  Q_OBJECT

 public:
  UIMessage(const Text& pText, const Text& pTitle, QWidget* pOwner = nullptr);
  forms::Button* but_OK;
};

}  // namespace vix
