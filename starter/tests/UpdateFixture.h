// A sandbox suite for the update check: installed applications, the update server's settings
// in the machine hive, a download driver that answers from a table and writes the files it
// is given, and a progress dialog that aborts where a test says.
#pragma once

#include <sys/stat.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "corelib/cls_Registry.h"
#include "files/cls_FileTool.h"
#include "files/mdl_FileTool.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/Locale.h"
#include "starter/flow/StarterTime.h"
#include "starter/flow/cls_Starter.h"
#include "starter/tests/MainFlowFixture.h"
#include "starter/update/StarterDownload.h"
#include "starter/update/StarterProgress.h"
#include "starter/update/UpdateChecker.h"
#include "starter/update/UpdateSource.h"

namespace vix::testing {
using namespace vix::starter;

// Records one download call with all its arguments as UTF-8, so tests can check exactly what the
// checker asked for.
struct DownloadCall {
  std::string url;
  std::string local;
  double date = 0;
  int32_t size = 0, fileCur = 0, filesTotal = 0, sizeCur = 0, sizeTotal = 0;
  bool hidden = false;
  std::string user, password, plain;
};

class FakeDownload : public StarterDownload {
 public:
  std::optional<std::string> httpsAnswer;  // the query's answer over HTTPS; none: no answer
  std::optional<std::string> httpAnswer;
  std::map<std::string, std::string> files;  // file address -> content; others fail
  std::string abortAt;                       // the user aborts at this file address
  bool loadFails = false;
  std::vector<DownloadCall> calls;
  int closes = 0;
  bool aborted = false;

  void loadTest() override {
    // Error 429 carries the message that the load-failure test expects to see shown.
    if (loadFails) raise(429, "frm_Download", "ActiveX component can't create object");
  }
  Result download(const Text& pURL, const Text& pLocalFile, double pDate, int32_t pSize, int32_t pFileCur,
                  int32_t pFilesTotal, int32_t pSizeCur, int32_t pSizeTotal, bool pHidden,
                  const Text& pUserName, const Text& pPassword, const Text& pLocalFilePlain) override {
    const std::string url = toUtf8(pURL);
    // Every call is recorded before anything else, so call counts include calls made after an
    // abort.
    calls.push_back({url, toUtf8(pLocalFile), pDate, pSize, pFileCur, pFilesTotal, pSizeCur, pSizeTotal,
                     pHidden, toUtf8(pUserName), toUtf8(pPassword), toUtf8(pLocalFilePlain)});
    // Once aborted, every later call returns nothing, including queries.
    if (aborted) return Result::nothing();
    if (pLocalFile == u"DIRECT") {
      const std::optional<std::string>& answer = url.rfind("https://", 0) == 0 ? httpsAnswer : httpAnswer;
      return answer ? Result::text(fromUtf8(*answer)) : Result::nothing();
    }
    // Reaching abortAt sets aborted, so isAborted reports true from then on.
    if (url == abortAt) {
      aborted = true;
      return Result::nothing();
    }
    const auto file = files.find(url);
    if (file == files.end()) return Result::nothing();
    // Parent folders are created first, the content is written in binary with truncation, and all
    // stamps are set only when a positive date is given.
    const std::string native = winpath::toNative(pLocalFile);
    std::filesystem::create_directories(std::filesystem::path(native).parent_path());
    std::ofstream(native, std::ios::binary | std::ios::trunc) << file->second;
    if (pDate > 0) mdl_FileTool::FILEDATESET(pLocalFile, mdl_FileTool::kAllStamps, pDate);
    return Result::stored(true);
  }
  void downloadClose() override { ++closes; }
  bool isAborted() override { return aborted; }
};

// Records each window as "title: text (max)". It reports an abort while a window is open whose
// title is in abortFrom and whose value has reached the threshold for that title.
class FakeProgress : public StarterProgress {
 public:
  std::vector<std::string> opened;       // "title: text (max)"
  std::map<std::string, int> abortFrom;  // title -> the value from which the user has aborted
  std::string title;
  int value = 0;
  bool open = false;

  void openWindow(const Text& pText, const Text& pTitle, int32_t pMax) override {
    title = toUtf8(pTitle);
    opened.push_back(title + ": " + toUtf8(pText) + " (" + std::to_string(pMax) + ")");
    // Opening a window resets value to 0, so a threshold is counted from the start of that window.
    value = 0;
    open = true;
  }
  void setValue(int32_t pValue) override { value = pValue; }
  bool isAborted() override {
    const auto from = abortFrom.find(title);
    return open && from != abortFrom.end() && value >= from->second;
  }
  void closeWindow() override { open = false; }
};

class UpdateSandbox : public MainFlowSandbox {
 protected:
  // Builds a suite with the Notizen and Starter applications dated 2026-12-01. It also sets the
  // base path with a trailing backslash and stores host and serial in the machine hive, all before
  // the first starter reads its settings.
  void SetUp() override {
    MainFlowSandbox::SetUp();
    enter("suite");
    gBasePath = win("suite") + u"\\";
    file("Apps/Notizen/Bin/Notizen.exe", "2026-12-01 00:00:00", "old notes");
    file("Apps/Starter/Bin/VixStarter-1.exe", "2026-12-01 00:00:00", "old starter");
    machine(u"UpdateHost", u"updates.test");
    machine(u"Serial", u"SN 1");
    newStarter();
  }

  // The new starter receives the current download_ and progress_. Tests that replace download_
  // must call this afterwards, and SETTINGS().READ() loads the registry values written before.
  void newStarter(StarterTraits pTraits = {}) {
    starter_ = std::make_unique<cls_Starter>(pTraits, windows_, &splash_);
    starter_->setDownloader(download_);
    starter_->setProgress(progress_);
    starter_->SETTINGS().READ();
  }
  void machine(const Text& pName, const Text& pValue) {
    REGISTRY().STORE().STRINGVAL(HKEY_LOCAL_MACHINE, UpdateSource::kConfigKey + pName, pValue);
  }
  void lastUpdate(const Text& pStamp) {
    // The stamp is written under the current user, and settings are read again so the existing
    // starter sees it.
    REGISTRY().STORE().STRINGVAL(HKEY_CURRENT_USER, u"Software\\Morvane\\Tools\\Starter\\LastUpdateCheck",
                                 pStamp);
    starter_->SETTINGS().READ();
  }
  std::string lastUpdate() {
    // Returns "-" when no stamp is stored.
    return toUtf8(REGISTRY().READ().STRINGVAL(
        HKEY_CURRENT_USER, u"Software\\Morvane\\Tools\\Starter\\LastUpdateCheck", u"-", 1000));
  }
  // A file below the suite with the local time pStamp ("yyyy-mm-dd HH:MM:SS").
  void file(const std::string& pRelative, const std::string& pStamp, const std::string& pText = "old") {
    program(pRelative, 0, pText);
    // parseDate is dereferenced, so pStamp must be a readable stamp.
    mdl_FileTool::FILEDATESET(win("suite/" + pRelative), mdl_FileTool::kAllStamps,
                              *parseDate(fromUtf8(pStamp)));
  }
  std::string content(const std::string& pRelative) { return readFile(folder_.at("suite/" + pRelative)); }
  bool exists(const std::string& pRelative) {
    return std::filesystem::exists(folder_.at("suite/" + pRelative));
  }
  std::string stampOf(const std::string& pRelative) {
    return toUtf8(starterStamp(FILETOOL().DATETIME(win("suite/" + pRelative))));
  }

  // An answer of CR LF lines.
  static std::string answer(const std::vector<std::string>& pLines) {
    std::string text;
    // Every line, including the last, ends with CR LF, which matches the trailing empty entry in
    // the parsed lists.
    for (const std::string& line : pLines) text += line + "\r\n";
    return text;
  }
  // A file line: stamp TAB path TAB size.
  static std::string line(const std::string& pStamp, const std::string& pPath,
                          const std::string& pSize = "10") {
    // The size defaults to "10" so that most rows carry a numeric size.
    return pStamp + "\t" + pPath + "\t" + pSize;
  }
  // Runs the starter's UPDATECHECK with whatever fakes and registry values the test has set.
  bool check() { return starter_->UPDATECHECK(); }

  // These are shared pointers so the starter and the test hold the same fake and the test can
  // inspect its calls.
  std::shared_ptr<FakeDownload> download_ = std::make_shared<FakeDownload>();
  std::shared_ptr<FakeProgress> progress_ = std::make_shared<FakeProgress>();
};

}  // namespace vix::testing
