// vixpublish: the publisher's side of the online update. Makes a signing key, builds a signed
// update site from a suite tree for any static web server, and checks a site as an
// installation would. Exit codes: 0 done, 1 refused or a broken site, 2 a wrong command line.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "platform/runtime/Text.h"
#include "vixpublish/SigningKey.h"
#include "vixpublish/SiteBuilder.h"
#include "vixpublish/SiteVerifier.h"

using namespace vix;
using namespace vix::publish;

namespace {

constexpr const char* kUsage =
    "usage: vixpublish keygen KEYFILE [--id KEYID]\n"
    "       vixpublish build SUITE SITE --key KEYFILE --url BASE [--expires DAYS] [--pack[=LEVEL]]\n"
    "                        [--since \"yyyy-mm-dd HH:MM:SS\"]\n"
    "       vixpublish verify SITE --keys FILE\n"
    "\n"
    "keygen  writes a new Ed25519 signing key (PEM, mode 0600, never over an existing file) and\n"
    "        prints its line for the installations' machine value UpdateKeys.\n"
    "build   writes SITE/update/updater.php, the signed answer, and every file of the suite tree\n"
    "        SUITE below SITE at the path of the download base BASE; --expires: days the answer\n"
    "        is valid (30); --pack: files as \"ZIP!\" and a QuickLZ block where smaller (level 1,\n"
    "        or 3); --since: only the files changed at or after that local time.\n"
    "verify  checks SITE as an installation trusting the keys of FILE would.\n";

struct UsageError {
  std::string text;
};

class Arguments {
 public:
  Arguments(int argc, char** argv) {
    for (int i = 2; i < argc; ++i) words_.emplace_back(argv[i]);
  }
  // The value of an option "--name VALUE" (or "--name=VALUE"), taken out of the words.
  std::optional<std::string> option(const std::string& pName) {
    for (size_t i = 0; i < words_.size(); ++i) {
      if (words_[i] == pName) {
        if (i + 1 >= words_.size()) throw UsageError{pName + " needs a value"};
        std::string value = words_[i + 1];
        words_.erase(words_.begin() + long(i), words_.begin() + long(i) + 2);
        return value;
      }
      if (words_[i].rfind(pName + "=", 0) == 0) {
        std::string value = words_[i].substr(pName.size() + 1);
        words_.erase(words_.begin() + long(i));
        return value;
      }
    }
    return std::nullopt;
  }
  bool flag(const std::string& pName) {
    for (size_t i = 0; i < words_.size(); ++i) {
      if (words_[i] == pName) {
        words_.erase(words_.begin() + long(i));
        return true;
      }
    }
    return false;
  }
  // The remaining words, which must be exactly pCount operands.
  std::vector<std::string> operands(size_t pCount) {
    for (const std::string& w : words_) {
      if (w.rfind("--", 0) == 0) throw UsageError{"unknown option " + w};
    }
    if (words_.size() != pCount) throw UsageError{"wrong number of arguments"};
    return words_;
  }

 private:
  std::vector<std::string> words_;
};

int wholeNumber(const std::string& pText, const std::string& pOption) {
  if (pText.empty() || pText.size() > 6 || pText.find_first_not_of("0123456789") != std::string::npos) {
    throw UsageError{pOption + " takes a whole number, not \"" + pText + "\""};
  }
  return std::atoi(pText.c_str());
}

bool isStamp(const std::string& pText) {
  static const std::string kForm = "0000-00-00 00:00:00";
  if (pText.size() != kForm.size()) return false;
  for (size_t i = 0; i < kForm.size(); ++i) {
    if (kForm[i] == '0' ? !(pText[i] >= '0' && pText[i] <= '9') : pText[i] != kForm[i]) return false;
  }
  return true;
}

int keygen(Arguments& pArgs) {
  const std::optional<std::string> id = pArgs.option("--id");
  const std::vector<std::string> operands = pArgs.operands(1);
  std::printf("%s\n", makeKeyFile(operands[0], id).c_str());
  return 0;
}

int build(Arguments& pArgs) {
  BuildOptions options;
  options.keyFile = pArgs.option("--key").value_or("");
  options.url = pArgs.option("--url").value_or("");
  if (const auto days = pArgs.option("--expires")) options.expiresDays = wholeNumber(*days, "--expires");
  if (pArgs.flag("--pack")) options.packLevel = 1;
  if (const auto level = pArgs.option("--pack")) {
    if (*level != "1" && *level != "3")
      throw UsageError{"--pack packs at level 1 or 3, not \"" + *level + "\""};
    options.packLevel = *level == "1" ? 1 : 3;
  }
  if (const auto since = pArgs.option("--since")) {
    if (!isStamp(*since))
      throw UsageError{"--since takes a time as \"yyyy-mm-dd HH:MM:SS\", not \"" + *since + "\""};
    options.since = fromUtf8(*since);
  }
  const std::vector<std::string> operands = pArgs.operands(2);
  options.suite = operands[0];
  options.site = operands[1];
  if (options.keyFile.empty()) throw UsageError{"--key KEYFILE is missing"};
  const BuildResult result = buildSite(options);
  std::printf(
      "vixpublish: %s: %zu files (%lld bytes, %zu of them packed, %lld bytes served), list stamp %s, "
      "signed with %s\n",
      options.site.c_str(), result.files, static_cast<long long>(result.bytes), result.packed,
      static_cast<long long>(result.siteBytes), toUtf8(result.listStamp).c_str(), result.keyId.c_str());
  return 0;
}

int verify(Arguments& pArgs) {
  const std::optional<std::string> keys = pArgs.option("--keys");
  const std::vector<std::string> operands = pArgs.operands(1);
  if (!keys) throw UsageError{"--keys FILE is missing"};
  const VerifyReport report = verifySite(operands[0], *keys);
  for (const std::string& note : report.notes) std::printf("vixpublish: note: %s\n", note.c_str());
  for (const std::string& problem : report.problems)
    std::fprintf(stderr, "vixpublish: %s\n", problem.c_str());
  if (!report.good()) {
    const std::size_t count = report.problems.size();
    std::fprintf(stderr, "vixpublish: %s: %zu %s; installations would refuse the site or some files\n",
                 operands[0].c_str(), count, count == 1 ? "problem" : "problems");
    return 1;
  }
  std::printf("vixpublish: %s is good: %zu files, signed with %s, valid until %s UTC\n", operands[0].c_str(),
              report.files, report.keyId.c_str(), report.expires.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  try {
    Arguments args(argc, argv);
    if (command == "keygen") return keygen(args);
    if (command == "build") return build(args);
    if (command == "verify") return verify(args);
    if (command == "--help" || command == "-h" || command == "help") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    throw UsageError{command.empty() ? "no command given" : "unknown command " + command};
  } catch (const UsageError& e) {
    std::fprintf(stderr, "vixpublish: %s\n%s", e.text.c_str(), kUsage);
    return 2;
  } catch (const std::exception& e) {  // a PublishError, or a failure of the system
    std::fprintf(stderr, "vixpublish: %s\n", e.what());
    return 1;
  }
}
