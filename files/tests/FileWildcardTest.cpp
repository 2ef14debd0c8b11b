/*
 * Checks how FileWildcard matches names against patterns, and its static check for wildcard
 * characters. The table shows the rules. Case is ignored. A trailing ".*" or "." lets a name
 * without a dot match. A "?" may match nothing just before a dot but must match one character
 * elsewhere. An empty pattern matches nothing.
 */
#include "files/FileWildcard.h"

#include <gtest/gtest.h>

using namespace vix;

TEST(FileWildcard, WindowsRulesForStarsQuestionMarksAndDots) {
  struct Case {
    const char* pattern;
    const char* name;
    bool matches;
  } cases[] = {
      {"*.*", "readme", true},
      {"*.*", "a.b.c", true},
      {"*", ".profile", true},
      {"*.txt", "A.TXT", true},
      {"*.txt", "a.txt.bak", false},
      {"*.txt", "a.b.txt", true},
      {"*.e*", "VixStarter-12.exe", true},
      {"*.e*", "tool.e", true},
      {"*.e*", "tool.dll", false},
      {"name.*", "name", true},
      {"name.*", "NAME.ini", true},
      {"name.*", "names", false},
      {"*.", "readme", true},
      {"*.", "read.me", false},
      {"a?.txt", "ab.txt", true},
      {"a?.txt", "a.txt", true},
      {"a?.txt", "abc.txt", false},
      {"????????.???", "autoexec.bat", true},
      {"????????.???", "x.y", true},
      {"a?c", "abc", true},
      {"a?c", "ac", false},
      {"abc", "ABC", true},
      {"abc", "abcd", false},
      {"*ä*", "GRÄTE.txt", true},
      {"", "a", false},
  };
  for (const Case& c : cases) {
    // The pattern and the name go into the failure message, so a failing row can be picked out of
    // the table.
    EXPECT_EQ(FileWildcard(T(c.pattern)).matches(T(c.name)), c.matches) << c.pattern << " ~ " << c.name;
  }
}

TEST(FileWildcard, WildcardDetection) {
  EXPECT_TRUE(FileWildcard::hasWildcards(u"*.exe"));
  EXPECT_TRUE(FileWildcard::hasWildcards(u"a?"));
  EXPECT_FALSE(FileWildcard::hasWildcards(u"a.exe"));
}
