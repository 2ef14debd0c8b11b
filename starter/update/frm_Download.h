// The download window: fetches one address with the fields DOWNLOAD fills in, shows the
// progress of the file and of the whole series, unpacks packed replies and stores the reply.
//
// Decisions of this implementation:
// - The transfer is platform/transfer (libcurl) run from Start while window events are
//   pumped; the abort button, pressed during that time, cancels it. The address's own scheme
//   decides between HTTP and HTTPS, as any real client must (an "https://" further inside an
//   address cannot make a plain address secure). A redirect never leaves HTTPS unless
//   downloadSetup().allowHttp says so, never leads to a file, FTP or any other scheme, and
//   more than five fail the attempt. Certificates are always verified; the PEM
//   file named by VIX_CA_FILE is trusted as well. Proxies come from the usual environment
//   variables. "Accept-Encoding: identity" keeps the announced length equal to the bytes
//   received.
// - 10 seconds to connect, 10 seconds without any data and less than 1 KB a second over 30
//   seconds end an attempt (downloadSetup() in mdl_Download.h holds them); a large file that
//   keeps arriving faster is never cut off. While a quiet update's deadline is set, no transfer
//   runs past it and none starts after it.
// - Replies are byte texts (CONTENT is one byte per element) and stored byte for byte. A
//   reply to be stored that is not packed goes to the file piece by piece as it arrives and
//   is not kept in CONTENT (which stays empty then); a packed one is held until it is whole.
// - A status of 400 or more fails a file download (its error page is never stored as the
//   file); a reply that is only returned (no LOCALFILE) keeps its page, which the update
//   check reads.
// - A "ZIP!" reply whose block the decoder refuses fails the attempt. When the caller gave no
//   size, the block's unpacked size becomes `size` instead of the packed length.
// - The stored file is written to a temporary name beside the target and renamed over it,
//   so no half-written file ever stands under the target's name. With
//   downloadSetup().hashStored its bytes are hashed as they are written (storedDigest()), by a
//   worker thread that reads them back from the file (platform/updatesign/FileSha256.h), so the
//   transfer does not wait for the hash.
// - The file line lab_File keeps "- - - -"; the name of the transfer goes to the splash
//   window's file line through downloadSetup().fileLine.
// - The close box acts as the abort button and hides the window.
// - A failed attempt is noted on standard error with its reason and the address without its
//   query (which carries the installation's serial and the user's names).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/forms/Button.h"
#include "platform/forms/Form.h"
#include "platform/forms/Image.h"
#include "platform/forms/Label.h"
#include "platform/forms/PictureBox.h"
#include "platform/forms/ProgressBar.h"
#include "platform/runtime/Text.h"

namespace vix::os {
class ReplacingFile;
}
namespace vix::updatesign {
class FileSha256;
}

namespace vix::starter {

class frm_Download : public forms::Form {
 public:
  explicit frm_Download(QWidget* pOwner = nullptr);
  ~frm_Download() override;

  bool DONE = false;
  bool SUCCESS = false;
  Text UserName;
  Text PASSWORD;
  Text REMOTEFILE;
  Text LOCALFILE;
  Text LOCALFILEPLAIN;
  double size = 0;
  std::string CONTENT;
  int32_t FILECUR = 0;
  int32_t FILESTOTAL = 0;
  double SIZECUR = 0;
  double SIZETOTAL = 0;
  bool ABORTED = false;

  // Runs the transfer the fields describe; returns once it has ended (DONE is set).
  void Start();
  void CLEAR();
  void but_Abort_Click();

  // The name Start hands to the file line: pName cut to 40 characters, with the series count.
  static Text displayName(const Text& pName, int32_t pFileCur, int32_t pFilesTotal);
  // The SHA-256 of the file the last transfer stored; empty when it stored none or nothing
  // was hashed.
  const std::string& storedDigest() const { return storedDigest_; }

  forms::PictureBox* pic_Header;
  forms::Image* Image1;
  forms::Image* Image2;
  forms::Label* lab_Title;
  forms::Label* Label4;
  forms::Label* Label1;
  forms::ProgressBar* bar_Current;
  forms::Label* Label2;
  forms::ProgressBar* bar_Total;
  forms::Label* Label3;
  forms::Label* lab_File;
  forms::PictureBox* Picture2;
  forms::Button* but_Abort;

 protected:
  bool onQueryUnload() override;

 private:
  void hUpdateProgress();
  bool hReceive(std::string_view pPiece);
  void hComplete();
  // The attempt ends without a result; pWhy, when given, goes to the log after the address.
  void hFail(const std::string& pWhy);
  std::string hLoggedAddress() const;

  bool hStoreDirectly();
  bool hWrite(std::string_view pBytes);
  bool hCommit();

  std::string buffer_;
  // The stored file while it is written; its temporary goes when the attempt fails.
  std::unique_ptr<os::ReplacingFile> file_;
  std::unique_ptr<updatesign::FileSha256> hash_;
  uint64_t storedBytes_ = 0;
  std::string storedDigest_;
  bool decided_ = false;  // whether the reply goes to file_ is known
  int64_t chunkCount_ = 0;
  int64_t receivedCount_ = 0;
  double givenSize_ = 0;
};

}  // namespace vix::starter
