// Feeds arbitrary bytes to the application database's reader as a data file and as a header
// file. A file it accepts must keep its bounds, and every record must be found again by its id.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "suite/ombr/AppDbFile.h"

using namespace vix::ombr;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (FileKind kind : {FileKind::data, FileKind::header}) {
    AppDbFile file;
    if (!file.parse(bytes, kind)) {
      if (file.error().empty() || !file.records().empty()) __builtin_trap();
      continue;
    }
    if (file.records().size() > kMaxRecords) __builtin_trap();
    for (size_t i = 0; i < file.records().size(); ++i) {
      const AppDbRecord& record = file.records()[i];
      if (record.values.size() > kMaxKeys) __builtin_trap();
      if (file.find(record.id) != i + 1) __builtin_trap();
      const std::string* id = AppDbFile::value(record, "id");
      if (!id || *id != record.id) __builtin_trap();
      if (AppDbFile::groupCount(record, "ASSOCIATIONS") > static_cast<int32_t>(kMaxKeys)) __builtin_trap();
    }
  }
  return 0;
}
