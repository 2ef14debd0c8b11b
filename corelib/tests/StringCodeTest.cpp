/*
 * Tests cls_StringCode, the text layer over the prut1 library. It covers modulation, which turns
 * each control character into ESC plus two letters, hex coding, and the keyed cipher whose CRYPT
 * output is modulated unless plain is requested. Texts pass to the library as one code-page byte
 * per character, so characters outside that page come back as "?". The default key comes from
 * setDefaultKey, then from VIX_CODE_KEY, then from a built-in key; KeyVariable puts the variable
 * back after each test that changes it. A library folder without the library, or a library without
 * an export, makes each call that needs it raise its error.
 */
#include "corelib/cls_StringCode.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>

#include "corelib/Prut1Binding.h"
#include "corelib/cls_String.h"
#include "platform/runtime/Error.h"

using namespace vix;
using namespace std::string_view_literals;

namespace {

// Modulated output holds only this character or characters from 32 up.
constexpr char16_t kEsc = 31;

// One character for each of the 256 code-page bytes, converted with ansiToChar.
Text allAnsiCharacters() {
  Text all;
  for (int b = 0; b < 256; ++b) all.push_back(ansiToChar(static_cast<unsigned char>(b)));
  return all;
}

int errorNumber(const std::function<void()>& pCall) {
  try {
    pCall();
  } catch (const VixError& e) {
    return e.number();
  }
  return 0;
}

// Restores VIX_CODE_KEY as it was when the test began.
class KeyVariable {
 public:
  // The value is saved only when it exists, so the destructor can tell "unset" apart from "set to
  // empty".
  KeyVariable() {
    if (const char* v = std::getenv("VIX_CODE_KEY")) saved_ = v, had_ = true;
  }
  ~KeyVariable() {
    if (had_) {
      setenv("VIX_CODE_KEY", saved_.c_str(), 1);
    } else {
      unsetenv("VIX_CODE_KEY");
    }
  }

 private:
  std::string saved_;
  bool had_ = false;
};

}  // namespace

// The escape letters are 'A'+b/16 and 'A'+b%16. For example, \r = 13 gives "AN", \t = 9 gives
// "AJ", 0x10 gives "BA" and 0x1F gives "BP".
TEST(StringCode, ModulationTable) {
  struct Case {
    Text plain;
    Text modulated;
  };
  const Case cases[] = {
      {u"a\r\tb",
       u"a\x1F"
       u"AN\x1F"
       u"AJb"},
      {Text(u"\0"sv),
       u"\x1F"
       u"AA"},
      {u"\b",
       u"\x1F"
       u"AI"},
      {u"\x10",
       u"\x1F"
       u"BA"},
      {u"\x1F",
       u"\x1F"
       u"BP"},
      {u"", u""},
      {u"Grüße, ohne Steuerzeichen", u"Grüße, ohne Steuerzeichen"},
      {u"€ und ÿ\n",
       u"€ und ÿ\x1F"
       u"AK"},
  };
  cls_StringCode& code = STRING().CODE();
  for (const auto& c : cases) {
    EXPECT_EQ(code.MODULATE(c.plain), c.modulated) << toUtf8(c.plain);
    EXPECT_EQ(code.DEMODULATE(c.modulated), c.plain) << toUtf8(c.plain);
  }
  // Two plain characters plus two escapes of three characters each make 8.
  EXPECT_EQ(code.MODULATE(u"a\r\tb").size(), 8u);
  const Text all = allAnsiCharacters();
  EXPECT_EQ(code.DEMODULATE(code.MODULATE(all)), all);
}

// ('b'-65)*16 + ('a'-65) = 33*16 + 32 = 560, and 560 mod 256 = 48, which is '0'.
TEST(StringCode, DemodulateTakesLettersAsTheyCome) {
  cls_StringCode& code = STRING().CODE();
  EXPECT_EQ(code.DEMODULATE(u"\x1F"
                            u"ba"),
            u"0");
  EXPECT_EQ(code.DEMODULATE(u"x\x1F"
                            u"A"),
            u"x\x1F"
            u"A");  // cut off: kept as it stands
}

TEST(StringCode, CharactersOutsideTheCodePage) {
  cls_StringCode& code = STRING().CODE();
  // Nothing to escape: the text itself comes back.
  EXPECT_EQ(code.MODULATE(u"Жук"), u"Жук");
  EXPECT_EQ(code.DEMODULATE(u"Жук"), u"Жук");
  // Through the library they become "?".
  EXPECT_EQ(code.MODULATE(u"Ж\r"),
            u"?\x1F"
            u"AN");
  // Ж is outside the code page and becomes 3F, while € is the page's byte 80.
  EXPECT_EQ(code.HEXCODE(u"Ж€"), u"3F80");
  // Only € survives, because it is the one character in the code page.
  EXPECT_EQ(code.DECRYPT(code.CRYPT(u"Жук€")), u"???€");
  // Key characters outside the code page also turn into "?".
  EXPECT_EQ(code.CRYPT(u"text", u"Ж"), code.CRYPT(u"text", u"?"));
}

TEST(StringCode, HexTable) {
  struct Case {
    Text in;
    Text hex;
  };
  const Case cases[] = {
      {u"AZ", u"415A"}, {u"A\r", u"410D"}, {u"", u""}, {u"€ÿ", u"80FF"}, {Text(1, u'\0'), u"00"},
  };
  cls_StringCode& code = STRING().CODE();
  for (const auto& c : cases) {
    EXPECT_EQ(code.HEXCODE(c.in), c.hex) << toUtf8(c.in);
    EXPECT_EQ(code.UNHEX(c.hex), c.in) << toUtf8(c.hex);
  }
  const Case unhex[] = {
      {u"415a", u"AZ"}, {u"415", u"A"}, {u"G1", u"\x01"}, {u"zz", Text(1, u'\0')}, {u"8", u""}, {u"9f", u"Ÿ"},
  };
  for (const auto& c : unhex) EXPECT_EQ(code.UNHEX(c.in), c.hex) << toUtf8(c.in);
  const Text all = allAnsiCharacters();
  EXPECT_EQ(code.UNHEX(code.HEXCODE(all)), all);
}

TEST(StringCode, CipherRoundTrips) {
  Text longText;
  for (int i = 0; i < 300; ++i) longText += u"Zeile " + fromUtf8(std::to_string(i)) + u"\r\n";
  // The passwords include the empty one and one longer than most of the texts.
  const Text texts[] = {u"", u"a", Text(u"\r\n\t\b\0\x1F"sv), allAnsiCharacters(), longText};
  const Text passwords[] = {u"", u"k", u"QOMIR", u"Passwort mit Ümlaut und einer Länge über dem Text"};
  cls_StringCode& code = STRING().CODE();
  for (const Text& t : texts) {
    for (const Text& w : passwords) {
      for (bool plain : {false, true}) {
        const Text cipher = code.CRYPT(t, w, plain);
        EXPECT_EQ(code.DECRYPT(cipher, w, plain), t) << toUtf8(w) << plain;
        if (plain) {
          // The plain cipher keeps the text's length, while the modulated one only uses escapes
          // and printable characters.
          EXPECT_EQ(cipher.size(), t.size());
        } else {
          for (char16_t ch : cipher) ASSERT_TRUE(ch >= 32 || ch == kEsc) << int(ch);
        }
      }
    }
  }
  EXPECT_EQ(code.CRYPT(u""), u"");
  EXPECT_EQ(code.DECRYPT(u"", u"x", true), u"");
  // A wrong key must not give back the plain text.
  EXPECT_NE(code.DECRYPT(code.CRYPT(u"geheim", u"eins"), u"zwei"), u"geheim");
}

// Each cipher character depends only on the characters before it. Changing the last character
// therefore changes only the last cipher character.
TEST(StringCode, PlainCipherChangesOnlyFromTheChangedCharacterOn) {
  cls_StringCode& code = STRING().CODE();
  const Text a = code.CRYPT(u"Kontonummer 1234", u"", true);
  const Text b = code.CRYPT(u"Kontonummer 1235", u"", true);
  ASSERT_EQ(a.size(), b.size());
  EXPECT_EQ(a.substr(0, a.size() - 1), b.substr(0, b.size() - 1));
  EXPECT_NE(a.back(), b.back());
}

// The variable is unset before the object is made, so the built-in key applies. Cipher byte 0D
// becomes ESC 'A' 'N' in the modulated output, which shows as 1F414E.
TEST(StringCode, CipherKnownAnswerWithTheDefaultKey) {
  KeyVariable restore;
  unsetenv("VIX_CODE_KEY");
  cls_StringCode code;
  const Text plain(u"Vix suite: Grüße\r\n\0ÿ\x1F"sv);
  const Text cipher = code.CRYPT(plain);
  EXPECT_EQ(code.HEXCODE(cipher), u"33257F43CF3DFBC6C19F65932E1F414EFA1F414E83A68A97E7");
  EXPECT_EQ(cipher, code.CRYPT(plain, u"QOMIR"));
  EXPECT_EQ(code.DECRYPT(cipher), plain);
  EXPECT_EQ(code.DECRYPT(cipher, u"QOMIR"), plain);
}

// The setter has priority, then a non-empty VIX_CODE_KEY, then the built-in key. An empty setter
// or an empty variable counts as unset.
TEST(StringCode, DefaultKeyIsASetting) {
  KeyVariable restore;
  const Text t = u"Daten mit leerem Passwort";
  unsetenv("VIX_CODE_KEY");
  cls_StringCode code;
  EXPECT_EQ(code.CRYPT(t), code.CRYPT(t, u"QOMIR"));

  code.setDefaultKey(u"ANDER");
  EXPECT_EQ(code.CRYPT(t), code.CRYPT(t, u"ANDER"));
  EXPECT_EQ(code.DECRYPT(code.CRYPT(t, u"ANDER")), t);

  setenv("VIX_CODE_KEY", "UMGEB", 1);
  EXPECT_EQ(code.CRYPT(t), code.CRYPT(t, u"ANDER"));  // the setter wins over the variable
  code.setDefaultKey(u"");
  EXPECT_EQ(code.CRYPT(t), code.CRYPT(t, u"UMGEB"));
  // A fresh object reads the variable as well.
  EXPECT_EQ(cls_StringCode().CRYPT(t), code.CRYPT(t, u"UMGEB"));

  setenv("VIX_CODE_KEY", "", 1);
  EXPECT_EQ(cls_StringCode().CRYPT(t), code.CRYPT(t, u"QOMIR"));
}

// Every call that needs the library raises file-not-found, while HEXCODE still works.
TEST(StringCode, LibraryMissingFromItsFolderFails53) {
  const std::filesystem::path empty = std::filesystem::path(::testing::TempDir()) / "prut1-none";
  std::filesystem::create_directories(empty);
  Prut1Binding library(empty.string());
  cls_StringCode code(library);
  EXPECT_EQ(errorNumber([&] { code.MODULATE(u"a"); }), err::kFileNotFound);
  EXPECT_EQ(errorNumber([&] { code.DEMODULATE(u"a"); }), err::kFileNotFound);
  EXPECT_EQ(errorNumber([&] { code.CRYPT(u"a"); }), err::kFileNotFound);
  EXPECT_EQ(errorNumber([&] { code.DECRYPT(u"a", u"", true); }), err::kFileNotFound);
  EXPECT_EQ(code.HEXCODE(u"A"), u"41");  // needs no library
  std::filesystem::remove(empty);
}

TEST(StringCode, FunctionMissingFromTheLibraryFails453) {
  Prut1Binding library(VIX_BIN_DIR "/prut1-incomplete");
  cls_StringCode code(library);
  EXPECT_EQ(code.MODULATE(u"ab"), u"ab");  // the length alone decides: found and called
  // Escaping \r needs Code_Modulate, which this library lacks.
  EXPECT_EQ(errorNumber([&] { code.MODULATE(u"a\r"); }), err::kNoEntryPoint);
  EXPECT_EQ(errorNumber([&] { code.DEMODULATE(u"a"); }), err::kNoEntryPoint);
  EXPECT_EQ(errorNumber([&] { code.CRYPT(u"a"); }), err::kNoEntryPoint);
  EXPECT_EQ(errorNumber([&] { code.DECRYPT(u"a", u"", true); }), err::kNoEntryPoint);
  // The error description names the missing export.
  try {
    code.CRYPT(u"a", u"", true);
    FAIL();
  } catch (const VixError& e) {
    EXPECT_NE(e.description().find("Code_Code"), std::string::npos) << e.description();
  }
}
