// The C library's locales that the tests run under (de_DE.UTF-8, tr_TR.UTF-8: a decimal comma,
// and for Turkish a dotless i), made with localedef into a private folder that LOCPATH names,
// so that no test depends on the locales a machine has installed. Made once a process.
#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "testing/RunProcess.h"
#include "testing/TestFiles.h"

namespace vix::testing {

class MadeLocales {
 public:
  // The folder for LOCPATH holding pName (such as "de_DE.UTF-8"); nothing, with the reason in
  // pcReason, when this machine cannot make it (no localedef, no locale sources).
  static std::optional<std::string> folderWith(const std::string& pName, std::string& pcReason) {
    static MadeLocales made;
    return made.make(pName, pcReason);
  }

 private:
  std::optional<std::string> make(const std::string& pName, std::string& pcReason) {
    namespace fs = std::filesystem;
    const size_t dot = pName.find('.');
    const std::string source = pName.substr(0, dot);
    const std::string charmap = dot == std::string::npos ? "UTF-8" : pName.substr(dot + 1);
    const std::string target = folder_.at(pName);
    std::error_code ignored;
    if (fs::exists(target + "/LC_NUMERIC", ignored)) return folder_.path();
    if (!fs::exists("/usr/share/i18n/locales/" + source, ignored)) {
      pcReason = "the locale sources of " + source + " are missing (package locales)";
      return std::nullopt;
    }
    const ProcessResult made =
        runProcess("/usr/bin/localedef", {"-i", source, "-f", charmap, target}, {}, std::chrono::seconds(60));
    if (!fs::exists(target + "/LC_NUMERIC", ignored)) {
      pcReason =
          "localedef could not make " + pName + " (status " + std::to_string(made.status) + "): " + made.err;
      return std::nullopt;
    }
    return folder_.path();
  }

  ScratchFolder folder_{"vix-locales"};
};

}  // namespace vix::testing
