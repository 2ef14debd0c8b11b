// Feeds arbitrary bytes through the runtime's text conversions: UTF-8 and ANSI decoding,
// number, Val and date reading, and every variant conversion of the resulting text.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/runtime/Error.h"
#include "platform/runtime/Locale.h"
#include "platform/runtime/Variant.h"

using namespace vix;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const Text text = fromUtf8(bytes);
  if (toUtf8(text) != bytes) __builtin_trap();  // every byte string round-trips, valid or not
  if (isUtf8(bytes) != (shownUtf8(text) == toUtf8(text))) __builtin_trap();
  const Text ansi = fromAnsi(bytes);
  if (toAnsi(ansi) != bytes) __builtin_trap();  // every byte round-trips
  const Text up = upper(text);
  if (up.size() != text.size()) __builtin_trap();

  const Variant v(text);
  auto guarded = [](auto&& f) {
    try {
      f();
    } catch (const VixError&) {
    }
  };
  guarded([&] { (void)parseNumber(text); });
  guarded([&] { (void)val(text); });
  guarded([&] { (void)parseDate(text); });
  guarded([&] { (void)v.toDouble(); });
  guarded([&] { (void)v.toLong(); });
  guarded([&] { (void)v.toCurrency(); });
  guarded([&] { (void)v.toDecimal(); });
  guarded([&] { (void)v.toDate(); });
  guarded([&] { (void)v.toBool(); });
  guarded([&] {
    // Whatever reads as a date must write and read back as the same day.
    if (auto d = parseDate(text)) {
      if (auto again = parseDate(formatDate(*d));
          !again || static_cast<int64_t>(*again) != static_cast<int64_t>(*d))
        __builtin_trap();
    }
  });
  return 0;
}
