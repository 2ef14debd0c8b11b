/*
 * Adapts the download driver to the StarterDownload seam. Each download call lends the driver its
 * settings from the starter through a SetupScope and puts them back afterwards, then turns the
 * driver's Variant into a Result. quietBound sets the driver's shared deadline, isAborted reads
 * its process-wide abort flag, and storedDigest reports the driver's last digest.
 */
#include "starter/update/WindowDownload.h"

#include <chrono>
#include <exception>

#include "platform/runtime/Error.h"
#include "platform/runtime/Variant.h"
#include "starter/flow/StarterContext.h"
#include "starter/update/UpdateSource.h"
#include "starter/update/mdl_Download.h"

#include "starter/update/frm_Download.h"

namespace vix::starter {

namespace {

// The driver's file line, unpacking, redirects and hashing for one download, put back
// afterwards: the driver's setup outlives the starter that lends it its splash window.
class SetupScope {
 public:
  // saved_ copies the whole setup before any field changes, so the destructor can return exactly
  // what was there.
  SetupScope(StarterContext& prStarter, bool pHashStored) : saved_(downloadSetup()) {
    downloadSetup().fileLine = [&prStarter](const Text& pText) { prStarter.SHOWFILE(pText); };
    downloadSetup().unpack = !prStarter.traits().alt();
    downloadSetup().allowHttp = UpdateSource::read().allowHttp;
    downloadSetup().hashStored = pHashStored;
  }
  SetupScope(const SetupScope&) = delete;
  SetupScope& operator=(const SetupScope&) = delete;
  // Only the four fields set above are restored, so a deadline set by quietBound outlives each
  // download.
  ~SetupScope() {
    downloadSetup().fileLine = std::move(saved_.fileLine);
    downloadSetup().unpack = saved_.unpack;
    downloadSetup().allowHttp = saved_.allowHttp;
    downloadSetup().hashStored = saved_.hashStored;
  }

 private:
  DownloadSetup saved_;
};

}  // namespace

WindowDownload::WindowDownload(StarterContext& prStarter) : starter_(prStarter) {}

// downloadWindow() creates and loads the window if none exists, and DOWNLOADCLOSE destroys it
// again. A VixError passes through unchanged; any other exception becomes kCannotCreate.
void WindowDownload::loadTest() {
  try {
    downloadWindow().hide();
    vix::starter::DOWNLOADCLOSE();
  } catch (const VixError&) {
    throw;
  } catch (const std::exception& error) {
    raise(err::kCannotCreate, "frm_Download", error.what());
  }
}

StarterDownload::Result WindowDownload::download(const Text& pURL, const Text& pLocalFile, double pDate,
                                                 int32_t pSize, int32_t pFileCur, int32_t pFilesTotal,
                                                 int32_t pSizeCur, int32_t pSizeTotal, bool pHidden,
                                                 const Text& pUserName, const Text& pPassword,
                                                 const Text& pLocalFilePlain) {
  const SetupScope scope(starter_, hashStored_);
  const Variant result =
      vix::starter::DOWNLOAD(pURL, pLocalFile, pDate, pSize, pFileCur, pFilesTotal, pSizeCur, pSizeTotal,
                             pHidden, pUserName, pPassword, pLocalFilePlain);
  // Text comes from a "DIRECT" fetch, and Boolean from a stored file. Empty comes from an abort or
  // from every attempt failing.
  if (result.isText()) return Result::text(result.toText());
  if (result.isEmpty()) return Result::nothing();
  return Result::stored(result.toBool());
}

void WindowDownload::downloadClose() {
  vix::starter::DOWNLOADCLOSE();
}

bool WindowDownload::isAborted() {
  return gDownloadAborted;
}

void WindowDownload::hashStoredFiles(bool pOn) {
  hashStored_ = pOn;
}

void WindowDownload::quietBound(bool pOn) {
  if (pOn) {
    // With the default quietWhole of ten minutes, transfers may run until ten minutes from now.
    // Passing false clears the deadline.
    downloadSetup().deadline = std::chrono::steady_clock::now() + downloadSetup().quietWhole;
  } else {
    downloadSetup().deadline.reset();
  }
}

bool WindowDownload::quietTimeUp() {
  return vix::starter::quietTimeUp();
}

// The argument is not consulted: this is the digest of whichever download last succeeded.
std::string WindowDownload::storedDigest(const Text&) {
  return lastStoredDigest();
}

}  // namespace vix::starter
