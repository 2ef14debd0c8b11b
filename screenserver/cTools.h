// The program's toolbox for single screenshots: the capture of the toolbar's monitor (with
// the cursor marker when asked) and the numbered JPEG files in the day folder.
//
// One per process (cTools::instance()); tests make their own with their own screen and clock.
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

namespace vix {

class tmp_ServerShotScreen;

class cTools {
 public:
  // The process's one toolbox, made on first use.
  static cTools& instance();

  // The X server's screen unless a test hands in its own.
  explicit cTools(std::unique_ptr<tmp_ServerShotScreen> pScreen = nullptr);
  ~cTools();
  cTools(const cTools&) = delete;
  cTools& operator=(const cTools&) = delete;

  // The monitor that holds this window is captured; it is hidden during the capture.
  QPointer<QWidget> TOOLBARWINDOW;

  // The monitor at its full pixel size, with the marker when pShowCursor; none when the
  // desktop cannot be read.
  std::optional<QImage> SCREENSHOT(bool pShowCursor);

  // pPic as a JPEG of quality 90 in pFile, or with pFile empty under the next free number in
  // today's day folder. True when the file was written.
  bool SAVE(const QImage& pPic, const Text& pFile = {});

  // The day folder's base (ending in a slash): the user's pictures folder unless set.
  Text BASEFOLDER;
  // The local clock; tests set their own.
  std::function<QDateTime()> clock;
  // The file the last successful SAVE wrote.
  const Text& LASTFILE() const { return lastFile_; }
  int32_t COUNTER() const { return counter_; }

 private:
  std::unique_ptr<tmp_ServerShotScreen> screen_;
  int32_t counter_ = 0;
  Text lastFile_;
};

}  // namespace vix
