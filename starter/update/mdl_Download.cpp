#include "starter/update/mdl_Download.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "files/cls_FileTool.h"
#include "files/cls_Time.h"
#include "files/mdl_FileTool.h"
#include "platform/os/CopyFile.h"
#include "platform/os/FileTools.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/Pump.h"
#include "platform/runtime/Trap.h"
#include "platform/winpath/WinPath.h"
#include "starter/flow/mdl_Startup.h"

#include "platform/forms/Application.h"
#include "starter/update/frm_Download.h"

namespace vix::starter {

namespace {

constexpr int kAttempts = 5;

// Not destroyed with the statics at exit: Qt's own may be gone by then. A window still loaded
// when the process ends stays reachable, and the process takes it along.
frm_Download*& window() {
  static frm_Download* instance = nullptr;
  return instance;
}

Text replaced(Text pText, char16_t pFrom, char16_t pTo) {
  std::replace(pText.begin(), pText.end(), pFrom, pTo);
  return pText;
}

}  // namespace

DownloadSetup& downloadSetup() {
  static DownloadSetup setup;
  return setup;
}

namespace {

std::string& storedDigest() {
  static std::string digest;
  return digest;
}

}  // namespace

const std::string& lastStoredDigest() {
  return storedDigest();
}

bool quietTimeUp() {
  const auto& deadline = downloadSetup().deadline;
  return deadline && std::chrono::steady_clock::now() >= *deadline;
}

frm_Download& downloadWindow() {
  if (!window()) {
    forms::ensureApplication();
    auto form = std::make_unique<frm_Download>();
    form->load();
    window() = form.release();
  }
  return *window();
}

void DOWNLOADCLOSE() {
  trap("starter", [] { delete std::exchange(window(), nullptr); });
}

Variant DOWNLOAD(const Text& pURL, const Text& pLocalFile, double pDate, int32_t pSize, int32_t pFileCur,
                 int32_t pFilesTotal, int32_t pSizeCur, int32_t pSizeTotal, bool pHidden,
                 const Text& pUserName, const Text& pPassword, const Text& pLocalFilePlain) {
  const Text url = replaced(pURL, u'\\', u'/');
  Text local = replaced(pLocalFile.empty() ? pURL : pLocalFile, u'/', u'\\');
  const bool direct = local == u"DIRECT";
  if (!direct && local.find(u':') == Text::npos) local = gBasePath + local;

  storedDigest().clear();
  for (int attempt = 1; attempt <= kAttempts; ++attempt) {
    if (attempt > 1 && quietTimeUp()) break;
    if (attempt > 1) cls_Time().WAIT(downloadSetup().retryWaitSeconds, true);
    frm_Download& form = downloadWindow();
    form.DONE = false;
    form.SUCCESS = false;
    form.UserName = pUserName;
    form.PASSWORD = pPassword;
    form.REMOTEFILE = url;
    form.LOCALFILE = direct ? Text() : local;
    form.LOCALFILEPLAIN = pLocalFilePlain;
    form.size = pSize;
    form.FILECUR = pFileCur;
    form.FILESTOTAL = pFilesTotal;
    form.SIZECUR = pSizeCur;
    form.SIZETOTAL = pSizeTotal;
    if (pHidden) {
      form.hide();
    } else {
      form.showModeless();
    }
    form.Start();
    // Start returns with DONE set; the loop stays for a transfer that ends through events.
    while (!form.DONE && !form.ABORTED) waitFor(std::chrono::milliseconds(10));
    if (form.ABORTED) {
      gDownloadAborted = true;
      return Variant();
    }
    if (!form.SUCCESS) continue;
    if (direct) return Variant(fromAnsi(form.CONTENT));
    if (!FILETOOL().EXISTS(local)) return Variant(false);
    if (form.size > 0 && FILETOOL().size(local) < form.size) {
      // Removed by its own name: the file tools' delete would read wildcards in it.
      os::removeFile(winpath::toNative(local));
      continue;
    }
    if (pDate > 0) {
      try {
        mdl_FileTool::FILEDATESET(local, mdl_FileTool::kAllStamps, pDate);
      } catch (const VixError&) {
        // The file is complete; it only keeps the time it was written at.
      }
    }
    storedDigest() = form.storedDigest();
    return Variant(true);
  }
  return Variant();
}

}  // namespace vix::starter
