// The registry benchmarks' fresh process: reads COUNT string values the way a starter reads its
// settings (the class library's registry root, nothing read before) and ends; exit code 0 when
// every value was found. With COUNT 0 it reads nothing: the bare start to compare with.
// - "grouped": ten values of a key, then ten of the next, as a program reads its settings
//   ("Software\Morvane\Settings\Group<g>", values "Setting<v>", 500 keys of 20 values);
// - "spread": every value in a key of its own ("Software\Morvane\Bench\Key<i>", value "Value",
//   10,000 keys), in a stride across them.
#include <cstdlib>
#include <cstring>
#include <string>

#include "corelib/cls_Registry.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const bool grouped = std::strcmp(argv[1], "grouped") == 0;
  if (!grouped && std::strcmp(argv[1], "spread") != 0) return 2;
  const long count = std::atol(argv[2]);
  if (count < 0) return 2;
  if (count == 0) return 0;
  vix::cls_RegistryRead& read = vix::REGISTRY().READ();
  for (long i = 0; i < count; ++i) {
    const std::string key =
        grouped ? "Software\\Morvane\\Settings\\Group" + std::to_string(i / 10 * 37 % 500) + "\\Setting" +
                      std::to_string(i % 10)
                : "Software\\Morvane\\Bench\\Key" + std::to_string(i * 7919 % 10000) + "\\Value";
    if (read.STRINGVAL(vix::HKEY_CURRENT_USER, vix::fromUtf8(key), u"missing") == u"missing") return 1;
  }
  return 0;
}
