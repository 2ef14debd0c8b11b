#include "suite/vixui/VixUI.h"

#include "suite/vixui/UIDialogs.h"

namespace vix {

int32_t VixUI::QUESTION(const Text& pText, const Text& pTitle, QWidget* pOwner) {
  UIQuestion form(pText, pTitle, pOwner);
  form.showModal();
  return form.RESULT;
}

Text VixUI::CHOICE(cls_PropertyList& pList, const Text& pText, const Text& pTitle, QWidget* pOwner) {
  UIChoice form(pList, pText, pTitle, pOwner);
  form.showModal();
  return form.RESULT;
}

double VixUI::VALUE(const Text& pText, const Text& pTitle, double pValue, QWidget* pOwner) {
  UIValue form(pText, pTitle, pValue, pOwner);
  form.showModal();
  return form.ACCEPTED ? form.VALUE : 0;
}

Text VixUI::INPUTBOX(const Text& pText, const Text& pTitle, const Text& pPreset, QWidget* pOwner) {
  UIInput form(pText, pTitle, pPreset, pOwner);
  form.showModal();
  return form.ACCEPTED ? form.RESULT : Text();
}

void VixUI::MESSAGE(const Text& pText, const Text& pTitle, QWidget* pOwner) {
  UIMessage form(pText, pTitle, pOwner);
  form.showModal();
}

VixUI& UI() {
  static VixUI ui;
  return ui;
}

}  // namespace vix
