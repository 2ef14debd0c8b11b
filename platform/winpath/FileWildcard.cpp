#include "platform/winpath/FileWildcard.h"

#include <algorithm>
#include <vector>

namespace vix::winpath {

namespace {

// The DOS forms the file search turns "*", "?" and "." into before it matches.
constexpr char16_t kDosStar = u'<';  // any characters up to the name's last dot
constexpr char16_t kDosQm = u'>';    // one character, or none before a dot or at the end
constexpr char16_t kDosDot = u'"';   // a dot, or nothing at the end of the name

// A step of the expression that lets the name go on without consuming a character there.
bool passesEmpty(char16_t c, TextView name, size_t n) {
  switch (c) {
    case u'*':
    case kDosStar:
      return true;
    case kDosQm:
      return n == name.size() || name[n] == u'.';
    case kDosDot:
      return n == name.size();
    default:
      return false;
  }
}

// Whether the step takes the character at n; a star stays on itself, any other step moves on.
bool takes(char16_t c, TextView name, size_t n, size_t lastDot) {
  switch (c) {
    case u'*':
    case u'?':
      return true;
    case kDosStar:
      return n != lastDot;  // never the name's last dot
    case kDosQm:
      return name[n] != u'.';
    case kDosDot:
      return name[n] == u'.';
    default:
      return name[n] == c;
  }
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
  // The expression as an automaton run over the name once: memory grows with the expression
  // alone and time with the product of both lengths, whatever a pattern holds.
  const TextView expr = expression_;
  const size_t lastDot = upperName.rfind(u'.');
  std::vector<char> now(expr.size() + 1, 0), next(expr.size() + 1, 0);
  now[0] = 1;
  for (size_t n = 0;; ++n) {
    for (size_t e = 0; e < expr.size(); ++e) {
      if (now[e] && passesEmpty(expr[e], upperName, n)) now[e + 1] = 1;
    }
    if (n == upperName.size()) return now[expr.size()] != 0;
    std::fill(next.begin(), next.end(), 0);
    bool any = false;
    for (size_t e = 0; e < expr.size(); ++e) {
      if (!now[e] || !takes(expr[e], upperName, n, lastDot)) continue;
      const bool star = expr[e] == u'*' || expr[e] == kDosStar;
      next[star ? e : e + 1] = 1;
      any = true;
    }
    if (!any) return false;
    now.swap(next);
  }
}

bool FileWildcard::hasWildcards(TextView text) {
  return text.find_first_of(u"*?") != TextView::npos;
}

}  // namespace vix::winpath
