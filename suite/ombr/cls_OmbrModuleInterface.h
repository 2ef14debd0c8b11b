// The face every module of the module framework shows: its module object and the one method
// through which the framework hands it a command.
//
// Use: derive, make a OmbrModule in the constructor (name, or the catch-all flag), add
// the module to the application object's list, and answer commands in MODULE_EXECUTE: set
// rDone to true for a word the module knows, leave it false for any other.
#pragma once

#include <memory>

#include "platform/runtime/Text.h"
#include "platform/runtime/Variant.h"

namespace vix {

class OmbrFramework;
class OmbrModule;
class cls_PropertyList;

class cls_OmbrModuleInterface {
 public:
  virtual ~cls_OmbrModuleInterface() = default;

  virtual std::shared_ptr<OmbrModule> MODULE() = 0;

  // pOmbr: the application object that routes the command. rDone: true when the module
  // handled it (false on entry). rValue: the command's result, empty on entry. pCmd: the
  // command word for a named module, the whole command text for the catch-all module.
  // pParameters: the quoted parameters, named "1", "2", ... in their order. pFlags: options
  // of the caller, empty when it gives none.
  virtual void MODULE_EXECUTE(OmbrFramework& pOmbr, bool& rDone, Variant& rValue, const Text& pCmd,
                              cls_PropertyList& pParameters, const Variant& pFlags) = 0;
};

using OmbrModuleRef = std::shared_ptr<cls_OmbrModuleInterface>;

}  // namespace vix
