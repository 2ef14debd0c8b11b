// The application object of the module framework (one per program): the list of modules and
// the execution of command texts, which it routes to the module they name.
//
// A command text is "NAME:WORD" optionally followed by a blank and parameters in single
// quotes: "SERVER:CLIENT '192_168_0_7'". When a module of the list carries exactly that NAME
// (letter case counts), it gets WORD as its command and the parameters as a property list
// with the names "1", "2", ... in their order. Every other text (no colon, a name no module
// carries, the empty text) goes whole to the catch-all module, with no parameters. A module
// that answers "not done" ends the execution there: the text never falls through to another
// module.
//
// Parameters: a quote opens one, and it runs to the next quote that stands before a blank or
// the end of the text, so a name such as 'O'Neill' stays whole; a parameter whose closing
// quote is missing runs to the end. A word outside quotes counts as a parameter as it stands.
//
// Commands run on the caller's thread and may execute further commands from inside a module
// (a popup menu's choice runs nested in the command that showed the menu); modules may be
// added while a command runs.
#pragma once

#include <vector>

#include "corelib/cls_PropertyList.h"
#include "suite/ombr/OmbrModule.h"
#include "suite/ombr/cls_OmbrModuleInterface.h"

namespace vix {

// The pieces of one command text, as the routing reads them.
struct OmbrCommandText {
  bool named = false;  // false: no colon, the text goes whole to the catch-all module
  Text module;         // the text before the first colon
  Text word;           // after the colon, up to the first blank
  std::vector<Text> parameters;
};
OmbrCommandText hSplitCommand(const Text& pCommand);

class OmbrModules {
 public:
  // Appends the module; the list keeps it alive. A module already in the list, or nothing,
  // is not added again (false).
  bool add(const OmbrModuleRef& pModule);
  bool remove(const OmbrModuleRef& pModule);
  int32_t count() const { return static_cast<int32_t>(modules_.size()); }
  // 1 to count; error 9 outside.
  OmbrModuleRef item(int32_t pIndex) const;
  // The first module whose module object carries exactly that name; nothing when none does.
  OmbrModuleRef item(const Text& pName) const;
  // The first module whose module object has the catch-all flag; nothing when none has.
  OmbrModuleRef catchAll() const;

 private:
  std::vector<OmbrModuleRef> modules_;
};

class OmbrFramework : public Object {
 public:
  Text className() const override { return u"cls_Ombr"; }

  OmbrModules& modules() { return modules_; }

  // Routes the command text and returns once the module has run: true when it answered done,
  // false when it did not, or when no module (named or catch-all) was there to take the text.
  // pParameters: given, it goes to the module instead of the text's own quoted parameters.
  // rValue: what the module leaves in its result (empty when none ran).
  bool execute(const Text& pCommand, cls_PropertyList* pParameters = nullptr, Variant* rValue = nullptr,
               const Variant& pFlags = Variant());

 private:
  OmbrModules modules_;
};

}  // namespace vix
