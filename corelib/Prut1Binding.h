// The class library's access to PRUT1: loads libprut1.so by name on first use and looks up
// each export on its first call, so a missing library or function fails only the call that needs it.
#pragma once

#include <atomic>
#include <string>
#include <string_view>

#include "platform/winpath/SupportLibrary.h"

namespace vix {

// Works on ANSI byte strings. Load failures raise error 53 (library) or 453 (function);
// a text too long for the library's 32-bit lengths raises error 7.
class Prut1Binding {
 public:
  // `folder` empty: libprut1.so along the library search path.
  explicit Prut1Binding(std::string folder = {});

  // The binding the codec uses by default, made on first use.
  static Prut1Binding& shared();

  int32_t modulateLength(std::string_view pBytes);
  // pcOut becomes the modulated form; pLength is what modulateLength gave for pBytes.
  void modulate(std::string_view pBytes, int32_t pLength, std::string& pcOut);
  int32_t demodulateLength(std::string_view pBytes);
  void demodulate(std::string_view pBytes, int32_t pLength, std::string& pcOut);
  // pKey must not be empty.
  void code(std::string_view pBytes, std::string_view pKey, std::string& pcOut);
  void decode(std::string_view pBytes, std::string_view pKey, std::string& pcOut);

 private:
  template <class F>
  F hFunction(std::atomic<void*>& prSlot, const char* pName);

  SupportLibrary library_;
  std::atomic<void*> modulateLen_{nullptr};
  std::atomic<void*> modulate_{nullptr};
  std::atomic<void*> demodulateLen_{nullptr};
  std::atomic<void*> demodulate_{nullptr};
  std::atomic<void*> code_{nullptr};
  std::atomic<void*> decode_{nullptr};
};

}  // namespace vix
