// A sandbox for start-up tests: a temporary folder as the current folder, a registry of its
// own, and none of the environment variables that name the suite root.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "corelib/cls_Registry.h"
#include "platform/registry/Registry.h"
#include "platform/winpath/WinPath.h"
#include "starter/flow/mdl_Startup.h"
#include "starter/tests/FakeWindows.h"
#include "testing/TestFiles.h"

namespace vix::testing {
using namespace vix::starter;

class StarterSandbox : public ::testing::Test {
 protected:
  static constexpr const char* kRootVariables[] = {"KEL_MORVANE", "MORVANE", "MORVANE_BETA", "VIX_DEV_ROOT"};

  void SetUp() override {
    for (const char* name : kRootVariables) ::unsetenv(name);
    std::filesystem::create_directory(folder_.at("registry"));
    ::setenv("VIX_REGISTRY_DIR", folder_.at("registry").c_str(), 1);
    registry::Registry::resetInstance();
    previous_ = std::filesystem::current_path();
    gBasePath.clear();
    gBeta = false;
    gNixtal = false;
  }
  void TearDown() override {
    std::filesystem::current_path(previous_);
    registry::Registry::resetInstance();
    ::unsetenv("VIX_REGISTRY_DIR");
    for (const char* name : kRootVariables) ::unsetenv(name);
  }

  // A folder below the sandbox (created), as native path and as Windows path text.
  std::string make(const std::string& pRelative) {
    std::filesystem::create_directories(folder_.at(pRelative));
    return folder_.at(pRelative);
  }
  Text win(const std::string& pRelative) {
    return winpath::toWindows(pRelative.empty() ? folder_.path() : folder_.at(pRelative));
  }
  void touch(const std::string& pRelative, const std::string& pText = "") {
    std::ofstream(folder_.at(pRelative), std::ios::binary) << pText;
  }
  void enter(const std::string& pRelative) {
    std::filesystem::current_path(pRelative.empty() ? folder_.path() : folder_.at(pRelative));
  }

  ScratchFolder folder_{"vix-starter"};
  FakeWindows windows_;
  std::filesystem::path previous_;
};

}  // namespace vix::testing
