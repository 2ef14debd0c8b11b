#include "starter/flow/CommandLineScanner.h"

#include "platform/runtime/Error.h"
#include "platform/runtime/Locale.h"

namespace vix::starter {

namespace {

enum class State { between, name, value };

bool isBlank(char16_t pChar) {
  return pChar == u' ' || pChar == u'\t';
}

struct Pending {
  cls_PropertyList& parameters;
  Text name;
  Text value;

  void store(const Variant& pValue) {
    parameters.value(upper(name), Variant::missing(), pValue);
    name.clear();
    value.clear();
  }
};

// Position (0-based) of the first double quote that has a partner later in the line, and of
// that partner; npos when there is no such pair.
std::pair<size_t, size_t> quotePair(const Text& pLine, size_t pFrom) {
  const size_t open = pLine.find(u'"', pFrom);
  if (open == Text::npos) return {Text::npos, Text::npos};
  const size_t close = pLine.find(u'"', open + 1);
  if (close == Text::npos) return {Text::npos, Text::npos};
  return {open, close};
}

}  // namespace

void CommandLineScanner::scan(const Text& pLine, cls_PropertyList& prParameters) {
  const Text line = trim(pLine) + u" ";
  Pending pending{prParameters, {}, {}};
  State state = State::between;
  for (size_t i = 0; i < line.size(); ++i) {
    const char16_t c = line[i];
    switch (state) {
      case State::between:
        if (c == u'/' || c == u'-') {
          state = State::name;
        } else if (c == u'"') {
          const size_t close = line.find(u'"', i + 1);
          if (close != Text::npos) {
            pending.name = u"FILE";
            pending.value.clear();
            pending.store(Variant(line.substr(i + 1, close - i - 1)));
            i = close;
          }
        } else if (!isBlank(c)) {
          pending.value = Text(1, c);
          state = State::value;
        }
        break;
      case State::name:
        if (c == u'/' || c == u'-') {
          pending.store(Variant(true));
          state = State::between;
        } else if (isBlank(c)) {
          if (!pending.name.empty()) state = State::value;
        } else if (c == u'=') {
          state = State::value;
        } else {
          pending.name += c;
        }
        break;
      case State::value:
        if (c == u'"' || c == u'\'') {
          const size_t close = line.find(c, i + 1);
          if (close == Text::npos) {
            // The rest of the line, without the blank the scanner appended.
            pending.store(Variant(line.substr(i + 1, line.size() - i - 2)));
            return;
          }
          pending.store(Variant(line.substr(i + 1, close - i - 1)));
          i = close;
          state = State::between;
        } else if (isBlank(c)) {
          pending.store(hValue(pending.value));
          state = State::between;
        } else if (c == u'/' || c == u'-') {
          pending.store(pending.value.empty() ? Variant(true) : hValue(pending.value));
          state = State::name;
        } else if (c != u'=') {
          pending.value += c;
        }
        break;
    }
  }
  // An option at the end of the line: the appended blank moved its name on to a value.
  if (state != State::between && !pending.name.empty() && pending.value.empty()) pending.store(Variant(true));
}

Variant CommandLineScanner::hValue(const Text& pText) {
  const Text upperText = upper(pText);
  if (upperText == u"TRUE") return Variant(true);
  if (upperText == u"FALSE") return Variant(false);
  try {
    const double number = val(pText);
    if (pText == u"0" || number != 0) return Variant(number);
  } catch (const VixError&) {
    // a number beyond the double range is kept as its text
  }
  try {
    if (const auto date = parseDate(pText); date && *date != 0) return Variant::date(*date);
  } catch (const VixError&) {
    // a text that is no date stays a text
  }
  return Variant(pText);
}

Text CommandLineScanner::unquoted(const Text& pLine) {
  Text out;
  size_t from = 0;
  for (;;) {
    const auto [open, close] = quotePair(pLine, from);
    if (open == Text::npos) break;
    out += pLine.substr(from, open - from);
    out += u' ';
    from = close + 1;
  }
  return out + pLine.substr(from);
}

bool CommandLineScanner::contains(const Text& pLine, const Text& pWord) {
  return upper(unquoted(pLine)).find(upper(pWord)) != Text::npos;
}

Text CommandLineScanner::after(const Text& pLine, const Text& pWord) {
  const Text line = upper(pLine);
  const Text word = upper(pWord);
  size_t from = 0;
  for (;;) {
    const auto [open, close] = quotePair(line, from);
    const size_t found = line.substr(0, open == Text::npos ? line.size() : open).find(word, from);
    if (found != Text::npos && (open == Text::npos || found + word.size() <= open)) {
      return line.substr(found + word.size());
    }
    if (open == Text::npos) return {};
    from = close + 1;
  }
}

}  // namespace vix::starter
