// The program's toolbox for single screenshots: the capture of the toolbar's monitor (with
// the cursor marker when asked) and the numbered JPEG files in the day folder.
//
// One per process (cTools::instance()); tests make their own with their own screen and clock.
//
// Chosen where the suite leaves it open, or where this build differs:
// - Before the copy the toolbar is hidden and the capture waits (at most a second, letting
//   events run) until the X server reports the toolbar's window and its window manager frame
//   unmapped, so the bar never shows in its own picture. Afterwards it is shown again when it
//   was shown before, also when the copy fails.
// - The picture is encoded as JPEG in memory (no temporary bitmap). The file is written under
//   a temporary name in the target folder (created O_EXCL) and linked to its real name, which
//   never replaces an existing file; a number taken meanwhile by another process makes the
//   search go on. No half-written picture ever carries a real name.
// - SAVE shows the notice (kind 2) only when the file was written; a failure shows the
//   message "Bildschirm konnte nicht gespeichert werden!" (empty title) and returns false. A
//   given pFile that exists already counts as a failure.
// - The day folders' base is the core object's pictures folder (XDG_PICTURES_DIR).
#pragma once

#include <QDateTime>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "platform/runtime/Text.h"
#include "suite/core/CoreMonitor.h"

namespace vix::screenserver {

class ShotScreen;

class cTools {
 public:
  // The process's one toolbox, made on first use.
  static cTools& instance();

  // The desktop's screen (DesktopShotScreen) unless a test hands in its own.
  explicit cTools(std::unique_ptr<screenserver::ShotScreen> pScreen = nullptr);
  ~cTools();
  cTools(const cTools&) = delete;
  cTools& operator=(const cTools&) = delete;

  // The monitor that holds this window is captured; it is hidden during the capture.
  QPointer<QWidget> toolbarWindow;

  // The monitor at its full pixel size, with the marker when pShowCursor; none when the
  // desktop cannot be read.
  std::optional<QImage> SCREENSHOT(bool pShowCursor);
  // Why the last SCREENSHOT could not see the screen, in German; empty after a good one.
  const Text& failure() const { return failure_; }

  // pPic as a JPEG of quality 90 in pFile, or with pFile empty under the next free number in
  // today's day folder. True when the file was written.
  bool SAVE(const QImage& pPic, const Text& pFile = {});

  // The day folder's base (ending in a slash): the user's pictures folder unless set.
  Text baseFolder;
  // The local clock; tests set their own.
  std::function<QDateTime()> clock;
  // The monitors now; empty: the core object's.
  std::function<CoreMonitors()> monitors;
  // The notice after a written file; empty: VixOSD's notice of kind 2.
  std::function<void()> notice;

  // The day folder of pDate below the base (Windows path text ending in a backslash), and
  // the file name of a number at a time.
  Text dayFolder(const QDate& pDate) const;
  static Text fileName(int32_t pNumber, const QTime& pTime);
  // The file the last successful SAVE wrote.
  const Text& lastFile() const { return lastFile_; }
  int32_t counter() const { return counter_; }
  // For tests: the counter as if that many numbers had been tried.
  void counter(int32_t pCounter) { counter_ = pCounter; }

 private:
  QDateTime hNow() const;
  Text hBaseFolder() const;
  bool hWrite(const std::string& pBytes, const Text& pFile, bool& pcTaken);

  std::unique_ptr<screenserver::ShotScreen> screen_;
  Text failure_;
  int32_t counter_ = 0;
  Text lastFile_;
};

}  // namespace vix::screenserver
