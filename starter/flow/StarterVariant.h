// The one switch between the two builds of the starter: VixStarter and VixStarterAlt come from
// the same sources and differ only where this switch is asked.
#pragma once

#include "platform/runtime/Text.h"

namespace vix::starter {

enum class StarterVariant { standard, alt };

struct StarterTraits {
  StarterVariant variant = StarterVariant::standard;

  bool alt() const { return variant == StarterVariant::alt; }
  // The splash window's application label before the first status text.
  Text splashLabel() const { return alt() ? Text(u"Vix Darvel") : Text(u"- Starte -"); }
  // The command "UPDATENOW" exists in VixStarter only.
  bool knowsUpdateNow() const { return !alt(); }
};

}  // namespace vix::starter
