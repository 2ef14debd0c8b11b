// The CODE part of the string root: modulation of control characters, the hex code and the
// password cipher of texts, with the byte work done by the support library PRUT1.
//
// Texts are handed to PRUT1 as Windows-1252 bytes, one per character: a character that the
// code page cannot write becomes "?" first (as the platform's conversion does), and every
// byte of a result becomes its character again. MODULATE and DEMODULATE return the text
// itself, unconverted, when it holds nothing to change. The cipher's default key, used
// for an empty password, is a setting: setDefaultKey, else the environment variable
// VIX_CODE_KEY, else "QOMIR". It is never shown or logged.
#pragma once

#include <string>

#include "platform/runtime/Text.h"

namespace vix {

class Prut1Binding;

class cls_StringCode {
 public:
  // Uses libprut1.so from the library search path.
  cls_StringCode();
  // Uses the given binding (tests point it at other folders).
  explicit cls_StringCode(Prut1Binding& pLibrary);

  // Every character below 32, and 31 itself, as 31 and two letters "A".."P".
  Text MODULATE(const Text& prData);
  // Every escape back into its character.
  Text DEMODULATE(const Text& prData);
  // Two upper-case hex digits per character's ANSI code.
  Text HEXCODE(const Text& prBinaryData);
  // One character per pair of hex digits; other characters count as 0, an odd last one is ignored.
  Text UNHEX(const Text& prHexData);
  // Enciphered with the password (the default key when it is empty), modulated unless pPlain.
  Text CRYPT(const Text& prData, const Text& pPassword = Text(), bool pPlain = false);
  Text DECRYPT(const Text& prData, const Text& pPassword = Text(), bool pPlain = false);

  // Sets the default key; an empty key goes back to VIX_CODE_KEY or "QOMIR".
  void setDefaultKey(const Text& pKey);

 private:
  std::string hKey(const Text& pPassword) const;
  // The modulated or demodulated form of ANSI bytes; the bytes themselves when nothing changes.
  std::string hModulate(std::string pBytes);
  std::string hDemodulate(std::string pBytes);
  // Through the library into pcOut; false when nothing needed changing (pcOut untouched).
  bool hModulateInto(std::string_view pBytes, std::string& pcOut);
  bool hDemodulateInto(std::string_view pBytes, std::string& pcOut);

  Prut1Binding& library_;
  std::string defaultKey_;  // ANSI bytes, never empty
};

}  // namespace vix
