// The world the system wrappers see, private to one test: a registry store, XDG folders and
// a home in a scratch folder, and the environment variables put back afterwards.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "platform/registry/Registry.h"
#include "platform/winpath/WinPath.h"
#include "testing/TestFiles.h"

namespace vix::testing {

class SystemFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"VIX_REGISTRY_DIR", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "HOME", "VIX_WINROOT",
                             "VIX_DRIVES", "PATH", "XDG_SESSION_ID"}) {
      const char* value = getenv(name);
      saved_[name] = value ? std::optional<std::string>(value) : std::nullopt;
    }
    std::filesystem::create_directories(at("registry"));
    setenv("VIX_REGISTRY_DIR", at("registry").c_str(), 1);
    registry::Registry::resetInstance();
    oldCwd_ = std::filesystem::current_path();
  }
  void TearDown() override {
    std::filesystem::current_path(oldCwd_);
    registry::Registry::resetInstance();
    for (const auto& [name, value] : saved_) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
  }
  std::string at(const std::string& relative) const { return scratch_.at(relative); }
  std::string folder(const std::string& relative) const {
    std::filesystem::create_directories(at(relative));
    return at(relative);
  }
  // Windows path text of a native folder, with its backslash.
  static Text win(const std::string& native) { return winpath::toWindows(native) + u"\\"; }

  ScratchFolder scratch_{"winui"};

 private:
  std::map<std::string, std::optional<std::string>> saved_;
  std::filesystem::path oldCwd_;
};

}  // namespace vix::testing
