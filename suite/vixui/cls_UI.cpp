#include "suite/vixui/cls_UI.h"

#include "suite/vixui/frm_UIDialogs.h"

namespace vix {

int32_t cls_UI::QUESTION(const Text& pText, const Text& pTitle, QWidget* pOwner) {
  frm_UIQuestion form(pText, pTitle, pOwner);
  form.showModal();
  return form.RESULT;
}

Text cls_UI::CHOICE(cls_PropertyList& pList, const Text& pText, const Text& pTitle, QWidget* pOwner) {
  frm_UIChoice form(pList, pText, pTitle, pOwner);
  form.showModal();
  return form.RESULT;
}

double cls_UI::VALUE(const Text& pText, const Text& pTitle, double pValue, QWidget* pOwner) {
  frm_UIValue form(pText, pTitle, pValue, pOwner);
  form.showModal();
  return form.ACCEPTED ? form.VALUE : 0;
}

Text cls_UI::INPUTBOX(const Text& pText, const Text& pTitle, const Text& pPreset, QWidget* pOwner) {
  frm_UIInput form(pText, pTitle, pPreset, pOwner);
  form.showModal();
  return form.ACCEPTED ? form.RESULT : Text();
}

void cls_UI::MESSAGE(const Text& pText, const Text& pTitle, QWidget* pOwner) {
  frm_UIMessage form(pText, pTitle, pOwner);
  form.showModal();
}

cls_UI& UI() {
  static cls_UI ui;
  return ui;
}

}  // namespace vix
