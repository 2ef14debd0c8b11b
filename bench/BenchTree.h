// A suite-like tree for the installer's benchmarks: many equal files of one fixed time, so a
// second run over the same tree finds nothing to do.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <string>

// pFolders folders of pFiles files each below pRoot/Apps/Big/, every file pBytes long with one
// fixed time.
inline void makeBenchTree(const std::string& pRoot, int pFolders, int pFiles, size_t pBytes) {
  const std::string bytes(pBytes, 'v');
  const struct timespec times[2] = {{1700000000, 0}, {1700000000, 0}};
  for (int f = 0; f < pFolders; ++f) {
    const std::string folder = pRoot + "/Apps/Big/Folder" + std::to_string(f);
    std::filesystem::create_directories(folder);
    for (int i = 0; i < pFiles; ++i) {
      const std::string path = folder + "/File" + std::to_string(i) + ".dat";
      std::ofstream(path, std::ios::binary) << bytes;
      ::utimensat(AT_FDCWD, path.c_str(), times, 0);
    }
  }
}
