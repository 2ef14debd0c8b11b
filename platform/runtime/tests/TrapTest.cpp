/*
 * Tests trap and trapOr. Each runs a step, swallows runtime errors and standard exceptions, and
 * reports whether the step ran through; std::bad_alloc and throws of other types pass on. Tracing
 * follows the VIX_TRACE variable, so TraceSetting sets it, calls trace::reload, and restores the
 * old value afterwards for the next test. stderrOf captures standard error around the work, so
 * each test can compare the exact trace lines written for swallowed errors.
 */
#include "platform/runtime/Trap.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/runtime/Error.h"

using namespace vix;

namespace {

// Sets VIX_TRACE for one test (unset for nullopt) and gives back the old setting after it.
class TraceSetting {
 public:
  // The old value is saved before anything changes. An unset variable leaves old_ empty, so the
  // destructor unsets it again instead of setting it to an empty string.
  explicit TraceSetting(std::optional<std::string> pValue) {
    if (const char* old = std::getenv("VIX_TRACE")) old_ = old;
    if (pValue)
      ::setenv("VIX_TRACE", pValue->c_str(), 1);
    else
      ::unsetenv("VIX_TRACE");
    // Reloads after each change, so trace::on and trap see the value just set.
    trace::reload();
  }
  ~TraceSetting() {
    if (old_)
      ::setenv("VIX_TRACE", old_->c_str(), 1);
    else
      ::unsetenv("VIX_TRACE");
    trace::reload();
  }

 private:
  std::optional<std::string> old_;
};

// What standard error got while pWork ran.
template <class F>
std::string stderrOf(F&& pWork) {
  // Capture starts before pWork runs and ends after it, so everything it writes to standard error
  // is returned here instead of shown.
  testing::internal::CaptureStderr();
  pWork();
  return testing::internal::GetCapturedStderr();
}

}  // namespace

TEST(Trap, ReturnsWhetherTheStepRanThrough) {
  TraceSetting setting(std::nullopt);
  int ran = 0;
  EXPECT_TRUE(trap("files", [&] { ++ran; }));
  EXPECT_EQ(ran, 1);
  EXPECT_FALSE(trap("files", [] { vix::raise(err::kFileNotFound); }));
  // Standard exceptions that are not runtime errors are swallowed too, giving false.
  EXPECT_FALSE(trap("files", [] { throw std::runtime_error("broken"); }));
  EXPECT_FALSE(trap("files", [] { throw std::out_of_range("index"); }));

  // The work after the failing statement does not run.
  bool after = false;
  EXPECT_FALSE(trap("files", [&] {
    vix::raise(err::kPathNotFound);
    after = true;
  }));
  EXPECT_FALSE(after);
}

TEST(Trap, OutOfMemoryAndForeignThrowsGoOnToTheUntrappedHandler) {
  // Tracing is set to all, so an empty standard error shows that these throws were not traced as
  // swallowed errors.
  TraceSetting setting(std::string("all"));
  std::string written = stderrOf([] {
    EXPECT_THROW(trap("files", [] { throw std::bad_alloc(); }), std::bad_alloc);
    EXPECT_THROW(trap("files", [] { throw 42; }), int);
    EXPECT_THROW(trapOr("files", 0, []() -> int { throw std::bad_alloc(); }), std::bad_alloc);
  });
  EXPECT_EQ(written, "");  // nothing of this was swallowed
}

TEST(Trap, TrapOrGivesTheValueOrTheFallback) {
  TraceSetting setting(std::nullopt);
  EXPECT_EQ(trapOr("starter", -1, [] { return 7; }), 7);
  EXPECT_EQ(trapOr("starter", -1, []() -> int { vix::raise(err::kInvalidCall); }), -1);
  // The fallback has the step's result type and is returned when the step throws.
  EXPECT_EQ(trapOr("starter", std::string("none"), []() -> std::string { throw std::logic_error("x"); }),
            "none");
}

TEST(Trap, TracesNothingWithoutTheSetting) {
  for (const std::optional<std::string>& value :
       {std::optional<std::string>(), std::optional<std::string>(""), std::optional<std::string>(" , ")}) {
    TraceSetting setting(value);
    const std::string written = stderrOf([] {
      trap("starter", [] { vix::raise(err::kFileNotFound); });
      trap("files", [] { throw std::runtime_error("broken"); });
    });
    EXPECT_EQ(written, "") << (value ? *value : "(unset)");
    EXPECT_FALSE(trace::on("starter"));
  }
}

TEST(Trap, TracesOneLinePerSwallowedError) {
  TraceSetting setting(std::string("files"));
  const std::string written = stderrOf([] {
    trap("files", [] { vix::raise(err::kFileNotFound); });
    trap("files", [] { vix::raise(err::kLibrary, "FILE_READ_LINE", "No line to read"); });
    trap("files", [] { throw std::runtime_error("broken"); });
    trap("files", [] {});  // ran through: no line
  });
  // A raise with a message shows that message after the error number. A foreign exception is
  // traced as error 51 with the internal error's standard description and its what() text in
  // parentheses.
  EXPECT_EQ(written,
            "vix trace: files: error 53: File not found\n"
            "vix trace: files: error 4000: No line to read\n"
            "vix trace: files: error 51: " +
                standardDescription(err::kInternal) + " (broken)\n");
}

TEST(Trap, TracesOnlyTheNamedAreas) {
  struct Case {
    const char* setting;
    bool starter, files, dialogs;
  };
  // Names are matched whole and without regard to case after trimming blanks. "all" and "*" turn
  // on every area, also when listed with other names.
  const Case cases[] = {
      {"starter", true, false, false},
      {"starter,files", true, true, false},
      {" Starter , FILES ", true, true, false},
      {"dialog", false, false, false},  // no prefix match
      {"all", true, true, true},
      {"ALL", true, true, true},
      {"*", true, true, true},
      {"osd,*", true, true, true},
  };
  for (const Case& c : cases) {
    TraceSetting setting(std::string(c.setting));
    EXPECT_EQ(trace::on("starter"), c.starter) << c.setting;
    EXPECT_EQ(trace::on("files"), c.files) << c.setting;
    EXPECT_EQ(trace::on("dialogs"), c.dialogs) << c.setting;
    const std::string written = stderrOf([] {
      trap("starter", [] { vix::raise(err::kPathNotFound); });
      trap("files", [] { vix::raise(err::kPathNotFound); });
      trap("dialogs", [] { vix::raise(err::kPathNotFound); });
    });
    std::string expected;
    const std::pair<const char*, bool> areas[] = {
        {"starter", c.starter}, {"files", c.files}, {"dialogs", c.dialogs}};
    // Builds the lines in call order, one per traced area.
    for (const auto& [area, traced] : areas) {
      if (traced) expected += std::string("vix trace: ") + area + ": error 76: Path not found\n";
    }
    EXPECT_EQ(written, expected) << c.setting;
  }
}
