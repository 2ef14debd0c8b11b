// What a control offers to the scripted dialog hosts: a click, typed text, a chosen item.
// Controls of platform/forms implement it; plain Qt buttons, line edits, combo boxes and
// list widgets are served without it.
//
// Use: derive a new control from it and answer the actions it understands; return false
// for an action the control does not take.
#pragma once

#include <QString>

namespace vix::forms {

class ScriptControl {
 public:
  virtual ~ScriptControl() = default;
  virtual bool scriptClick() { return false; }
  virtual bool scriptType(const QString&) { return false; }
  virtual bool scriptSelect(const QString&) { return false; }
  // True when what is typed must never be shown or logged (a masked text box).
  virtual bool scriptSecret() const { return false; }
};

}  // namespace vix::forms
