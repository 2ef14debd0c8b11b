// .reg files of any content into a store in memory: no fault, and what the store then holds
// survives export and import unchanged (the second export equals the first).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/registry/RegFile.h"
#include "platform/registry/Registry.h"

using namespace vix;
using namespace vix::registry;

namespace {

vix::registry::StoreOptions memoryStore() {
  StoreOptions o;
  o.inMemory = true;
  o.durable = false;
  return o;
}

// One file per hive.
std::vector<std::string> exportAll(Registry& reg) {
  std::vector<std::string> files(2);
  if (exportReg(reg, u"HKEY_CURRENT_USER", RegFormat::kVersion5, &files[0]) != kSuccess) std::abort();
  if (exportReg(reg, u"HKEY_LOCAL_MACHINE", RegFormat::kVersion5, &files[1]) != kSuccess) std::abort();
  return files;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  Registry first(memoryStore());
  importReg(first, bytes);
  const std::vector<std::string> exported = exportAll(first);
  std::string ansi;
  if (exportReg(first, u"HKCU", RegFormat::kRegedit4, &ansi) != kSuccess) std::abort();

  Registry second(memoryStore());
  for (const std::string& file : exported)
    if (!importReg(second, file).ok) std::abort();
  if (exportAll(second) != exported) std::abort();
  return 0;
}
