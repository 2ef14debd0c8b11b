// The screen through the desktop portal's screen cast: one session for all monitors
// (monitor sources, the cursor as metadata where the portal offers it, persisted), each
// stream read by a PipeWireStream whose newest frame a picture copies.
//
// The session asks for persistence: the restore token of each start goes to the token store
// and is offered at the next start, so that the desktop asks its user once, not at every
// start. A monitor is found among the streams by its position and size. Until a stream's
// first frame comes (the cast sends frames for changes only) the portal's screenshot stands
// in.
//
// A cast that does not work gives way to the portal's screenshot: one refused at its start
// (as the wlroots portal without a GPU refuses every one), one whose streams the portal
// ended, one whose stream stopped streaming and stays stopped. From then on every picture is
// a single screenshot, for as long as this source lives, and notice says why; a new source
// (the program's next start) tries the cast again. A refused cast gives way at once, whatever
// its first screenshot does: each picture then tries a screenshot and fails with the
// screenshot's own reason. Otherwise, where the screenshot fails too, the picture fails with
// the cast's reason (a portal that has gone may come back), and both are tried again at most
// every few seconds. A stored token the portal rejects outright is forgotten.
#pragma once

#include <QDBusConnection>
#include <QDeadlineTimer>

#include <memory>
#include <vector>

#include "platform/capture/PipeWireStream.h"
#include "platform/capture/ScreenSource.h"

namespace vix::capture {

// One stream of the session: its PipeWire node and the monitor it shows.
struct CastStream {
  uint32_t node = 0;
  Area area;
  bool placed = false;  // the portal told the position, not only the size
};

class PortalScreenCast : public ScreenSource {
 public:
  explicit PortalScreenCast(TokenStore pTokens);
  ~PortalScreenCast() override;

  // True when the session bus's portal offers the screen cast with persistence.
  static bool offered();

  Way way() const override { return single_ ? Way::Screenshot : Way::ScreenCast; }
  bool picture(const Area& pArea, QImage& prOut) override;
  std::optional<QPoint> pointer() override;
  Text failure() const override { return failure_; }
  Text notice() const override { return notice_; }

  // The stream that shows pArea: the one at its position with its size, else the only one
  // of its size, else the only stream; nullopt when none fits.
  static std::optional<size_t> streamFor(const std::vector<CastStream>& pStreams, const Area& pArea);
  // One reader for each stream, in the same order, each over a remote of its own copied
  // from pRemote; a stream whose remote cannot be copied gets a reader that has failed.
  static std::vector<std::unique_ptr<PipeWireStream>> openReaders(int pRemote,
                                                                  const std::vector<CastStream>& pStreams);
  // The pointer in screen pixels from the cursor's position on a stream's frame of size
  // pFrame that shows the monitor pArea: a scaled output streams more pixels than the
  // monitor has, and the pointer scales with the picture.
  static QPoint pointerOnScreen(QPoint pCursor, QSize pFrame, const Area& pArea);

 private:
  bool hStart();
  void hStop();
  // Why the started cast no longer works; empty while it does.
  Text hLost() const;
  // The picture from a single screenshot in place of the cast that failed for pWhy (a copy:
  // the reason may be failure_ itself): from now on when it works, else the picture fails
  // for pWhy.
  bool hGiveWay(Text pWhy, const Area& pArea, QImage& prOut);
  // Single screenshots from now on, whether or not this picture's works.
  bool hGiveWayForGood(Text pWhy, const Area& pArea, QImage& prOut);
  bool hScreenshot(const Area& pArea, QImage& prOut);

  TokenStore tokens_;
  QDBusConnection bus_;
  QString session_;
  std::vector<CastStream> streams_;
  std::vector<std::unique_ptr<PipeWireStream>> readers_;
  bool started_ = false;
  bool cursorMetadata_ = false;
  QDeadlineTimer retry_;
  std::optional<size_t> last_;
  Area lastArea_;
  std::unique_ptr<ScreenSource> screenshot_;
  bool single_ = false;  // the cast gave way: every picture is a screenshot
  Text failure_;
  Text notice_;
};

}  // namespace vix::capture
