// The program's download driver (mdl_Download with its window frm_Download) behind the update
// check's seam: the splash window's file line and the unpacking of "ZIP!" replies (not in
// VixStarterAlt) are set from the starter it serves, and whether redirects may lead to plain
// HTTP from the update source's "UpdateAllowHttp"; stored files are hashed as they are written
// while the update installation asks for it (hashStoredFiles); a quiet check's bound is the
// driver's deadline.
#pragma once

#include "starter/update/StarterDownload.h"

namespace vix::starter {

class StarterContext;

class WindowDownload : public StarterDownload {
 public:
  explicit WindowDownload(StarterContext& prStarter);

  void loadTest() override;
  Result download(const Text& pURL, const Text& pLocalFile, double pDate, int32_t pSize, int32_t pFileCur,
                  int32_t pFilesTotal, int32_t pSizeCur, int32_t pSizeTotal, bool pHidden,
                  const Text& pUserName, const Text& pPassword, const Text& pLocalFilePlain) override;
  void downloadClose() override;
  bool isAborted() override;
  void hashStoredFiles(bool pOn) override;
  // The deadline of downloadSetup(), set downloadSetup().quietWhole from now.
  void quietBound(bool pOn) override;
  bool quietTimeUp() override;
  // The digest the download window made while it wrote the file.
  std::string storedDigest(const Text& pLocalFile) override;

 private:
  StarterContext& starter_;
  bool hashStored_ = false;
};

}  // namespace vix::starter
