// A scratch folder per test, file contents read and written natively, and the check of the
// class library's errors, shared by the file object's tests.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>

#include "platform/runtime/Error.h"
#include "platform/runtime/Text.h"
#include "platform/winpath/WinPath.h"

namespace vix::filetest {

class FileFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "fileobj-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    scratch_ = pattern;
    const char* temp = getenv("TEMP");
    savedTemp_ = temp ? std::optional<std::string>(temp) : std::nullopt;
    std::filesystem::create_directory(scratch_ / "temp");
    setenv("TEMP", (scratch_ / "temp").c_str(), 1);
  }
  void TearDown() override {
    if (savedTemp_) {
      setenv("TEMP", savedTemp_->c_str(), 1);
    } else {
      unsetenv("TEMP");
    }
    std::filesystem::remove_all(scratch_);
  }

  std::string native(const std::string& pName) const { return (scratch_ / pName).string(); }
  // The Windows path text the file object is given.
  Text win(const std::string& pName) const { return winpath::toWindows(native(pName)); }

  void put(const std::string& pName, const std::string& pBytes) const {
    std::ofstream(native(pName), std::ios::binary) << pBytes;
  }
  std::string get(const std::string& pName) const {
    std::ifstream in(native(pName), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Names of the files in the temporary folder.
  std::vector<std::string> temporaries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(scratch_ / "temp")) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }

  std::filesystem::path scratch_;
  std::optional<std::string> savedTemp_;
};

// The error a call raises: number, source and description; "" when it raises nothing.
inline std::string failureOf(const std::function<void()>& pCall) {
  try {
    pCall();
  } catch (const VixError& e) {
    return std::to_string(e.number()) + " " + e.source() + ": " + e.description();
  }
  return "";
}

}  // namespace vix::filetest
