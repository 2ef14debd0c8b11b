// The leak settings for Qt programs run as children: the data of a QThread left behind no
// longer fails the child, a leak of the child's own still does. Only a sanitized build checks
// leaks at all.
#include "testing/QtProgramLeaks.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "testing/ChildProcess.h"

namespace vix::testing {
namespace {

#if defined(__SANITIZE_ADDRESS__)

int leakHelperEnd(const std::string& pWhat, bool pIgnoreQtThreads) {
  EnvironmentScope env;
  // Leak checks at the end whatever the surrounding run set; the expected reports stay out of
  // the test's output.
  env.set("ASAN_OPTIONS", "detect_leaks=1");
  env.unset("LSAN_OPTIONS");
  if (pIgnoreQtThreads) ignoreQtThreadRemains(env);
  ChildProcess::Options options;
  options.arguments = {pWhat};
  options.errors = ChildProcess::Stream::Null;
  ChildProcess child(std::string(VIX_BIN_DIR) + "/vix_leak_helper", options);
  if (!child.reap(std::chrono::seconds(30))) return -1;
  return child.exitCode();
}

TEST(QtProgramLeaks, OnlyTheDataOfQtsOwnThreadsIsIgnored) {
  struct Case {
    const char* what;
    bool ignoreQtThreads;
    bool fails;
  };
  for (const Case& c :
       {Case{"qthread", false, true}, Case{"qthread", true, false}, Case{"plain", true, true}}) {
    SCOPED_TRACE(std::string(c.what) + (c.ignoreQtThreads ? " with the settings" : " without them"));
    const int code = leakHelperEnd(c.what, c.ignoreQtThreads);
    ASSERT_NE(code, -1) << "the helper did not end";
    EXPECT_EQ(code != 0, c.fails) << "exit code " << code;
  }
}

#else

TEST(QtProgramLeaks, OnlyTheDataOfQtsOwnThreadsIsIgnored) {
  GTEST_SKIP() << "leaks are checked in the sanitized build only";
}

#endif

}  // namespace
}  // namespace vix::testing
