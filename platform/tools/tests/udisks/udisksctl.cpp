// A recording stand-in for udisksctl in the tests of RemoveDrive: each call appends one line to
// the file VIX_UDISKS_LOG: its arguments, then (tab-separated) the program and the working folder
// of the process that started it. VIX_UDISKS_BUSY=N lets the first N unmounts fail as busy;
// VIX_UDISKS_POWER_FAIL=1 lets the power-off fail.
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace {

std::string linkOf(const std::string& pPath) {
  char buffer[4096];
  const ssize_t n = ::readlink(pPath.c_str(), buffer, sizeof buffer - 1);
  return n < 0 ? std::string("?") : std::string(buffer, static_cast<size_t>(n));
}

int setting(const char* pName) {
  const char* value = std::getenv(pName);
  return value ? std::atoi(value) : 0;
}

}  // namespace

int main(int argc, char** argv) {
  const char* log = std::getenv("VIX_UDISKS_LOG");
  if (!log) return 99;
  int unmounts = 0;
  {
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);)
      if (line.rfind("unmount", 0) == 0) ++unmounts;
  }
  std::ostringstream line;
  for (int i = 1; i < argc; ++i) line << (i > 1 ? " " : "") << argv[i];
  const std::string parent = "/proc/" + std::to_string(::getppid());
  const std::string verb = argc > 1 ? argv[1] : "";
  std::ofstream(log, std::ios::app) << line.str() << "\t" << linkOf(parent + "/exe") << "\t"
                                    << linkOf(parent + "/cwd") << "\n";
  if (verb == "unmount" && unmounts < setting("VIX_UDISKS_BUSY")) {
    std::cerr << "Error unmounting " << (argc > 3 ? argv[3] : "") << ": target is busy\n";
    return 1;
  }
  if (verb == "power-off" && setting("VIX_UDISKS_POWER_FAIL")) {
    std::cerr << "Error powering off drive\n";
    return 1;
  }
  return 0;
}
