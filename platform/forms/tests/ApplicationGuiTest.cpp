// The leak settings every sanitized Qt program of ours carries: the data of a QThread left
// behind does not fail the program, a leak of our own still does, and its report names the
// callers beyond Qt Core's frames. Only a sanitized build checks leaks at all.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "testing/RunProcess.h"

namespace {

using vix::testing::runProcess;

#if defined(__SANITIZE_ADDRESS__)

vix::testing::ProcessResult leakerEnd(const std::string& pKind) {
  // The surrounding run's settings left out: leak checks with the programs' own defaults.
  return runProcess(
      VIX_FORMS_LEAKER, {pKind},
      {{"QT_QPA_PLATFORM", "offscreen"}, {"ASAN_OPTIONS", "detect_leaks=1"}, {"LSAN_OPTIONS", ""}},
      std::chrono::seconds(60));
}

TEST(ApplicationGui, TheDataOfAQThreadLeftBehindIsNoLeak) {
  const auto r = leakerEnd("qthread");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err.find("LeakSanitizer"), std::string::npos) << r.err;
}

TEST(ApplicationGui, ALeakOfOurOwnFailsWithItsCallersBeyondQtCore) {
  const auto r = leakerEnd("block");
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.err.find("Direct leak of 64 byte(s)"), std::string::npos) << r.err;
  // The call came from Qt's event loop: only the slow unwinder gets from there back to main.
  EXPECT_NE(r.err.find("QCoreApplication::exec"), std::string::npos) << r.err;
}

#else

TEST(ApplicationGui, TheDataOfAQThreadLeftBehindIsNoLeak) {
  GTEST_SKIP() << "leaks are checked in the sanitized build only";
}

#endif

}  // namespace
