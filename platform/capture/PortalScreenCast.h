// The screen through the desktop portal's screen cast: one session for all monitors
// (monitor sources, the cursor as metadata where the portal offers it, persisted), each
// stream read by a PipeWireStream whose newest frame a picture copies.
//
// The session asks for persistence: the restore token of each start goes to the token store
// and is offered at the next start, so that the desktop asks its user once, not at every
// start. A monitor is found among the streams by its position and size. Until a stream's
// first frame comes (the cast sends frames for changes only) the portal's screenshot stands
// in. A session whose streams end (the portal stopped) fails its pictures, and a new one is
// asked for at most every few seconds.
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

  Way way() const override { return Way::ScreenCast; }
  bool picture(const Area& pArea, QImage& prOut) override;
  std::optional<QPoint> pointer() override;
  Text failure() const override { return failure_; }

  // The stream that shows pArea: the one at its position with its size, else the only one
  // of its size, else the only stream; nullopt when none fits.
  static std::optional<size_t> streamFor(const std::vector<CastStream>& pStreams, const Area& pArea);

 private:
  bool hStart();
  void hStop();

  TokenStore tokens_;
  QDBusConnection bus_;
  QString session_;
  std::vector<CastStream> streams_;
  std::vector<std::unique_ptr<PipeWireStream>> readers_;
  bool started_ = false;
  bool cursorMetadata_ = false;
  QDeadlineTimer retry_;
  std::optional<size_t> last_;
  std::unique_ptr<ScreenSource> screenshot_;
  Text failure_;
};

}  // namespace vix::capture
