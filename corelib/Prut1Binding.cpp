/*
 * Wraps the exports of libprut1.so. Each public method resolves its function through hFunction,
 * checks that byte counts fit the library's 32-bit lengths, sizes the output string and passes raw
 * byte pointers to the library. Modulate and demodulate take the output size from the matching
 * length call, while code and decode make output as long as the input.
 */
#include "corelib/Prut1Binding.h"

#include <climits>

#include "corelib/prut1/Prut1.h"
#include "platform/runtime/Error.h"

namespace vix {

namespace {

int32_t byteLength(std::string_view pBytes) {
  // A text longer than INT32_MAX bytes raises error 7 instead of handing the library a truncated
  // count.
  if (pBytes.size() > static_cast<size_t>(INT32_MAX)) raise(err::kOutOfMemory);
  return static_cast<int32_t>(pBytes.size());
}

const uint8_t* bytesOf(std::string_view pBytes) {
  return reinterpret_cast<const uint8_t*>(pBytes.data());
}
uint8_t* bytesOf(std::string& prBytes) {
  return reinterpret_cast<uint8_t*>(prBytes.data());
}

// A length function's answer as a buffer size; below 0 the result would not fit in 32 bits.
int32_t checkedLength(int32_t pLength) {
  if (pLength < 0) raise(err::kOutOfMemory);
  return pLength;
}

}  // namespace

Prut1Binding::Prut1Binding(std::string folder) : library_("libprut1.so") {
  if (!folder.empty()) library_.setFolder(std::move(folder));
}

Prut1Binding& Prut1Binding::shared() {
  static Prut1Binding binding;
  return binding;
}

template <class F>
F Prut1Binding::hFunction(std::atomic<void*>& prSlot, const char* pName) {
  // A null slot means not yet looked up. The acquire load pairs with the release store, so a
  // thread that sees an address also sees it complete; two threads racing here can both do the
  // lookup.
  void* address = prSlot.load(std::memory_order_acquire);
  if (!address) {
    address = library_.function(pName);
    prSlot.store(address, std::memory_order_release);
  }
  return reinterpret_cast<F>(address);
}

int32_t Prut1Binding::modulateLength(std::string_view pBytes) {
  const int32_t n = byteLength(pBytes);
  return checkedLength(
      hFunction<prut1::ModulateLenFn>(modulateLen_, "Code_Modulate_Len")(bytesOf(pBytes), n));
}

void Prut1Binding::modulate(std::string_view pBytes, int32_t pLength, std::string& pcOut) {
  const auto function = hFunction<prut1::ModulateFn>(modulate_, "Code_Modulate");
  // The buffer is sized before the call, so pLength must be what the length call gave for these
  // same bytes.
  pcOut.resize(static_cast<size_t>(checkedLength(pLength)));
  function(bytesOf(pBytes), byteLength(pBytes), bytesOf(pcOut));
}

int32_t Prut1Binding::demodulateLength(std::string_view pBytes) {
  const int32_t n = byteLength(pBytes);
  return checkedLength(
      hFunction<prut1::DemodulateLenFn>(demodulateLen_, "Code_Demodulate_Len")(bytesOf(pBytes), n));
}

void Prut1Binding::demodulate(std::string_view pBytes, int32_t pLength, std::string& pcOut) {
  const auto function = hFunction<prut1::DemodulateFn>(demodulate_, "Code_Demodulate");
  pcOut.resize(static_cast<size_t>(checkedLength(pLength)));
  function(bytesOf(pBytes), byteLength(pBytes), bytesOf(pcOut));
}

void Prut1Binding::code(std::string_view pBytes, std::string_view pKey, std::string& pcOut) {
  const auto function = hFunction<prut1::CodeFn>(code_, "Code_Code");
  // Code and decode yield exactly as many bytes as they take.
  pcOut.resize(pBytes.size());
  function(bytesOf(pBytes), bytesOf(pcOut), byteLength(pBytes), bytesOf(pKey), byteLength(pKey));
}

void Prut1Binding::decode(std::string_view pBytes, std::string_view pKey, std::string& pcOut) {
  const auto function = hFunction<prut1::DecodeFn>(decode_, "Code_Decode");
  pcOut.resize(pBytes.size());
  function(bytesOf(pBytes), bytesOf(pcOut), byteLength(pBytes), bytesOf(pKey), byteLength(pKey));
}

}  // namespace vix
