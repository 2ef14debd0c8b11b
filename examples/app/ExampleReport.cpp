#include "examples/app/ExampleReport.h"

#include <cerrno>
#include <charconv>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/os/ProgramPath.h"
#include "platform/os/SafeFile.h"
#include "winui/services/PercentDecoding.h"

namespace vix::example {

namespace {

constexpr std::string_view kMagic = "VIX-EXAMPLE-REPORT 1";

std::string escape(std::string_view pText) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(pText.size());
  for (const char c : pText) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 32 || byte == 127 || c == '%') {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    } else {
      out += c;
    }
  }
  return out;
}

std::string currentFolder() {
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::current_path(error);
  return error ? std::string() : folder.string();
}

}  // namespace

int64_t monotonicNs() {
  // The steady clock is CLOCK_MONOTONIC, which every process of the machine shares.
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

Report describeProcess(int pArgc, const char* const* pArgv, int64_t pClockNs) {
  Report report;
  report.program = os::programPath();
  report.folder = currentFolder();
  report.clockNs = pClockNs;
  for (int i = 1; i < pArgc; ++i) report.arguments.emplace_back(pArgv[i]);
  return report;
}

std::string formatReport(const Report& pReport) {
  std::string out(kMagic);
  out += "\nprogram " + escape(pReport.program);
  out += "\nfolder " + escape(pReport.folder);
  out += "\nclock " + std::to_string(pReport.clockNs);
  for (const std::string& argument : pReport.arguments) out += "\nargument " + escape(argument);
  out += '\n';
  return out;
}

std::optional<Report> parseReport(std::string_view pText) {
  std::vector<std::string_view> lines;
  while (!pText.empty()) {
    const size_t end = pText.find('\n');
    if (end == std::string_view::npos) return std::nullopt;  // a report ends with its line end
    lines.push_back(pText.substr(0, end));
    pText.remove_prefix(end + 1);
  }
  if (lines.size() < 4 || lines[0] != kMagic) return std::nullopt;
  Report report;
  const auto value = [&](size_t pIndex, std::string_view pKey) -> std::optional<std::string> {
    const std::string_view line = lines[pIndex];
    if (line.size() <= pKey.size() || line.substr(0, pKey.size()) != pKey || line[pKey.size()] != ' ') {
      return std::nullopt;
    }
    return percentDecoded(line.substr(pKey.size() + 1));
  };
  const auto program = value(1, "program");
  const auto folder = value(2, "folder");
  const auto clock = value(3, "clock");
  if (!program || !folder || !clock) return std::nullopt;
  report.program = *program;
  report.folder = *folder;
  const char* first = clock->data();
  const char* last = first + clock->size();
  const auto [end, error] = std::from_chars(first, last, report.clockNs);
  if (error != std::errc() || end != last) return std::nullopt;
  for (size_t i = 4; i < lines.size(); ++i) {
    auto argument = value(i, "argument");
    if (!argument) return std::nullopt;
    report.arguments.push_back(std::move(*argument));
  }
  return report;
}

void writeReport(const std::string& pNativePath, const Report& pReport) {
  os::replaceFile(pNativePath, formatReport(pReport));
}

std::optional<Report> readReport(const std::string& pNativePath) {
  std::ifstream in(pNativePath, std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream text;
  text << in.rdbuf();
  return parseReport(text.str());
}

}  // namespace vix::example
