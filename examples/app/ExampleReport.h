// What the example program was started with (program file, arguments, working folder and the
// moment main began), written to the file VIX_EXAMPLE_REPORT names, for tests and benchmarks.
//
// The file is UTF-8 text, written to a temporary name beside it and renamed, so a reader never
// sees half a report:
//
//     VIX-EXAMPLE-REPORT 1
//     program /home/u/.local/share/vix/common/Morvane/BinCache/Vix_Notizen.exe
//     folder /home/u/Vix/Apps/Notizen/Bin
//     clock 123456789012
//     argument Einkauf Liste.vxn
//     argument -liste=Standard
//
// One "argument" line per argument, in order. In every value the bytes below 32, 127 and "%"
// are written as "%" and two upper-case hex digits, so any argument keeps to its one line and
// reads back exactly. "clock" is CLOCK_MONOTONIC in nanoseconds, shared by all processes of
// the machine, so a starter's start and the program's main can be compared.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vix::example {

struct Report {
  std::string program;  // native path of the running program file
  std::string folder;   // native working folder
  int64_t clockNs = 0;
  std::vector<std::string> arguments;  // argv[1] onwards, exactly

  bool operator==(const Report&) const = default;
};

// CLOCK_MONOTONIC in nanoseconds.
int64_t monotonicNs();

// The running process: /proc/self/exe, the current folder, argv[1..argc-1].
Report describeProcess(int pArgc, const char* const* pArgv, int64_t pClockNs);

std::string formatReport(const Report& pReport);
// Nothing for a text that is not a complete report of this form.
std::optional<Report> parseReport(std::string_view pText);

// Writes the report atomically; raises the file error when that fails.
void writeReport(const std::string& pNativePath, const Report& pReport);
// Nothing when the file is missing or is not a report.
std::optional<Report> readReport(const std::string& pNativePath);

}  // namespace vix::example
