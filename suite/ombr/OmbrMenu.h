// The framework's popup menu: headings, entries and separators in the order added, an entry
// holding sub-entries the same way, and popup, which shows the menu and returns the command
// text of the entry chosen.
//
// Use: OmbrMenu menu; menu.heading(u"QUELLE"); auto e = menu.entry(u"Mein Bildschirm",
// u"SERVER:ACTIVE", u"play", u"", mode == 2); e->entry(...) adds a sub-entry;
// menu.separator(); Text chosen = menu.popup(). A menu is made anew for each showing.
//
// Icon keys name the menu's pictures: "play", "pause", "stop", "star", "tools", "test",
// "web" and "workstation" are the menu's own keys; any other key is taken as the name of a
// Breeze icon, and an unknown one shows no picture.
#pragma once

#include <memory>
#include <vector>

#include "platform/runtime/Text.h"
#include "platform/runtime/Variant.h"

class QWidget;

namespace vix {

class OmbrMenuItem;
using OmbrMenuItemRef = std::shared_ptr<OmbrMenuItem>;

// The items of one level: the menu's own, or an entry's sub-entries.
class OmbrMenuItems {
 public:
  virtual ~OmbrMenuItems() = default;

  OmbrMenuItemRef heading(const Text& pCaption);
  OmbrMenuItemRef entry(const Text& pCaption, const Text& pCommand = {}, const Text& pIcon = {},
                        const Text& pDescription = {}, bool pMarked = false, bool pEnabled = true);
  OmbrMenuItemRef separator();
  // Headings, entries and separators of this level (sub-entries not counted).
  int32_t count() const { return static_cast<int32_t>(items_.size()); }
  // 1 to count; error 9 outside.
  OmbrMenuItemRef item(int32_t pIndex) const;

 private:
  std::vector<OmbrMenuItemRef> items_;
};

class OmbrMenuItem : public Object, public OmbrMenuItems {
 public:
  enum class Kind { Heading, Entry, Separator };

  explicit OmbrMenuItem(Kind pKind) : kind(pKind) {}
  Text className() const override { return u"cls_OmbrMenuItem"; }

  const Kind kind;
  Text caption;
  Text command;  // may be empty: choosing the entry then gives the empty text
  Text icon;
  Text description;  // shown as the entry's tooltip
  bool marked = false;
  bool enabled = true;
};

class OmbrMenu : public Object, public OmbrMenuItems {
 public:
  Text className() const override { return u"cls_OmbrMenu"; }

  // Shows the menu modally at the mouse position (through the dialog host, as the form
  // "OmbrPopup"); returns the chosen entry's command text, or the empty text when the
  // menu was closed without a choice. An empty menu is not shown.
  Text popup(QWidget* pOwner = nullptr);
};

}  // namespace vix
