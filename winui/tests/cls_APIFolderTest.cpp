/*
 * Checks that TEMP() returns the TEMP variable with exactly one trailing backslash, and restores
 * the variable afterwards.
 */
#include "winui/cls_APIFolder.h"

#include <gtest/gtest.h>
#include <stdlib.h>

using namespace vix;

TEST(APIFolder, TempEndsInABackslash) {
  const char* old = getenv("TEMP");
  const std::string saved = old ? old : "";
  setenv("TEMP", "C:\\Tmp", 1);
  EXPECT_EQ(API().FOLDER().TEMP(), u"C:\\Tmp\\");
  setenv("TEMP", "C:\\Tmp\\", 1);
  // A value that already ends in a backslash gets no second one.
  EXPECT_EQ(API().FOLDER().TEMP(), u"C:\\Tmp\\");
  if (old) {
    setenv("TEMP", saved.c_str(), 1);
  } else {
    unsetenv("TEMP");
  }
}
