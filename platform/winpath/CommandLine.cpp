#include "platform/winpath/CommandLine.h"

namespace vix {

namespace {

bool isBlank(char16_t c) {
  return c == u' ' || c == u'\t';
}

size_t skipBlanks(TextView line, size_t pos) {
  while (pos < line.size() && isBlank(line[pos])) ++pos;
  return pos;
}

// One argument from `pos` on by the argument rules; `pos` ends on the blank after it.
Text readArgument(TextView line, size_t& pos) {
  Text arg;
  bool quoted = false;
  while (pos < line.size()) {
    const char16_t c = line[pos];
    if (!quoted && isBlank(c)) break;
    if (c == u'\\') {
      size_t count = 0;
      while (pos + count < line.size() && line[pos + count] == u'\\') ++count;
      if (pos + count < line.size() && line[pos + count] == u'"') {
        arg.append(count / 2, u'\\');
        if (count % 2 == 1) {
          arg += u'"';
          pos += count + 1;
        } else {
          pos += count;  // the quote keeps its meaning and is read next
        }
      } else {
        arg.append(count, u'\\');
        pos += count;
      }
      continue;
    }
    if (c == u'"') {
      if (quoted && pos + 1 < line.size() && line[pos + 1] == u'"') {
        arg += u'"';
        pos += 2;
      } else {
        quoted = !quoted;
        ++pos;
      }
      continue;
    }
    arg += c;
    ++pos;
  }
  return arg;
}

}  // namespace

std::vector<Text> splitArguments(TextView pLine) {
  std::vector<Text> args;
  size_t pos = 0;
  for (;;) {
    pos = skipBlanks(pLine, pos);
    if (pos >= pLine.size()) break;
    args.push_back(readArgument(pLine, pos));
  }
  return args;
}

std::vector<Text> splitCommandLine(TextView pLine) {
  size_t pos = skipBlanks(pLine, 0);
  if (pos >= pLine.size()) return {};
  Text program;
  bool quoted = false;
  for (; pos < pLine.size(); ++pos) {
    const char16_t c = pLine[pos];
    if (!quoted && isBlank(c)) break;
    if (c == u'"') {
      quoted = !quoted;
    } else {
      program += c;
    }
  }
  std::vector<Text> result{std::move(program)};
  std::vector<Text> rest = splitArguments(pLine.substr(pos));
  result.insert(result.end(), std::make_move_iterator(rest.begin()), std::make_move_iterator(rest.end()));
  return result;
}

namespace {

// Letters of the Latin-1 range count, so an application id with umlauts stays a bare word.
bool isLetter(char16_t c) {
  return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') ||
         (c >= 0xC0 && c <= 0xFF && c != 0xD7 && c != 0xF7);
}

bool isDigit(char16_t c) {
  return c >= u'0' && c <= u'9';
}

// A plain word: letters, digits, ".", "_" and "=" only.
bool isPlainWord(TextView pText) {
  if (pText.empty()) return false;
  for (char16_t c : pText) {
    if (!isLetter(c) && !isDigit(c) && c != u'.' && c != u'_' && c != u'=') return false;
  }
  return true;
}

// The length of an option name at the start: "-" or "/" and one letter or more; 0 when the
// text does not begin with one.
size_t optionLength(TextView pText) {
  if (pText.size() < 2 || (pText[0] != u'-' && pText[0] != u'/')) return 0;
  size_t end = 1;
  while (end < pText.size() && isLetter(pText[end])) ++end;
  return end > 1 ? end : 0;
}

}  // namespace

Text quoteArgument(TextView pArgument) {
  Text out = u"\"";
  for (size_t i = 0;; ++i) {
    size_t count = 0;
    while (i < pArgument.size() && pArgument[i] == u'\\') {
      ++count;
      ++i;
    }
    if (i == pArgument.size()) {
      out.append(count * 2, u'\\');  // the closing quote must keep its meaning
      break;
    }
    if (pArgument[i] == u'"') {
      out.append(count * 2 + 1, u'\\');
    } else {
      out.append(count, u'\\');
    }
    out += pArgument[i];
  }
  out += u'"';
  return out;
}

Text commandArgument(TextView pArgument) {
  if (pArgument == u"-?" || pArgument == u"/?") return Text(pArgument);
  const size_t option = optionLength(pArgument);
  if (option == pArgument.size() && option > 0) return Text(pArgument);
  if (option > 0 && pArgument[option] == u'=') {
    // "-NAME=value": the name stays an option, the value follows the rule of a value.
    const TextView value = pArgument.substr(option + 1);
    return Text(pArgument.substr(0, option + 1)) + (isPlainWord(value) ? Text(value) : quoteArgument(value));
  }
  if (isPlainWord(pArgument)) return Text(pArgument);
  return quoteArgument(pArgument);
}

Text joinArguments(const std::vector<Text>& pArguments) {
  Text line;
  for (size_t i = 0; i < pArguments.size(); ++i) {
    if (i > 0) line += u' ';
    line += commandArgument(pArguments[i]);
  }
  return line;
}

Text processCommandLine(int pArgc, const char* const* pArgv) {
  std::vector<Text> arguments;
  for (int i = 1; i < pArgc; ++i) arguments.push_back(fromUtf8(pArgv[i]));
  return joinArguments(arguments);
}

}  // namespace vix
