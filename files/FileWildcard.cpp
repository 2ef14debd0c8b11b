#include "files/FileWildcard.h"

#include <vector>

namespace vix {

namespace {

// The DOS forms the file search turns "*", "?" and "." into before it matches.
constexpr char16_t kDosStar = u'<';  // any characters up to the name's last dot
constexpr char16_t kDosQm = u'>';    // one character, or none before a dot or at the end
constexpr char16_t kDosDot = u'"';   // a dot, or nothing at the end of the name

// Whether expression[e..] matches name[n..]; `memo` holds the answers already known.
bool matchFrom(TextView expr, TextView name, size_t e, size_t n, std::vector<signed char>& memo) {
  const size_t width = name.size() + 1;
  signed char& known = memo[e * width + n];
  if (known >= 0) return known != 0;
  bool result = false;
  if (e == expr.size()) {
    result = n == name.size();
  } else {
    const char16_t c = expr[e];
    if (c == u'*') {
      for (size_t k = n; k <= name.size() && !result; ++k) result = matchFrom(expr, name, e + 1, k, memo);
    } else if (c == kDosStar) {
      const size_t lastDot = name.rfind(u'.');
      const size_t stop = lastDot == TextView::npos || lastDot < n ? name.size() : lastDot;
      for (size_t k = n; k <= stop && !result; ++k) result = matchFrom(expr, name, e + 1, k, memo);
    } else if (c == kDosQm) {
      if (n < name.size() && name[n] != u'.') result = matchFrom(expr, name, e + 1, n + 1, memo);
      if (!result && (n == name.size() || name[n] == u'.')) result = matchFrom(expr, name, e + 1, n, memo);
    } else if (c == kDosDot) {
      if (n < name.size() && name[n] == u'.') result = matchFrom(expr, name, e + 1, n + 1, memo);
      if (!result && n == name.size()) result = matchFrom(expr, name, e + 1, n, memo);
    } else if (c == u'?') {
      result = n < name.size() && matchFrom(expr, name, e + 1, n + 1, memo);
    } else {
      result = n < name.size() && name[n] == c && matchFrom(expr, name, e + 1, n + 1, memo);
    }
  }
  known = result ? 1 : 0;
  return result;
}

}  // namespace

FileWildcard::FileWildcard(TextView pattern) {
  const Text up = upper(pattern);
  all_ = up == u"*" || up == u"*.*";
  for (size_t i = 0; i < up.size(); ++i) {
    const char16_t c = up[i];
    const char16_t next = i + 1 < up.size() ? up[i + 1] : u'\0';
    const bool atEnd = i + 1 == up.size();
    if (c == u'?') {
      expression_ += kDosQm;
    } else if (c == u'*' && next == u'.') {
      expression_ += kDosStar;
    } else if (c == u'.' && (next == u'?' || next == u'*' || atEnd)) {
      expression_ += kDosDot;
    } else {
      expression_ += c;
    }
  }
}

bool FileWildcard::matchesUpper(TextView upperName) const {
  if (all_) return true;
  if (expression_.empty()) return false;
  if (expression_.find_first_of(u"*<>\"?") == Text::npos) return upperName == expression_;
  std::vector<signed char> memo((expression_.size() + 1) * (upperName.size() + 1), -1);
  return matchFrom(expression_, upperName, 0, 0, memo);
}

bool FileWildcard::hasWildcards(TextView text) {
  return text.find_first_of(u"*?") != TextView::npos;
}

}  // namespace vix
