// The download driver: fetches an address through the one download window, up to five
// attempts, and gives back the reply or stores it to a file with its size test and time.
//
// Decisions of this implementation:
// - The result is a Variant: the reply as text (each byte one character of the ANSI code
//   page, so every byte comes back) for "DIRECT", a Boolean for a target file, Empty for no
//   value.
// - What the driver takes from its program, and the waits that tests shorten, are in
//   downloadSetup(): the splash window's file line, whether "ZIP!" replies are unpacked
//   (VixStarterAlt uses them as received), the 10-second connect and stall bounds, the least
//   speed (1 KB/s over 30 seconds) below which an attempt has crawled to a stop and ends as a
//   stalled one does, the 1-second pause between attempts, whether redirects may lead to plain
//   HTTP, whether the bytes of a stored file are hashed (SHA-256) while they are written, so
//   that checking a file against its digest costs no second pass over it, and the moment past
//   which no transfer of a quiet update runs (the update check sets it through WindowDownload).
// - The window is made (loaded) on first use and destroyed by DOWNLOADCLOSE, which returns
//   every field to its first value.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/runtime/Text.h"
#include "platform/runtime/Variant.h"

namespace vix::starter {

class frm_Download;

// Set when the user aborted a transfer; stays set for the rest of the process.
inline bool gDownloadAborted = false;

struct DownloadSetup {
  // The splash window's file line (cls_Starter.SHOWFILE); nothing is shown without one.
  std::function<void(const Text&)> fileLine;
  bool unpack = true;
  std::chrono::milliseconds connectTimeout{std::chrono::seconds(10)};
  // No data for this long ends an attempt.
  std::chrono::milliseconds stallTime{std::chrono::seconds(10)};
  // Less than lowSpeedBytes a second over lowSpeedTime ends an attempt too: a trickle never
  // trips the stall bound, and every real update server is faster than this.
  long lowSpeedBytes = 1024;
  std::chrono::seconds lowSpeedTime{30};
  // The whole quiet update check and installation of a start (WindowDownload::quietBound
  // sets deadline from it while such a check runs). Past the deadline a running transfer ends, no attempt
  // starts, and the start goes on as when the server cannot be reached.
  std::chrono::milliseconds quietWhole{std::chrono::minutes(10)};
  std::optional<std::chrono::steady_clock::time_point> deadline;
  double retryWaitSeconds = 1;
  // Redirects lead only to "https://" addresses, to "http://" ones too when this is set (the
  // update's "UpdateAllowHttp"), at most kMaxRedirects of them, for the query and every file.
  bool allowHttp = false;
  static constexpr long kMaxRedirects = 5;
  // A reply kept in memory ("DIRECT", the update answer) fails when it is larger: an answer
  // of 20,000 lines is under 2 MB.
  static constexpr int64_t kMostReplyBytes = 16 * 1024 * 1024;
  bool hashStored = false;
};
DownloadSetup& downloadSetup();

// With downloadSetup().hashStored, the SHA-256 (lower-case hex) of the file the last successful
// download stored, as stored (after unpacking); empty otherwise.
const std::string& lastStoredDigest();

// Whether downloadSetup().deadline is set and has passed.
bool quietTimeUp();

// The one download window, loaded (not shown) when it does not exist yet.
frm_Download& downloadWindow();

// pURL: "\" become "/". pLocalFile: "DIRECT", a target ("/" become "\"; without ":" below
// gBasePath) or empty (the address serves as the name). pDate: the stored file's three times
// (0: none). pSize: expected bytes (0: not given).
Variant DOWNLOAD(const Text& pURL, const Text& pLocalFile, double pDate, int32_t pSize, int32_t pFileCur,
                 int32_t pFilesTotal, int32_t pSizeCur, int32_t pSizeTotal, bool pHidden,
                 const Text& pUserName, const Text& pPassword, const Text& pLocalFilePlain);

// Unloads the download window; errors are ignored.
void DOWNLOADCLOSE();

}  // namespace vix::starter
