/*
 * Builds the item tree of a popup menu. Each add call makes a new shared item, appends it to this
 * level and returns it, so the caller can set fields or add sub-entries to it. popup hands the
 * finished model to an OmbrPopup form shown modally and returns the command that form recorded.
 */
#include "suite/ombr/OmbrMenu.h"

#include "platform/runtime/Error.h"
#include "suite/ombr/OmbrPopup.h"

namespace vix {

OmbrMenuItemRef OmbrMenuItems::heading(const Text& pCaption) {
  auto item = std::make_shared<OmbrMenuItem>(OmbrMenuItem::Kind::Heading);
  item->caption = pCaption;
  items_.push_back(item);
  return item;
}

OmbrMenuItemRef OmbrMenuItems::entry(const Text& pCaption, const Text& pCommand, const Text& pIcon,
                                     const Text& pDescription, bool pMarked, bool pEnabled) {
  auto item = std::make_shared<OmbrMenuItem>(OmbrMenuItem::Kind::Entry);
  item->caption = pCaption;
  item->command = pCommand;
  item->icon = pIcon;
  item->description = pDescription;
  item->marked = pMarked;
  item->enabled = pEnabled;
  items_.push_back(item);
  return item;
}

OmbrMenuItemRef OmbrMenuItems::separator() {
  auto item = std::make_shared<OmbrMenuItem>(OmbrMenuItem::Kind::Separator);
  items_.push_back(item);
  return item;
}

OmbrMenuItemRef OmbrMenuItems::item(int32_t pIndex) const {
  if (pIndex < 1 || pIndex > count()) raise(err::kSubscript);
  return items_[static_cast<size_t>(pIndex - 1)];
}

Text OmbrMenu::popup(QWidget* pOwner) {
  // Without items no form is made; the answer equals a close without a choice.
  if (count() == 0) return {};
  OmbrPopup form(*this, pOwner);
  form.showModal();
  return form.chosen();
}

}  // namespace vix
