// Text of the suite: UTF-16 code units, 1-based positions, the Windows-1252 code page
// through our own table, and one fixed upper/lower case mapping independent of the locale.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vix {

using Text = std::u16string;
using TextView = std::u16string_view;

// UTF-8 <-> UTF-16, lossless for every byte string: a byte that is no part of a well-formed
// sequence (a Latin-1 or CP1252 name, a cut or overlong sequence) becomes the lone surrogate
// U+DC80..U+DCFF of its value, and toUtf8 writes that byte back. So two different native names
// never become one text. Any other lone surrogate is written as U+FFFD. Nothing throws.
Text fromUtf8(std::string_view utf8);
std::string toUtf8(TextView text);
// True when every byte belongs to a well-formed sequence (fromUtf8 then escapes none).
bool isUtf8(std::string_view bytes);
// True for a unit of an escape's value. Such a unit right after a high surrogate is the low half
// of a pair instead, which toUtf8 and shownUtf8 write as the character.
bool isEscapedByte(char16_t ch);
// toUtf8 for a person to read (messages, reports, standard error): each stray byte as the four
// characters "\xe4", so the line is UTF-8 and the byte can still be told.
std::string shownUtf8(TextView text);

// Windows-1252. Every byte maps to one character and back (the five unassigned bytes
// to the C1 controls of the same value); a character outside the code page becomes '?'.
char16_t ansiToChar(unsigned char byte);
int charToAnsi(char16_t ch);  // -1 when the character has no byte
Text fromAnsi(std::string_view bytes);
std::string toAnsi(TextView text);
// The same into a buffer the caller keeps, so repeated conversions reuse its memory.
void toAnsiInto(TextView text, std::string& out);

// One character to one character by the simple case mappings of the Unicode data over the
// Basic Multilingual Plane, so a text never changes its length ("ß" stays). A character of
// Windows-1252 maps only to one of Windows-1252 ("µ" stays, "ÿ" becomes "Ÿ"). The dotless "ı"
// upper-cases to "I" and "İ" lower-cases to "i"; surrogate halves stay.
char16_t toUpper(char16_t ch);
char16_t toLower(char16_t ch);
Text upper(TextView text);
Text lower(TextView text);

// The runtime's character functions: code of the first character (error 5 on an empty
// text), and the character of a code (error 5 outside -32768..65535; negatives wrap).
int32_t charCode(TextView text);
Text charOf(int32_t code);

// 1-based helpers with the runtime's bounds rules: a start below 1 or a negative
// length raises error 5; positions past the end give an empty text.
Text mid(TextView text, int64_t start, int64_t length = -1);
Text left(TextView text, int64_t length);
Text right(TextView text, int64_t length);
// Position of `part` in `text` from `start` on (binary compare), 0 when absent.
int64_t inStr(TextView text, TextView part, int64_t start = 1);
Text trim(TextView text);  // blanks (character 32) only
Text ltrim(TextView text);
Text rtrim(TextView text);

// Short literal for tests and messages: u8"..." through UTF-8.
inline Text T(const char* utf8) {
  return fromUtf8(utf8);
}

}  // namespace vix
