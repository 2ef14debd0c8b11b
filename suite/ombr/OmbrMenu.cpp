#include "suite/ombr/OmbrMenu.h"

#include "platform/runtime/Error.h"
#include "suite/ombr/OmbrPopup.h"

namespace vix {

OmbrMenuItemRef OmbrMenuItems::HEADING(const Text& pCaption) {
  auto item = std::make_shared<OmbrMenuItem>(OmbrMenuItem::Kind::Heading);
  item->CAPTION = pCaption;
  items_.push_back(item);
  return item;
}

OmbrMenuItemRef OmbrMenuItems::ENTRY(const Text& pCaption, const Text& pCommand, const Text& pIcon,
                                     const Text& pDescription, bool pMarked, bool pEnabled) {
  auto item = std::make_shared<OmbrMenuItem>(OmbrMenuItem::Kind::Entry);
  item->CAPTION = pCaption;
  item->COMMAND = pCommand;
  item->ICON = pIcon;
  item->DESCRIPTION = pDescription;
  item->MARKED = pMarked;
  item->ENABLED = pEnabled;
  items_.push_back(item);
  return item;
}

OmbrMenuItemRef OmbrMenuItems::SEPARATOR() {
  auto item = std::make_shared<OmbrMenuItem>(OmbrMenuItem::Kind::Separator);
  items_.push_back(item);
  return item;
}

OmbrMenuItemRef OmbrMenuItems::ITEM(int32_t pIndex) const {
  if (pIndex < 1 || pIndex > Count()) raise(err::kSubscript);
  return items_[static_cast<size_t>(pIndex - 1)];
}

Text OmbrMenu::POPUP(QWidget* pOwner) {
  if (Count() == 0) return {};
  OmbrPopup form(*this, pOwner);
  form.showModal();
  return form.CHOSEN();
}

}  // namespace vix
