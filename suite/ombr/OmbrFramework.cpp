/*
 * Splits a command text into module name, command word and parameters, keeps the ordered list of
 * modules, and routes execution. execute calls hSplitCommand, looks the name up in the module list
 * and falls back to the catch-all module. When the caller passes no property list, it builds one
 * numbered from the text's quoted parameters, then runs the module.
 */
#include "suite/ombr/OmbrFramework.h"

#include <algorithm>

#include "platform/runtime/Error.h"

namespace vix {

namespace {

// The parameters after the command word, by the quoting rule in the header.
std::vector<Text> hParameters(const Text& pRest) {
  std::vector<Text> parameters;
  size_t at = 0;
  // Blanks between parameters are skipped one by one, so runs of blanks never yield empty
  // parameters.
  while (at < pRest.size()) {
    if (pRest[at] == u' ') {
      ++at;
      continue;
    }
    if (pRest[at] == u'\'') {
      size_t end = at + 1;
      // A quote closes the parameter only before a blank or at the end: in "'O'Neill' x" the quote
      // at 2 is followed by N and is passed over, the one at 8 closes it, giving O'Neill, then x.
      while (end < pRest.size() &&
             !(pRest[end] == u'\'' && (end + 1 == pRest.size() || pRest[end + 1] == u' ')))
        ++end;
      // With no closing quote, end reaches size and the parameter runs to the end; "''" gives one
      // empty parameter.
      parameters.push_back(pRest.substr(at + 1, end - at - 1));
      at = end + 1;
    } else {
      // find gives npos when no blank follows; min clamps it to the text's size.
      const size_t end = std::min(pRest.find(u' ', at), pRest.size());
      parameters.push_back(pRest.substr(at, end - at));
      at = end;
    }
  }
  return parameters;
}

}  // namespace

OmbrCommandText hSplitCommand(const Text& pCommand) {
  OmbrCommandText split;
  // Only the first colon splits: "A:B:C" gives module A and word B:C.
  const size_t colon = pCommand.find(u':');
  if (colon == Text::npos) return split;
  split.named = true;
  split.module = pCommand.substr(0, colon);
  const Text rest = pCommand.substr(colon + 1);
  const size_t blank = rest.find(u' ');
  // With no blank, substr takes the whole rest as the word and parameters stay empty.
  split.word = rest.substr(0, blank);
  if (blank != Text::npos) split.parameters = hParameters(rest.substr(blank + 1));
  return split;
}

bool OmbrModules::add(const OmbrModuleRef& pModule) {
  // A null reference or one already listed is rejected, so each module object appears at most
  // once.
  if (!pModule || std::find(modules_.begin(), modules_.end(), pModule) != modules_.end()) return false;
  modules_.push_back(pModule);
  return true;
}

bool OmbrModules::remove(const OmbrModuleRef& pModule) {
  const auto it = std::find(modules_.begin(), modules_.end(), pModule);
  if (it == modules_.end()) return false;
  modules_.erase(it);
  return true;
}

OmbrModuleRef OmbrModules::item(int32_t pIndex) const {
  if (pIndex < 1 || pIndex > count()) raise(err::kSubscript);
  return modules_[static_cast<size_t>(pIndex - 1)];
}

OmbrModuleRef OmbrModules::item(const Text& pName) const {
  for (const OmbrModuleRef& module : modules_) {
    // A module whose MODULE() gives no object is passed over, both here and in catchAll.
    const auto object = module->MODULE();
    if (object && object->name == pName) return module;
  }
  return nullptr;
}

OmbrModuleRef OmbrModules::catchAll() const {
  for (const OmbrModuleRef& module : modules_) {
    const auto object = module->MODULE();
    if (object && object->catchAll) return module;
  }
  return nullptr;
}

bool OmbrFramework::execute(const Text& pCommand, cls_PropertyList* pParameters, Variant* rValue,
                            const Variant& pFlags) {
  const OmbrCommandText split = hSplitCommand(pCommand);
  // An empty name is no module's name: a text that begins with the colon is the catch-all's.
  OmbrModuleRef module = split.named && !split.module.empty() ? modules_.item(split.module) : nullptr;
  const bool named = module != nullptr;
  if (!module) module = modules_.catchAll();
  Variant value;
  bool done = false;
  if (module) {
    cls_PropertyList own;
    // Only a named module gets the text's parameters as "1", "2", ...; the catch-all gets an empty
    // list unless the caller passed one.
    if (named && !pParameters) {
      for (size_t i = 0; i < split.parameters.size(); ++i)
        own.PROPERTY(fromUtf8(std::to_string(i + 1)), Variant(split.parameters[i]));
    }
    // The caller's module object may be released by the command it runs (a module removing
    // itself): the reference held here keeps it until the call has returned.
    const OmbrModuleRef keep = module;
    // A named module receives just the word; the catch-all receives the whole text.
    keep->MODULE_EXECUTE(*this, done, value, named ? split.word : pCommand, pParameters ? *pParameters : own,
                         pFlags);
  }
  // value is still empty when no module ran, so rValue is cleared then.
  if (rValue) *rValue = std::move(value);
  return done;
}

}  // namespace vix
