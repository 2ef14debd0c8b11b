#include "platform/runtime/Text.h"

#include <array>

#include "platform/runtime/CaseData.h"
#include "platform/runtime/Error.h"

namespace vix {

namespace {

constexpr char16_t kReplacement = 0xFFFD;
// A byte that is no part of a well-formed UTF-8 sequence (0x80..0xFF) stands as U+DC80..U+DCFF.
constexpr char16_t kEscapeBase = 0xDC00;

// Windows-1252 bytes 0x80..0x9F; the unassigned ones keep their own value.
constexpr std::array<char16_t, 32> kAnsiHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// The code page both ways as tables, so that a conversion costs one look-up per character
// and no branch on the data.
constexpr std::array<char16_t, 256> kAnsiToChar = [] {
  std::array<char16_t, 256> table{};
  for (int b = 0; b < 256; ++b) {
    table[b] = b >= 0x80 && b <= 0x9F ? kAnsiHigh[b - 0x80] : static_cast<char16_t>(b);
  }
  return table;
}();

// '?' for a character that has no byte.
constexpr std::array<unsigned char, 65536> kCharToAnsi = [] {
  std::array<unsigned char, 65536> table{};
  for (auto& b : table) b = '?';
  for (int b = 0; b < 256; ++b) {
    if (b < 0x80 || b >= 0xA0) table[b] = static_cast<unsigned char>(b);
  }
  for (int i = 0; i < 32; ++i) table[kAnsiHigh[i]] = static_cast<unsigned char>(0x80 + i);
  return table;
}();

constexpr bool inCodePage(char16_t ch) {
  return kCharToAnsi[ch] != '?' || ch == u'?';
}

// One character to one character for every character, from the simple mappings of the Unicode
// data. A character of the code page never maps to one outside it, so that texts and keys of
// ANSI characters stay as the suite has always cased them ("µ" keeps its case instead of
// becoming a Greek capital). "ß" has no one-character capital and stays.
using CaseTable = std::array<char16_t, 65536>;

template <size_t N>
constexpr CaseTable caseTable(const casedata::CasePair (&pPairs)[N]) {
  CaseTable table{};
  for (size_t c = 0; c < table.size(); ++c) table[c] = static_cast<char16_t>(c);
  for (const casedata::CasePair& pair : pPairs) {
    if (inCodePage(pair.from) && !inCodePage(pair.to)) continue;
    table[pair.from] = pair.to;
  }
  return table;
}

constexpr CaseTable kUpperCase = caseTable(casedata::kUpper);
constexpr CaseTable kLowerCase = caseTable(casedata::kLower);

// Through raw pointers, as in toAnsiInto: the look-ups then need no reload per character.
void mapCase(TextView pIn, Text& pcOut, const CaseTable& pTable) {
  const char16_t* in = pIn.data();
  char16_t* out = pcOut.data();
  for (size_t i = 0; i < pIn.size(); ++i) out[i] = pTable[in[i]];
}

}  // namespace

namespace {

// The length of the well-formed UTF-8 sequence at s[i] (shortest form, no surrogate, at most
// U+10FFFF) and its code point; 0 when the byte there starts none.
size_t sequenceAt(std::string_view s, size_t i, char32_t& pcCode) {
  const unsigned char c = static_cast<unsigned char>(s[i]);
  if (c < 0x80) {
    pcCode = c;
    return 1;
  }
  size_t extra = 0;
  char32_t cp = 0;
  char32_t minimum = 0;
  if ((c & 0xE0) == 0xC0) {
    extra = 1, cp = c & 0x1F, minimum = 0x80;
  } else if ((c & 0xF0) == 0xE0) {
    extra = 2, cp = c & 0x0F, minimum = 0x800;
  } else if ((c & 0xF8) == 0xF0) {
    extra = 3, cp = c & 0x07, minimum = 0x10000;
  } else {
    return 0;
  }
  if (s.size() - i <= extra) return 0;
  for (size_t k = 1; k <= extra; ++k) {
    const unsigned char next = static_cast<unsigned char>(s[i + k]);
    if ((next & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (next & 0x3F);
  }
  if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  pcCode = cp;
  return extra + 1;
}

}  // namespace

Text fromUtf8(std::string_view s) {
  Text out;
  out.reserve(s.size());
  size_t i = 0;
  const size_t n = s.size();
  while (i < n) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      out.push_back(c);
      ++i;
      continue;
    }
    char32_t cp = 0;
    const size_t length = sequenceAt(s, i, cp);
    if (length == 0) {
      // A stray byte is kept as its escape, so that toUtf8 gives it back; the bytes after it
      // are read afresh, each either a character or an escape of its own.
      out.push_back(static_cast<char16_t>(kEscapeBase + c));
      ++i;
      continue;
    }
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
    i += length;
  }
  return out;
}

bool isUtf8(std::string_view s) {
  char32_t cp = 0;
  for (size_t i = 0; i < s.size();) {
    const size_t length = sequenceAt(s, i, cp);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

bool isEscapedByte(char16_t ch) {
  return ch >= kEscapeBase + 0x80 && ch <= kEscapeBase + 0xFF;
}

std::string toUtf8(TextView t) {
  std::string out;
  out.reserve(t.size());
  for (size_t i = 0; i < t.size(); ++i) {
    char32_t cp = t[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < t.size() && t[i + 1] >= 0xDC00 && t[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (t[i + 1] - 0xDC00);
      ++i;
    } else if (isEscapedByte(static_cast<char16_t>(cp))) {
      out.push_back(static_cast<char>(cp - kEscapeBase));
      continue;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = kReplacement;
    }
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

std::string shownUtf8(TextView t) {
  std::string out;
  out.reserve(t.size());
  size_t from = 0;
  for (size_t i = 0; i <= t.size(); ++i) {
    // The low half of a surrogate pair may have an escape's value; the pair is a character.
    if (i + 1 < t.size() && t[i] >= 0xD800 && t[i] <= 0xDBFF && t[i + 1] >= 0xDC00 && t[i + 1] <= 0xDFFF) {
      ++i;
      continue;
    }
    if (i < t.size() && !isEscapedByte(t[i])) continue;
    out += toUtf8(t.substr(from, i - from));
    if (i < t.size()) {
      static constexpr char kHex[] = "0123456789abcdef";
      const unsigned byte = t[i] - kEscapeBase;
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    }
    from = i + 1;
  }
  return out;
}

char16_t ansiToChar(unsigned char b) {
  if (b >= 0x80 && b <= 0x9F) return kAnsiHigh[b - 0x80];
  return b;
}

int charToAnsi(char16_t ch) {
  if (ch < 0x80 || (ch >= 0xA0 && ch <= 0xFF)) return ch;
  for (int i = 0; i < 32; ++i) {
    if (kAnsiHigh[i] == ch) return 0x80 + i;
  }
  return -1;
}

Text fromAnsi(std::string_view bytes) {
  Text out(bytes.size(), u'\0');
  char16_t* chars = out.data();
  for (size_t i = 0; i < bytes.size(); ++i) chars[i] = kAnsiToChar[static_cast<unsigned char>(bytes[i])];
  return out;
}

std::string toAnsi(TextView t) {
  std::string out;
  toAnsiInto(t, out);
  return out;
}

void toAnsiInto(TextView t, std::string& out) {
  out.resize(t.size());
  // Through raw pointers: a store through the string's operator[] may alias its own buffer
  // pointer, which would be reloaded for every character.
  const char16_t* in = t.data();
  char* bytes = out.data();
  for (size_t i = 0; i < t.size(); ++i) bytes[i] = static_cast<char>(kCharToAnsi[in[i]]);
}

char16_t toUpper(char16_t c) {
  return kUpperCase[c];
}

char16_t toLower(char16_t c) {
  return kLowerCase[c];
}

Text upper(TextView t) {
  Text out(t.size(), u'\0');
  mapCase(t, out, kUpperCase);
  return out;
}

Text lower(TextView t) {
  Text out(t.size(), u'\0');
  mapCase(t, out, kLowerCase);
  return out;
}

int32_t charCode(TextView t) {
  if (t.empty()) raise(err::kInvalidCall);
  return t[0];
}

Text charOf(int32_t code) {
  if (code < -32768 || code > 65535) raise(err::kInvalidCall);
  return Text(1, static_cast<char16_t>(code < 0 ? code + 65536 : code));
}

Text mid(TextView t, int64_t start, int64_t length) {
  if (start < 1 || length < -1) raise(err::kInvalidCall);
  if (static_cast<uint64_t>(start) > t.size()) return Text();
  const size_t from = static_cast<size_t>(start - 1);
  const size_t rest = t.size() - from;
  const size_t count =
      (length < 0 || static_cast<uint64_t>(length) > rest) ? rest : static_cast<size_t>(length);
  return Text(t.substr(from, count));
}

Text left(TextView t, int64_t length) {
  if (length < 0) raise(err::kInvalidCall);
  return Text(t.substr(0, static_cast<size_t>(std::min<uint64_t>(length, t.size()))));
}

Text right(TextView t, int64_t length) {
  if (length < 0) raise(err::kInvalidCall);
  const size_t n = static_cast<size_t>(std::min<uint64_t>(length, t.size()));
  return Text(t.substr(t.size() - n));
}

int64_t inStr(TextView t, TextView part, int64_t start) {
  if (start < 1) raise(err::kInvalidCall);
  if (static_cast<uint64_t>(start) > t.size()) return 0;
  if (part.empty()) return start;
  const size_t p = t.find(part, static_cast<size_t>(start - 1));
  return p == TextView::npos ? 0 : static_cast<int64_t>(p) + 1;
}

Text ltrim(TextView t) {
  size_t i = 0;
  while (i < t.size() && t[i] == u' ') ++i;
  return Text(t.substr(i));
}

Text rtrim(TextView t) {
  size_t n = t.size();
  while (n > 0 && t[n - 1] == u' ') --n;
  return Text(t.substr(0, n));
}

Text trim(TextView t) {
  return rtrim(ltrim(t));
}

}  // namespace vix
