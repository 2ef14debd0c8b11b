#include "suite/vixui/VixUI.h"

#include "suite/vixui/UIDialogs.h"

namespace vix {

int32_t VixUI::question(const Text& pText, const Text& pTitle, QWidget* pOwner) {
  UIQuestion form(pText, pTitle, pOwner);
  form.showModal();
  return form.answer;
}

Text VixUI::choice(cls_PropertyList& pList, const Text& pText, const Text& pTitle, QWidget* pOwner) {
  UIChoice form(pList, pText, pTitle, pOwner);
  form.showModal();
  return form.answer;
}

double VixUI::value(const Text& pText, const Text& pTitle, double pValue, QWidget* pOwner) {
  UIValue form(pText, pTitle, pValue, pOwner);
  form.showModal();
  return form.wasAccepted ? form.value : 0;
}

Text VixUI::inputBox(const Text& pText, const Text& pTitle, const Text& pPreset, QWidget* pOwner) {
  UIInput form(pText, pTitle, pPreset, pOwner);
  form.showModal();
  return form.wasAccepted ? form.answer : Text();
}

void VixUI::message(const Text& pText, const Text& pTitle, QWidget* pOwner) {
  UIMessage form(pText, pTitle, pOwner);
  form.showModal();
}

VixUI& vixUi() {
  static VixUI ui;
  return ui;
}

}  // namespace vix
