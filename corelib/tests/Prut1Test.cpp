// The exports of libprut1.so, called by name as the class library calls them.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "corelib/prut1/Prut1.h"
#include "platform/winpath/SupportLibrary.h"

using namespace vix;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes bytes(std::string_view pText) {
  return Bytes(pText.begin(), pText.end());
}

std::string hex(const Bytes& pBytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (uint8_t b : pBytes) out += {kDigits[b >> 4], kDigits[b & 15]};
  return out;
}

struct Prut1 {
  SupportLibrary library{"libprut1.so"};
  prut1::ModulateLenFn modulateLen = library.get<prut1::ModulateLenFn>("Code_Modulate_Len");
  prut1::ModulateFn modulate = library.get<prut1::ModulateFn>("Code_Modulate");
  prut1::DemodulateLenFn demodulateLen = library.get<prut1::DemodulateLenFn>("Code_Demodulate_Len");
  prut1::DemodulateFn demodulate = library.get<prut1::DemodulateFn>("Code_Demodulate");
  prut1::CodeFn code = library.get<prut1::CodeFn>("Code_Code");
  prut1::DecodeFn decode = library.get<prut1::DecodeFn>("Code_Decode");

  // The output buffer has exactly the size the length function gave, so the sanitizer sees
  // any write past it.
  Bytes demodulated(const Bytes& pIn) {
    const int32_t n = demodulateLen(pIn.data(), static_cast<int32_t>(pIn.size()));
    EXPECT_GE(n, 0);
    EXPECT_LE(static_cast<size_t>(n), pIn.size());
    Bytes out(static_cast<size_t>(n));
    demodulate(pIn.data(), static_cast<int32_t>(pIn.size()), out.data());
    return out;
  }
  Bytes modulated(const Bytes& pIn) {
    Bytes out(static_cast<size_t>(modulateLen(pIn.data(), static_cast<int32_t>(pIn.size()))));
    modulate(pIn.data(), static_cast<int32_t>(pIn.size()), out.data());
    return out;
  }
  Bytes coded(const Bytes& pIn, std::string_view pKey) {
    Bytes out(pIn.size());
    code(pIn.data(), out.data(), static_cast<int32_t>(pIn.size()),
         reinterpret_cast<const uint8_t*>(pKey.data()), static_cast<int32_t>(pKey.size()));
    return out;
  }
  Bytes decoded(const Bytes& pIn, std::string_view pKey) {
    Bytes out(pIn.size());
    decode(pIn.data(), out.data(), static_cast<int32_t>(pIn.size()),
           reinterpret_cast<const uint8_t*>(pKey.data()), static_cast<int32_t>(pKey.size()));
    return out;
  }
};

Prut1& exports() {
  static Prut1 library;
  return library;
}

// The cipher exactly as defined, one sine per byte and the remainders taken literally.
Bytes referenceCode(const Bytes& pIn, std::string_view pKey, bool pDecode) {
  const auto m = static_cast<int64_t>(pKey.size());
  const auto key = [&](int64_t i) { return static_cast<int64_t>(static_cast<uint8_t>(pKey[i % m])); };
  Bytes out(pIn.size());
  int64_t prev = 0;
  for (size_t i = 0; i < pIn.size(); ++i) {
    const auto k = static_cast<int64_t>(
        std::trunc(97.37 * std::sin(static_cast<double>(i) * 0.6180339887498949) + 59.91));
    const int64_t mask = prev + key(static_cast<int64_t>(i)) + key(prev) + k;
    const int64_t value = pDecode ? pIn[i] - mask : pIn[i] + mask;
    out[i] = static_cast<uint8_t>(((value % 256) + 256) % 256);
    prev = 2 * (pDecode ? out[i] : pIn[i]);
  }
  return out;
}

}  // namespace

TEST(Prut1, ModulateLength) {
  struct Case {
    std::string in;
    int32_t length;
  };
  const Case cases[] = {
      {"", 0},
      {std::string("\0A\x1F", 3), 7},
      {"plain text", 10},
      {"a\r\tb", 8},
      {"\x7F\x80\xFF", 3},  // only bytes below 32 are escaped
  };
  for (const auto& c : cases) {
    const Bytes in = bytes(c.in);
    EXPECT_EQ(exports().modulateLen(in.data(), static_cast<int32_t>(in.size())), c.length) << hex(in);
  }
}

TEST(Prut1, EveryByteModulatesAndComesBack) {
  Bytes all(256);
  for (int b = 0; b < 256; ++b) all[b] = static_cast<uint8_t>(b);
  const Bytes modulated = exports().modulated(all);
  ASSERT_EQ(modulated.size(), 256u + 2 * 32);
  EXPECT_EQ(hex(Bytes(modulated.begin(), modulated.begin() + 6)), "1F41411F4142");
  EXPECT_EQ(hex(Bytes(modulated.begin() + 93, modulated.begin() + 97)), "1F425020");  // 31, then the blank
  for (uint8_t b : modulated) EXPECT_TRUE(b >= 32 || b == 31);
  EXPECT_EQ(exports().demodulated(modulated), all);
}

TEST(Prut1, ModulateMatchesTheByteWiseRuleAtEveryLengthAndSpacing) {
  // Whole words of plain bytes are copied at once; control bytes at every offset of a word,
  // in runs and at the very end must come out as escapes, and nothing is written past the end.
  std::mt19937 random(99);
  for (int length = 0; length <= 70; ++length) {
    for (int percent : {0, 5, 30, 100}) {
      Bytes in(static_cast<size_t>(length));
      for (auto& b : in)
        b = static_cast<uint8_t>(int(random() % 100) < percent ? random() % 32 : 32 + random() % 224);
      Bytes expected;
      for (uint8_t b : in) {
        if (b < 32) {
          expected.insert(expected.end(),
                          {31, static_cast<uint8_t>('A' + b / 16), static_cast<uint8_t>('A' + b % 16)});
        } else {
          expected.push_back(b);
        }
      }
      ASSERT_EQ(hex(exports().modulated(in)), hex(expected)) << hex(in);
      ASSERT_EQ(exports().demodulated(expected), in);
    }
  }
}

TEST(Prut1, DemodulateOfMalformedInputStaysInBounds) {
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"\x1F"
       "AN",
       "\r"},
      {"\x1F"
       "BA",
       "\x10"},
      {"\x1F"
       "ba",
       "0"},  // letters outside "A".."P" give what the formula gives
      {"\x1F"
       "zz",
       "\xC9"},          // (122 - 65) * 16 + (122 - 65) = 969, mod 256
      {"\x1F", "\x1F"},  // an escape without its letters stands as it is
      {"a\x1F"
       "A",
       "a\x1F"
       "A"},
      {"\x1F"
       "AN\x1F"
       "B",
       "\r\x1F"
       "B"},
      {"\x1F\x1F\x1F", "\xBE"},  // (31 - 65) * 16 + (31 - 65) = -578, mod 256
  };
  for (const auto& c : cases) {
    EXPECT_EQ(hex(exports().demodulated(bytes(c.in))), hex(bytes(c.out))) << hex(bytes(c.in));
  }
}

TEST(Prut1, DemodulateLengthAgreesWithWriterOnEveryShortInput) {
  // Every input of up to four bytes over an alphabet of escapes, letters and other bytes:
  // the writer must fill exactly the size that the length function announced.
  const uint8_t alphabet[] = {31, 'A', 'P', 0, 'z'};
  for (int length = 0; length <= 4; ++length) {
    int combinations = 1;
    for (int i = 0; i < length; ++i) combinations *= 5;
    for (int code = 0; code < combinations; ++code) {
      Bytes in;
      for (int i = 0, rest = code; i < length; ++i, rest /= 5) in.push_back(alphabet[rest % 5]);
      const int32_t n = exports().demodulateLen(in.data(), length);
      Bytes out(static_cast<size_t>(n) + 8, 0xEE);
      exports().demodulate(in.data(), length, out.data());
      for (size_t i = static_cast<size_t>(n); i < out.size(); ++i) ASSERT_EQ(out[i], 0xEE) << hex(in);
    }
  }
}

TEST(Prut1, NonPositiveLengthsWriteNothing) {
  const Bytes in = bytes("a\rb");
  const uint8_t key[] = {'k'};
  for (int32_t length : {0, -1, INT32_MIN}) {
    Bytes out(16, 0xEE);
    EXPECT_EQ(exports().modulateLen(in.data(), length), 0);
    EXPECT_EQ(exports().demodulateLen(in.data(), length), 0);
    exports().modulate(in.data(), length, out.data());
    exports().demodulate(in.data(), length, out.data());
    exports().code(in.data(), out.data(), length, key, 1);
    exports().decode(in.data(), out.data(), length, key, 1);
    EXPECT_EQ(out, Bytes(16, 0xEE)) << length;
  }
  Bytes out(3, 0xEE);
  exports().code(in.data(), out.data(), 3, key, 0);  // no key: nothing to encipher with
  EXPECT_EQ(out, Bytes(3, 0xEE));
}

// Known answers: they pin the step, amplitude and offset of the key stream. If one of these
// fails, texts enciphered before can no longer be read.
TEST(Prut1, CipherKnownAnswers) {
  // With a zero key and zero plain bytes every cipher byte is K(i) mod 256.
  const Bytes zeros(1100000, 0);
  const Bytes terms = exports().coded(zeros, std::string_view("\0", 1));
  EXPECT_EQ(hex(Bytes(terms.begin(), terms.begin() + 16)), "3B749799784007E2DEFC316B949B7F4A");
  struct Term {
    size_t position;
    int value;
  };
  for (const Term t : {Term{4095, 223}, {4096, 0}, {1048575, 140}, {1048576, 157}, {1099999, 125}}) {
    EXPECT_EQ(terms[t.position], t.value) << t.position;
  }

  std::string plain =
      "Vix suite: Gr\xFC\xDF"
      "e\r\n";
  plain += std::string("\0\xFF\x1F", 3);
  struct Case {
    std::string key;
    std::string cipher;
  };
  const Case cases[] = {
      {"QOMIR", "33257F43CF3DFBC6C19F65932E0DFA0D83A68A97E7"},
      {"k", "675FB77F017130FE01D69BC86A512C43BDE0C6CA1B"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(hex(exports().coded(bytes(plain), c.key)), c.cipher) << c.key;
    EXPECT_EQ(hex(exports().decoded(exports().coded(bytes(plain), c.key), c.key)), hex(bytes(plain)));
  }
}

TEST(Prut1, CipherFollowsItsDefinitionAcrossTheCachedPositions) {
  // Past 1 MiB the position terms are no longer cached; both sides of that edge and of
  // the cache blocks must give the defined result.
  std::mt19937 random(1234);
  Bytes plain(1048576 + 5000);
  for (auto& b : plain) b = static_cast<uint8_t>(random());
  for (std::string_view key : {"Q", "QOMIR", "a somewhat longer key with \xE4 and \xFF"}) {
    const Bytes cipher = exports().coded(plain, key);
    EXPECT_EQ(cipher, referenceCode(plain, key, false)) << key;
    EXPECT_EQ(exports().decoded(cipher, key), plain) << key;
    EXPECT_EQ(referenceCode(cipher, key, true), plain) << key;
  }
}
