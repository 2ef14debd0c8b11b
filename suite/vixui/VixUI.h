// VixUI's dialogs as the programs call them: the yes/no question, the choice from a property
// list, the input of a number, the input box and the message. All are modal and shown through
// the dialog host (forms in UIDialogs.h), so scripts answer them.
//
// Use: if (vixUi().question(u"Trotzdem erneut starten?") == 7) return; Text key =
// vixUi().choice(list, u"Modus:", u"Modus"); double n = vixUi().value(u"Anzahl", u"Clients", 40);
// Text ip = vixUi().inputBox(u"Mirror-IP?", u"Mirror", previous); vixUi().message(u"Fertig.").
// An owner window centres the dialog on it; without one it is centred on the screen.
#pragma once

#include "corelib/cls_PropertyList.h"
#include "platform/runtime/Text.h"

class QWidget;

namespace vix {

class VixUI {
 public:
  // 6 for "Ja", 7 for "Nein"; 0 when the window was closed without an answer (only a dialog
  // host that closes an unanswered window does that).
  int32_t question(const Text& pText, const Text& pTitle = {}, QWidget* pOwner = nullptr);
  // The list's entries in order, the property's name the key and its value the caption shown;
  // the first is chosen at the start. Returns the key of the entry chosen, or the empty text
  // when cancelled (also for an empty list, which offers nothing to choose).
  Text choice(cls_PropertyList& pList, const Text& pText = {}, const Text& pTitle = {},
              QWidget* pOwner = nullptr);
  // Starts with pValue written in the locale's form and returns the number entered (in that
  // form), or 0 when cancelled. A text that is no number is refused in the dialog.
  double value(const Text& pText, const Text& pTitle = {}, double pValue = 0, QWidget* pOwner = nullptr);
  // Starts with pPreset; returns the text entered, or the empty text when cancelled.
  Text inputBox(const Text& pText, const Text& pTitle = {}, const Text& pPreset = {},
                QWidget* pOwner = nullptr);
  void message(const Text& pText, const Text& pTitle = {}, QWidget* pOwner = nullptr);
};

// The one dialog object of the program.
VixUI& vixUi();

}  // namespace vix
