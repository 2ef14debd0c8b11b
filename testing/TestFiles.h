// Small helpers of file-system tests: a scratch folder per test, a whole file's bytes, and
// the number of the error an operation raises.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/runtime/Error.h"

namespace vix::testing {

// A fresh folder below the system's temporary folder, removed with the object.
class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& prefix) {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = std::filesystem::canonical(pattern).string();
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }
  std::string at(const std::string& relative) const { return path_ + "/" + relative; }

 private:
  std::string path_;
};

inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// 0 when nothing is raised.
inline int errorNumberOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const VixError& e) {
    return e.number();
  }
  return 0;
}

// Sets environment variables for the life of the object and puts back what was there.
class EnvironmentScope {
 public:
  EnvironmentScope() = default;
  EnvironmentScope(const EnvironmentScope&) = delete;
  EnvironmentScope& operator=(const EnvironmentScope&) = delete;
  ~EnvironmentScope() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->had) {
        ::setenv(it->name.c_str(), it->value.c_str(), 1);
      } else {
        ::unsetenv(it->name.c_str());
      }
    }
  }
  void set(const std::string& pName, const std::string& pValue) {
    save(pName);
    ::setenv(pName.c_str(), pValue.c_str(), 1);
  }
  void unset(const std::string& pName) {
    save(pName);
    ::unsetenv(pName.c_str());
  }

 private:
  struct Saved {
    std::string name;
    bool had;
    std::string value;
  };
  void save(const std::string& pName) {
    const char* value = std::getenv(pName.c_str());
    saved_.push_back({pName, value != nullptr, value ? value : ""});
  }
  std::vector<Saved> saved_;
};

}  // namespace vix::testing
