#include "starter/update/frm_Download.h"

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <system_error>

#include "files/cls_FileTool.h"
#include "platform/os/SafeFile.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/Trap.h"
#include "platform/transfer/Transfer.h"
#include "platform/updatesign/FileSha256.h"
#include "platform/winpath/WinPath.h"
#include "starter/update/mdl_Download.h"
#include "starter/update/mdl_ZIP.h"
#include "starter/windows/InstallArtwork.h"

#include "platform/forms/Controls.h"
#include "platform/forms/Fonts.h"
#include "platform/forms/IconTheme.h"
#include "starter/windows/StarterForms.h"

namespace vix::starter {

namespace {

constexpr int kClientWidth = 402;   // 6030 twips
constexpr int kClientHeight = 243;  // 3645 twips
constexpr int kHeaderHeight = 62;
constexpr int kBarHeight = 45;
constexpr int kMargin = 14;
constexpr int kFieldLeft = 110;
constexpr int kIconSize = 22;
constexpr size_t kNameLength = 40;
// Room made at once for an announced reply; a larger announcement grows the buffer as the
// bytes really arrive, so a false length cannot claim memory.
constexpr int64_t kReserveLimit = 64LL << 20;

forms::Image* headerImage(QWidget& prParent, const char* pName, const char* pIcon, int pLeft) {
  auto* image = new forms::Image(&prParent);
  forms::nameControl(*image, QString::fromLatin1(pName));
  image->setGeometry(pLeft, (kHeaderHeight - kIconSize) / 2, kIconSize, kIconSize);
  image->setStretch(true);
  image->setPixmap(forms::themeIcon(QString::fromLatin1(pIcon), kIconSize));
  return image;
}

forms::ProgressBar* progressBar(QWidget& prParent, const char* pName, int pTop) {
  auto* bar = new forms::ProgressBar(&prParent);
  forms::nameControl(*bar, QString::fromLatin1(pName));
  bar->setGeometry(kFieldLeft, pTop, kClientWidth - kFieldLeft - kMargin, 17);
  bar->setMin(0);
  bar->setMax(100);
  return bar;
}

// A bar's new position, or nothing when the quotient cannot be formed or leaves the range.
void setShare(forms::ProgressBar& prBar, double pWhole, double pPart) {
  if (pWhole == 0) return;
  const double share = 100.0 / pWhole * pPart;
  if (!(share >= 0 && share <= 100)) return;
  trap("starter", [&] { prBar.setValue(static_cast<float>(share)); });
}

}  // namespace

frm_Download::frm_Download(QWidget* pOwner) : Form(QStringLiteral("frm_Download"), pOwner) {
  hToolWindow(*this, QStringLiteral("Download"), 6030, 3645);
  setStartPosition(pOwner ? StartPosition::CentreOwner : StartPosition::CentreScreen);

  pic_Header = hHeaderPicture(*this, kClientWidth, kHeaderHeight, QStringLiteral("folder-download"));
  Image1 = headerImage(*pic_Header, "Image1", "network-receive", kClientWidth - 2 * kIconSize - 2 * kMargin);
  Image2 = headerImage(*pic_Header, "Image2", "document-save", kClientWidth - kIconSize - kMargin);
  lab_Title =
      hFormLabel(*pic_Header, "lab_Title", QStringLiteral("Download läuft"), QRect(kMargin, 21, 280, 20));
  lab_Title->setFont(forms::font(QStringLiteral("Tahoma"), 9.75, true));
  forms::setForeColor(*lab_Title, QColor(0x1e, 0x1e, 0x1e));

  const QFont tahoma = forms::font(QStringLiteral("Tahoma"), 8.25, false);
  Label4 =
      hFormLabel(*this, "Label4", QStringLiteral("Die Dateien für das Update werden nun heruntergeladen."),
                 QRect(kMargin, 72, kClientWidth - 2 * kMargin, 18));
  Label1 = hFormLabel(*this, "Label1", QStringLiteral("Aktuelle Datei:"), QRect(kMargin, 100, 92, 17));
  bar_Current = progressBar(*this, "bar_Current", 100);
  Label2 = hFormLabel(*this, "Label2", QStringLiteral("Gesamt:"), QRect(kMargin, 126, 92, 17));
  bar_Total = progressBar(*this, "bar_Total", 126);
  Label3 = hFormLabel(*this, "Label3", QStringLiteral("Lade Datei:"), QRect(kMargin, 152, 92, 17));
  lab_File = hFormLabel(*this, "lab_File", QStringLiteral("- - - -"),
                        QRect(kFieldLeft, 152, kClientWidth - kFieldLeft - kMargin, 17));
  for (forms::Label* label : {Label4, Label1, Label2, Label3, lab_File}) label->setFont(tahoma);

  Picture2 = new forms::PictureBox(this);
  forms::nameControl(*Picture2, QStringLiteral("Picture2"));
  Picture2->setGeometry(0, kClientHeight - kBarHeight, kClientWidth, kBarHeight);
  hPaintButtonBar(Picture2->image());
  but_Abort = hBarButton(*Picture2, "but_Abort", QStringLiteral("&Abbruch"), kClientWidth - 92 - kMargin);
  but_Abort->setFont(tahoma);
  setCancelButton(but_Abort);
  connect(but_Abort, &forms::Button::clicked, this, [this] { but_Abort_Click(); });
}

frm_Download::~frm_Download() = default;

Text frm_Download::displayName(const Text& pName, int32_t pFileCur, int32_t pFilesTotal) {
  Text name = pName.size() > kNameLength ? u"..." + pName.substr(pName.size() - (kNameLength - 3)) : pName;
  if (pFilesTotal > 0) {
    name +=
        u" (" + fromUtf8(std::to_string(pFileCur)) + u" von " + fromUtf8(std::to_string(pFilesTotal)) + u")";
  }
  return name;
}

void frm_Download::CLEAR() {
  buffer_ = std::string();
  // The hash's worker reads through the file's descriptor: it goes first.
  hash_.reset();
  file_.reset();
  decided_ = false;
  chunkCount_ = 0;
  receivedCount_ = 0;
}

void frm_Download::hUpdateProgress() {
  if (SIZETOTAL == 0) SIZETOTAL = size;
  setShare(*bar_Total, SIZETOTAL, static_cast<double>(receivedCount_) + SIZECUR);
  setShare(*bar_Current, size, static_cast<double>(receivedCount_));
}

// A reply for a file that does not begin with the packed mark is written as it comes.
bool frm_Download::hStoreDirectly() {
  return !LOCALFILE.empty() && !(downloadSetup().unpack && buffer_.compare(0, 4, "ZIP!") == 0);
}

bool frm_Download::hWrite(std::string_view pBytes) {
  try {
    if (!file_) {
      FILETOOL().MAKEDIR(LOCALFILE, false);
      file_ = std::make_unique<os::ReplacingFile>(winpath::toNative(LOCALFILE));
      storedBytes_ = 0;
      if (downloadSetup().hashStored) hash_ = std::make_unique<updatesign::FileSha256>(file_->fd());
    }
    file_->write(pBytes);
    storedBytes_ += pBytes.size();
    if (hash_) hash_->grown(storedBytes_);
    return true;
  } catch (const VixError& e) {
    std::cerr << "Download of " << hLoggedAddress() << " not stored: " << e.description() << "\n";
    return false;
  } catch (const std::system_error& e) {
    std::cerr << "Download of " << hLoggedAddress() << " not hashed: " << e.what() << "\n";
    return false;
  }
}

bool frm_Download::hReceive(std::string_view pPiece) {
  receivedCount_ += static_cast<int64_t>(pPiece.size());
  ++chunkCount_;
  if (decided_ && file_) return hWrite(pPiece);
  if (buffer_.empty() && size > 0) {
    buffer_.reserve(static_cast<size_t>(std::min<double>(size, kReserveLimit)));
  }
  buffer_.append(pPiece);
  if (!decided_ && buffer_.size() >= 4) {
    decided_ = true;
    if (hStoreDirectly()) {
      const bool written = hWrite(buffer_);
      buffer_ = std::string();
      return written;
    }
  }
  return true;
}

void frm_Download::Start() {
  CLEAR();
  storedDigest_.clear();
  givenSize_ = size;
  const Text& name = !LOCALFILEPLAIN.empty() ? LOCALFILEPLAIN : !LOCALFILE.empty() ? LOCALFILE : REMOTEFILE;
  const DownloadSetup& setup = downloadSetup();
  if (setup.fileLine) setup.fileLine(displayName(name, FILECUR, FILESTOTAL));
  hUpdateProgress();

  transfer::Options options;
  options.connectTimeout = setup.connectTimeout;
  // The exact silence bound for a stall (curl's averaged speed lets one run for seconds longer
  // after a last burst of data), and curl's speed bound for a trickle.
  options.idleTimeout = setup.stallTime;
  options.lowSpeedBytes = setup.lowSpeedBytes;
  options.lowSpeedTime = setup.lowSpeedTime;
  bool cutByDeadline = false;
  if (setup.deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*setup.deadline -
                                                                            std::chrono::steady_clock::now());
    if (left.count() <= 0) return hFail("not started: the quiet update's time is up");
    cutByDeadline = left < options.wholeWait;
    options.wholeWait = std::min(options.wholeWait, left);
  }
  if (const char* ca = getenv("VIX_CA_FILE"); ca && *ca) options.extraCaFile = ca;
  options.userName = toUtf8(UserName);
  options.password = toUtf8(PASSWORD);
  options.headers = {"Accept-Encoding: identity"};
  // The caller decides whether a plain address may be fetched; where it leads is decided here.
  options.schemes = "http,https";
  options.redirectSchemes = setup.allowHttp ? "https,http" : "https";
  options.maxRedirects = DownloadSetup::kMaxRedirects;
  options.keepErrorBody = LOCALFILE.empty();
  if (LOCALFILE.empty()) options.maxBodySize = DownloadSetup::kMostReplyBytes;
  options.progress =
      [this, shown = std::chrono::steady_clock::time_point()](const transfer::Progress& pProgress) mutable {
        if (pProgress.state == transfer::State::Receiving || pProgress.state == transfer::State::Complete) {
          // The announced length stands in for a size the caller did not give.
          if (size == 0 && pProgress.expected > 0) size = static_cast<double>(pProgress.expected);
          // The bars follow at most fifty times a second: each move repaints them at once, and on a
          // fast line that would cost the transfer a good part of its speed.
          const auto now = std::chrono::steady_clock::now();
          if (pProgress.state == transfer::State::Complete || now - shown >= std::chrono::milliseconds(20)) {
            shown = now;
            hUpdateProgress();
          }
        }
        return !ABORTED;
      };

  transfer::Result result;
  if (!ABORTED) {
    result = transfer::fetch(
        toUtf8(REMOTEFILE), [this](std::string_view pPiece) { return hReceive(pPiece); }, options);
  }
  if (ABORTED) return hFail({});
  // A page with an error status is a reply only where the content is wanted.
  const bool replied = result.ok() || (LOCALFILE.empty() && result.failure == transfer::Failure::Server &&
                                       result.status >= 400);
  if (!replied) {
    if (cutByDeadline && result.failure == transfer::Failure::Timeout && quietTimeUp())
      result.message = "the quiet update's time ran out";
    return hFail("failed: " + result.message);
  }
  hComplete();
}

void frm_Download::hFail(const std::string& pWhy) {
  if (!pWhy.empty()) std::cerr << "Download of " << hLoggedAddress() << " " << pWhy << "\n";
  SUCCESS = false;
  DONE = true;
  CLEAR();
}

std::string frm_Download::hLoggedAddress() const {
  // The query carries the installation's serial and the user's names: not for a log.
  const std::string address = toUtf8(REMOTEFILE);
  return address.substr(0, address.find('?'));
}

void frm_Download::hComplete() {
  DONE = true;
  if (file_ || (!decided_ && hStoreDirectly())) {
    // Stored as it came; a reply too short to tell is written now.
    CONTENT.clear();
    SUCCESS = (file_ || hWrite(buffer_)) && hCommit();
    CLEAR();
    return;
  }
  CONTENT = std::move(buffer_);
  buffer_ = std::string();
  if (downloadSetup().unpack && CONTENT.compare(0, 4, "ZIP!") == 0) {
    try {
      const std::string_view packed = std::string_view(CONTENT).substr(4);
      if (givenSize_ == 0) size = mdl_ZIP::UNZIPSIZE(packed);
      CONTENT = mdl_ZIP::UNZIP(packed);
    } catch (const VixError& e) {
      CONTENT.clear();
      return hFail("refused: " + e.description());
    }
  }
  SUCCESS = true;
  if (!LOCALFILE.empty()) SUCCESS = hWrite(CONTENT) && hCommit();
  CLEAR();
}

bool frm_Download::hCommit() {
  try {
    const std::string digest = hash_ ? hash_->finish().value_or(std::string()) : std::string();
    file_->commit();
    storedDigest_ = digest;
    return true;
  } catch (const VixError& e) {
    std::cerr << "Download of " << hLoggedAddress() << " not stored: " << e.description() << "\n";
    return false;
  }
}

void frm_Download::but_Abort_Click() {
  // The running transfer sees the flag at its next piece or progress round and stops.
  SUCCESS = false;
  ABORTED = true;
  DONE = true;
}

bool frm_Download::onQueryUnload() {
  but_Abort_Click();
  hide();
  return false;
}

}  // namespace vix::starter
