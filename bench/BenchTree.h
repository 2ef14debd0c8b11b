// Suite-like trees for the installer's benchmarks: many equal files of one fixed time, so a
// second run over the same tree finds nothing to do.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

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

// A tree shaped like an installed suite: the system packages, applications, Libs and Redist,
// folders and files whose names hold blanks, pFiles files of 1 to pMaxBytes bytes (sizes vary)
// spread evenly over pFolders folders (the package folders among them), two programs at the
// root. The files of a folder come in the order of their numbers, so one folder holds a run of
// sizes.
inline void makeSuiteTree(const std::string& pRoot, int pFolders, int pFiles, size_t pMaxBytes) {
  const std::vector<std::string> packages = {"Apps/Tools",
                                             "Apps/Starter",
                                             "Apps/StartCenter",
                                             "Apps/Support",
                                             "Apps/OSDServer",
                                             "Apps/SysInfo",
                                             "Apps/Watchdog",
                                             "Apps/Darvel",
                                             "Apps/Lern Spiel 3",
                                             "Apps/Mein Atlas",
                                             "Apps/Wort Schatz",
                                             "Apps/Bilder Buch",
                                             "Apps/Rechnen Plus",
                                             "Libs",
                                             "Redist"};
  std::vector<std::string> folders;
  for (int f = 0; f < pFolders; ++f) {
    const std::string& package = packages[static_cast<size_t>(f) % packages.size()];
    const int level = f / static_cast<int>(packages.size());
    if (level == 0) {
      folders.push_back(package);
    } else {
      // Every fourth folder one level deeper, inside the one before it.
      const std::string name = "Daten und Bilder " + std::to_string(level);
      folders.push_back(level % 4 == 0 ? package + "/Daten und Bilder " + std::to_string(level - 1) +
                                             "/Teil " + std::to_string(level / 4) + " Inhalt"
                                       : package + "/" + name);
    }
  }
  const std::string bytes(pMaxBytes, 'v');
  const struct timespec times[2] = {{1700000000, 0}, {1700000000, 0}};
  auto write = [&](const std::string& pPath, size_t pBytes) {
    std::ofstream(pPath, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(pBytes));
    ::utimensat(AT_FDCWD, pPath.c_str(), times, 0);
  };
  std::filesystem::create_directories(pRoot);
  write(pRoot + "/VixStarter.exe", pMaxBytes);
  write(pRoot + "/VixStarterAlt.exe", pMaxBytes);
  const int files = pFiles - 2;
  for (int f = 0; f < pFolders; ++f) {
    const std::string folder = pRoot + "/" + folders[static_cast<size_t>(f)];
    std::filesystem::create_directories(folder);
    const int first = files * f / pFolders, end = files * (f + 1) / pFolders;
    for (int i = first; i < end; ++i)
      write(folder + "/Datei " + std::to_string(i) + " Inhalt.dat",
            1 + (static_cast<size_t>(i) * 7919) % pMaxBytes);
  }
}
