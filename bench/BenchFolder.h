// A private temporary folder for one benchmark run, removed when the run ends. A benchmark
// that cannot make one stops at once rather than measuring something else.
#pragma once

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

class BenchFolder {
 public:
  explicit BenchFolder(const std::string& pPrefix) {
    std::string pattern = (std::filesystem::temp_directory_path() / (pPrefix + "-XXXXXX")).string();
    if (!mkdtemp(pattern.data())) {
      std::perror("mkdtemp");
      std::abort();
    }
    path_ = pattern;
  }
  ~BenchFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  BenchFolder(const BenchFolder&) = delete;
  BenchFolder& operator=(const BenchFolder&) = delete;

  // Native path of the folder, without a trailing slash.
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};
