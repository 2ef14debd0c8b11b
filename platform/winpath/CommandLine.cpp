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

Text quoteArgument(TextView pArgument) {
  if (!pArgument.empty() && pArgument.find_first_of(u" \t\n\v\"") == TextView::npos) return Text(pArgument);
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

Text joinArguments(const std::vector<Text>& pArguments) {
  Text line;
  for (size_t i = 0; i < pArguments.size(); ++i) {
    if (i > 0) line += u' ';
    line += quoteArgument(pArguments[i]);
  }
  return line;
}

Text processCommandLine(int pArgc, const char* const* pArgv) {
  std::vector<Text> arguments;
  for (int i = 1; i < pArgc; ++i) arguments.push_back(fromUtf8(pArgv[i]));
  return joinArguments(arguments);
}

}  // namespace vix
