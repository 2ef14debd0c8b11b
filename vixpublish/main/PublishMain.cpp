// vixpublish: the publisher's side of the online update. Makes a signing key, builds a signed
// update site from a suite tree for any static web server, and checks a site as an
// installation would. Exit codes: 0 done, 1 refused or a broken site, 2 a wrong command line.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "platform/runtime/Locale.h"
#include "platform/runtime/Text.h"
#include "starter/flow/StarterTime.h"
#include "vixpublish/ShownName.h"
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
    "keygen  writes a new Ed25519 signing key (PEM, mode 0600, never over an existing file; missing\n"
    "        folders are made with mode 0700) and prints its line for the installations' machine\n"
    "        value UpdateKeys.\n"
    "build   writes SITE/update/updater.php, the signed answer, and every file of the suite tree\n"
    "        SUITE below SITE at the path of the download base BASE; --expires: days the answer\n"
    "        is valid (30); --pack: files as \"ZIP!\" and a QuickLZ block where smaller (level 1,\n"
    "        or 3); --since: only the files changed at or after that local time. One build of a\n"
    "        SITE at a time; the key file must be readable by its owner only.\n"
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
  // An option whose value may be left out ("--name", "--name=VALUE" or "--name VALUE", the
  // last only when VALUE is a whole number): nothing when the option is not given, an empty
  // text when it stands alone.
  std::optional<std::string> numberOption(const std::string& pName) {
    for (size_t i = 0; i < words_.size(); ++i) {
      if (words_[i] != pName) continue;
      std::string value;
      long taken = 1;
      if (i + 1 < words_.size() && !words_[i + 1].empty() &&
          words_[i + 1].find_first_not_of("0123456789") == std::string::npos) {
        value = words_[i + 1];
        taken = 2;
      }
      words_.erase(words_.begin() + long(i), words_.begin() + long(i) + taken);
      return value;
    }
    return option(pName);
  }
  // The remaining words, which must be exactly pCount operands.
  std::vector<std::string> operands(size_t pCount) {
    for (const std::string& w : words_) {
      if (w.rfind("--", 0) == 0) throw UsageError{"unknown option " + shownName(w)};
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

// "yyyy-mm-dd HH:MM:SS" naming a time that exists: the date reader would take "2026-02-30" as a
// day of March, and the starter writes every time back in this one form.
bool isStamp(const std::string& pText) {
  static const std::string kForm = "0000-00-00 00:00:00";
  if (pText.size() != kForm.size()) return false;
  for (size_t i = 0; i < kForm.size(); ++i) {
    if (kForm[i] == '0' ? !(pText[i] >= '0' && pText[i] <= '9') : pText[i] != kForm[i]) return false;
  }
  const std::optional<double> date = parseDate(fromUtf8(pText));
  return date && toUtf8(starter::starterStamp(*date)) == pText;
}

// A message with every control character but the line breaks between its lines shown escaped;
// the names in it are escaped where they are put in.
std::string printable(const std::string& pMessage) {
  std::string shown;
  size_t start = 0;
  for (;;) {
    const size_t end = pMessage.find('\n', start);
    shown += shownName(std::string_view(pMessage).substr(start, end - start));
    if (end == std::string::npos) return shown;
    shown += '\n';
    start = end + 1;
  }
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
  if (const auto level = pArgs.numberOption("--pack")) {
    if (!level->empty() && *level != "1" && *level != "3")
      throw UsageError{"--pack packs at level 1 or 3, not \"" + shownName(*level) + "\""};
    options.packLevel = *level == "3" ? 3 : 1;
  }
  if (const auto since = pArgs.option("--since")) {
    if (!isStamp(*since))
      throw UsageError{"--since takes a time that exists, as \"yyyy-mm-dd HH:MM:SS\", not \"" +
                       shownName(*since) + "\""};
    options.since = fromUtf8(*since);
  }
  const std::vector<std::string> operands = pArgs.operands(2);
  options.suite = operands[0];
  options.site = operands[1];
  if (options.keyFile.empty()) throw UsageError{"--key KEYFILE is missing"};
  if (options.url.empty()) {
    throw UsageError{
        "--url BASE is missing: the answer must name the address the files are fetched from, for instance "
        "https://updates.example.com/update/"};
  }
  const BuildResult result = buildSite(options);
  if (!result.leftOut.empty()) {
    std::string folders;
    for (const std::string& folder : result.leftOut)
      folders += (folders.empty() ? "" : ", ") + shownName(folder);
    std::printf(
        "vixpublish: not published, as the screen server's own output (made anew from the WebInit folder "
        "beside it at every start): %s\n",
        folders.c_str());
  }
  std::printf(
      "vixpublish: %s: %zu files (%lld bytes, %zu of them packed, %lld bytes served), list stamp %s, "
      "signed with %s\n",
      shownName(options.site).c_str(), result.files, static_cast<long long>(result.bytes), result.packed,
      static_cast<long long>(result.siteBytes), toUtf8(result.listStamp).c_str(), result.keyId.c_str());
  return 0;
}

int verify(Arguments& pArgs) {
  const std::optional<std::string> keys = pArgs.option("--keys");
  const std::vector<std::string> operands = pArgs.operands(1);
  if (!keys) throw UsageError{"--keys FILE is missing"};
  const VerifyReport report = verifySite(operands[0], *keys);
  for (const std::string& note : report.notes) std::printf("vixpublish: note: %s\n", printable(note).c_str());
  for (const std::string& problem : report.problems)
    std::fprintf(stderr, "vixpublish: %s\n", printable(problem).c_str());
  if (!report.good()) {
    const std::size_t count = report.problems.size();
    std::fprintf(stderr, "vixpublish: %s: %zu %s; installations would refuse the site or some files\n",
                 shownName(operands[0]).c_str(), count, count == 1 ? "problem" : "problems");
    return 1;
  }
  std::printf("vixpublish: %s is good: %zu files, signed with %s, valid until %s UTC\n",
              shownName(operands[0]).c_str(), report.files, report.keyId.c_str(), report.expires.c_str());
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
    throw UsageError{command.empty() ? "no command given" : "unknown command " + shownName(command)};
  } catch (const UsageError& e) {
    std::fprintf(stderr, "vixpublish: %s\n%s", printable(e.text).c_str(), kUsage);
    return 2;
  } catch (const std::exception& e) {  // a PublishError, or a failure of the system
    std::fprintf(stderr, "vixpublish: %s\n", printable(e.what()).c_str());
    return 1;
  }
}
