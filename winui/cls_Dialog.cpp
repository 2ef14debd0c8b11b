/*
 * Implements the dialog root's message, error, confirmation and input dialogs, and hands out
 * progress windows. The message members put a default in place of an empty text or title and all
 * go through MESSAGE. MESSAGE fills a fresh frm_DialogMessage's CONNECT block, shows it modally
 * and returns the choice stored there. The two input members share hInput, which does the same
 * with frm_DialogInput. DIALOG returns one function-local instance that is built on its first
 * call.
 */
#include "winui/cls_Dialog.h"

#include "platform/runtime/Trap.h"
#include "winui/DialogIcons.h"
#include "winui/frm_DialogInput.h"
#include "winui/frm_DialogMessage.h"

namespace vix {

namespace {

// Returns a reference to one of its arguments. When a caller passes a string literal, the
// temporary Text lives only until the end of the full expression, so the result must be used
// inside that same call.
const Text& hOr(const Text& pGiven, const Text& pDefault) {
  return pGiven.empty() ? pDefault : pGiven;
}

const Text kErrorText = u"Es ist ein Fehler aufgetreten";
const Text kErrorTitle = u"Fehler!";
const Text kCritical = u"Ico\\32\\Computer\\Signs\\Critical.ico";

}  // namespace

cls_Dialog& DIALOG() {
  static cls_Dialog root;
  return root;
}

int32_t cls_Dialog::MESSAGE(const Text& pText, int32_t pButton, const Text& pTitle, const Variant& pIcon,
                            const Text&) {
  frm_DialogMessage form;
  // The block belongs to the form, so DLG_CHOICE is read before the form goes out of scope on
  // return.
  cls_Connect& block = form.CONNECT();
  hSetIcon(block, pIcon);
  block.TEXT_TEXT = pText;
  block.DLG_BUTTON = pButton;
  block.DLG_TITLE = pTitle;
  // Blocks until the window closes; the form writes the clicked button's code into the block.
  form.showModal();
  return block.DLG_CHOICE;
}

void cls_Dialog::ERRMSG(const Text& pText, const Text& pTitle, const Text&) {
  MESSAGE(hOr(pText, kErrorText), 0, hOr(pTitle, kErrorTitle), Variant(kCritical), u"");
}

int32_t cls_Dialog::DEBUGGER(const Text& pText, const Text& pTitle) {
  // Button set 2. The return maps the choice, for example Weiter (5) to 5 and Abbruch to 3; a
  // window closed without a button (0) gives 4.
  switch (MESSAGE(hOr(pText, kErrorText), 2, hOr(pTitle, kErrorTitle), Variant(kCritical), u"")) {
    case dlg::kAbort:
      return 3;
    case dlg::kContinue:
      return 5;
    default:
      return 4;
  }
}

void cls_Dialog::DONE(const Text& pText, const Text& pTitle) {
  MESSAGE(hOr(pText, u"Vorgang erfolgreich abgeschlossen!"), 0, hOr(pTitle, u"Fertig"), Variant(u"OK"), u"");
}

void cls_Dialog::QUICKHELP(const Text& pText, const Text& pTitle) {
  MESSAGE(pText, 0, hOr(pTitle, u"Hilfe"), Variant(u"HELP"), u"");
}

int32_t cls_Dialog::CONFIRM(const Text& pText, const Text& pTitle) {
  return MESSAGE(hOr(pText, u"Wollen Sie fortfahren?"), 4, hOr(pTitle, u"Sicher?"), Variant(u"QUESTION"),
                 u"");
}

bool cls_Dialog::QUIT(const Text& pText, const Text& pTitle) {
  // True only for Ja; Nein and closing the window both give false.
  return MESSAGE(hOr(pText, u"Wollen Sie das Programm wirklich beenden?"), 4, hOr(pTitle, u"Beenden?"),
                 Variant(u"QUIT"), u"") == dlg::kYes;
}

Text cls_Dialog::hInput(bool pPassword, const Text& pText, const Text& pTitle, const Text& pDefText,
                        const Variant& pIcon) {
  // Every step is trapped: a failing one is skipped and the result stays "".
  Text result;
  std::unique_ptr<frm_DialogInput> form;
  // If the form cannot be made, there is no block to fill, so the method returns at once.
  if (!trap("dialogs", [&] { form = std::make_unique<frm_DialogInput>(); })) return result;
  cls_Connect& block = form->CONNECT();
  const Text text =
      pText.empty() ? Text(pPassword ? u"Bitte geben Sie das Passwort ein:" : u"Geben Sie einen Text ein:")
                    : pText;
  const Text title = pTitle.empty() ? Text(pPassword ? u"Passwort" : u"Eingabe") : pTitle;
  // vPW switches the form to password entry before it is shown.
  form->vPW = pPassword;
  block.TEXT_TEXT = text;
  block.DLG_TITLE = title;
  block.TEXT_INPUT = pDefText;
  // A failing icon is ignored; the window is still shown.
  trap("dialogs", [&] { hSetIcon(block, pIcon); });
  trap("dialogs", [&] { form->showModal(); });
  // TEXT_INPUT starts as the default text, so OK without typing returns pDefText.
  if (block.DLG_CHOICE == dlg::kOK) result = block.TEXT_INPUT;
  return result;
}

Text cls_Dialog::INPBOX(const Text& pText, const Text& pTitle, const Text& pDefText, const Variant& pIcon,
                        const Text&) {
  return hInput(false, pText, pTitle, pDefText, pIcon);
}

Text cls_Dialog::PASSWORD(const Text& pText, const Text& pTitle, const Text& pDefText, const Variant& pIcon,
                          const Text&) {
  return hInput(true, pText, pTitle, pDefText, pIcon);
}

std::shared_ptr<cls_DialogProcess> cls_Dialog::PROCESS(const Text& pText, const Text& pTitle,
                                                       const Variant& pIcon, bool pCanAbort) {
  // CREATE shows the window modeless and returns. The caller keeps the window alive through the
  // shared pointer, and the object's destructor ends a window that is still open.
  auto process = std::make_shared<cls_DialogProcess>();
  process->CREATE(pText, pTitle, pIcon, pCanAbort);
  return process;
}

}  // namespace vix
