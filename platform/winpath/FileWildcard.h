// File-name patterns as the Windows file search reads them: without regard to case, "*" and
// "?", with the old DOS rules for dots ("*.*" is every name, "name.*" also "name", "*." the
// names without an extension, "?" before a dot or at the end also matches nothing).
#pragma once

#include "platform/runtime/Text.h"

namespace vix::winpath {

class FileWildcard {
 public:
  explicit FileWildcard(TextView pattern);

  // `upperName` must already be upper case (the suite's fixed mapping).
  bool matchesUpper(TextView upperName) const;
  bool matches(TextView name) const { return matchesUpper(upper(name)); }
  bool matchesAll() const { return all_; }

  static bool hasWildcards(TextView text);

 private:
  Text expression_;  // upper case, with the DOS forms of "*", "?" and "."
  bool all_ = false;
};

}  // namespace vix::winpath
