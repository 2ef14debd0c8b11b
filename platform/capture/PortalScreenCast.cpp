/*
 * Drives the portal's screen cast lazily from picture(): hStart creates a session, selects every
 * monitor, starts it and opens one PipeWire remote, and openReaders gives each stream its own copy
 * of that remote. picture() then finds the stream for the requested area, copies its newest frame
 * and scales it to the monitor. When the cast fails, PortalScreenshot stands in through hGiveWay
 * or hGiveWayForGood. State shared between calls: started_, single_, failure_ and the retry_
 * deadline. hStop resets all of it and closes the session, and both hStart and the destructor call
 * it first.
 */
#include "platform/capture/PortalScreenCast.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>

#include <fcntl.h>

#include <algorithm>
#include <cmath>

#include "platform/capture/PortalRequest.h"
#include "platform/capture/PortalScreenshot.h"
#include "platform/x11/Pointer.h"

namespace vix::capture {

namespace {

const QString kScreenCast = QStringLiteral("org.freedesktop.portal.ScreenCast");
constexpr uint kSourceMonitor = 1;
constexpr uint kCursorHidden = 1;
// The cursor modes are bits: AvailableCursorModes is tested against kCursorMetadata with &, and
// SelectSources is given exactly one of the two modes.
constexpr uint kCursorMetadata = 4;
constexpr uint kPersistUntilRevoked = 2;
// The desktop may ask its user at the first start: room for an answer.
constexpr int kConsentMs = 60000;
constexpr int kCallMs = 10000;
// Short: until the first frame the portal's screenshot stands in.
constexpr int kFirstFrameMs = 1000;
constexpr int kRetryMs = 5000;
// A renegotiation pauses a stream for some milliseconds; one quiet this long has stopped.
constexpr std::chrono::milliseconds kStalledMs{3000};

// Reads a two-int D-Bus structure. An absent property yields an invalid QVariant, so this returns
// false and leaves prA and prB at their defaults.
bool readPair(const QVariant& pValue, int& prA, int& prB) {
  if (!pValue.canConvert<QDBusArgument>()) return false;
  const QDBusArgument argument = pValue.value<QDBusArgument>();
  argument.beginStructure();
  argument >> prA >> prB;
  argument.endStructure();
  return true;
}

// Parses the Start result's array of (node, properties). A stream without a size keeps the default
// Area size.
std::vector<CastStream> readStreams(const QVariant& pValue) {
  std::vector<CastStream> streams;
  if (!pValue.canConvert<QDBusArgument>()) return streams;
  const QDBusArgument argument = pValue.value<QDBusArgument>();
  argument.beginArray();
  while (!argument.atEnd()) {
    uint node = 0;
    QVariantMap properties;
    argument.beginStructure();
    argument >> node >> properties;
    argument.endStructure();
    CastStream stream;
    stream.node = node;
    // placed records only whether a position came; the size is read regardless.
    stream.placed = readPair(properties.value(QStringLiteral("position")), stream.area.x, stream.area.y);
    readPair(properties.value(QStringLiteral("size")), stream.area.width, stream.area.height);
    streams.push_back(stream);
  }
  argument.endArray();
  return streams;
}

}  // namespace

PortalScreenCast::PortalScreenCast(TokenStore pTokens)
    : tokens_(std::move(pTokens)), bus_(QDBusConnection::sessionBus()) {}

PortalScreenCast::~PortalScreenCast() {
  hStop();
}

bool PortalScreenCast::offered() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  return portalVersion(bus, kScreenCast) >= 4;
}

std::optional<size_t> PortalScreenCast::streamFor(const std::vector<CastStream>& pStreams,
                                                  const Area& pArea) {
  // First pass: an exact match of position and size, and only for streams whose position is known.
  for (size_t i = 0; i < pStreams.size(); ++i) {
    if (pStreams[i].placed && pStreams[i].area == pArea) return i;
  }
  std::optional<size_t> sized;
  int count = 0;
  // Second pass: the size alone. Two 1920x1080 monitors without positions give count 2, so neither
  // is chosen here.
  for (size_t i = 0; i < pStreams.size(); ++i) {
    if (pStreams[i].area.width == pArea.width && pStreams[i].area.height == pArea.height) {
      sized = i;
      ++count;
    }
  }
  if (count == 1) return sized;
  // A single stream is taken even when neither its position nor its size matches.
  if (pStreams.size() == 1) return 0;
  return std::nullopt;
}

void PortalScreenCast::hStop() {
  readers_.clear();
  streams_.clear();
  // last_ indexes streams_ and readers_, which were just emptied, so it must not survive them.
  last_.reset();
  if (!session_.isEmpty() && bus_.isConnected()) {
    QDBusMessage close = QDBusMessage::createMethodCall(QString::fromLatin1(kPortalService), session_,
                                                        QStringLiteral("org.freedesktop.portal.Session"),
                                                        QStringLiteral("Close"));
    bus_.call(close, QDBus::Block, 2000);
  }
  session_.clear();
  started_ = false;
}

bool PortalScreenCast::hStart() {
  hStop();
  // Set on every attempt, so the check in picture() spaces failed starts at least kRetryMs apart.
  retry_.setRemainingTime(kRetryMs);
  // hStop leaves failure_ alone, so the reason set here survives the stop.
  const auto fail = [this](const Text& pWhy) {
    hStop();
    failure_ = pWhy;
    return false;
  };
  // A portal that answers, but not with a grant, refused; one that never answers is not there.
  const auto refusal = [](const PortalAnswer& pAnswer) {
    return pAnswer.refused() ? failure::kRefused : failure::kNoPortal;
  };
  if (!bus_.isConnected() || portalVersion(bus_, kScreenCast) == 0) return fail(failure::kNoPortal);
  const uint cursorModes = portalProperty(bus_, kScreenCast, QStringLiteral("AvailableCursorModes"));
  // Decides both the cursor_mode requested below and whether pointer() reads stream metadata.
  cursorMetadata_ = (cursorModes & kCursorMetadata) != 0;

  PortalRequest request(bus_);
  // One PortalRequest serves every call below; each call resets its stored answer and subscribes
  // to a new request path.
  PortalAnswer created =
      request.call(kScreenCast, QStringLiteral("CreateSession"), {},
                   {{QStringLiteral("session_handle_token"), PortalRequest::token()}}, kCallMs);
  if (!created.granted()) return fail(refusal(created));
  // session_ is stored before any later failure, so that fail's hStop closes the session.
  session_ = created.results.value(QStringLiteral("session_handle")).toString();
  if (session_.isEmpty()) return fail(failure::kRefused);
  const QDBusObjectPath session(session_);

  QVariantMap select{{QStringLiteral("types"), kSourceMonitor},
                     {QStringLiteral("multiple"), true},
                     {QStringLiteral("cursor_mode"), cursorMetadata_ ? kCursorMetadata : kCursorHidden},
                     {QStringLiteral("persist_mode"), kPersistUntilRevoked}};
  const std::string saved = tokens_.load ? tokens_.load() : std::string();
  if (!saved.empty()) select.insert(QStringLiteral("restore_token"), QString::fromStdString(saved));
  PortalAnswer selected = request.call(kScreenCast, QStringLiteral("SelectSources"),
                                       {QVariant::fromValue(session)}, select, kCallMs);
  // Only a D-Bus error from the portal triggers the retry without the token; a Response that
  // refuses does not.
  if (!saved.empty() && !selected.error.isEmpty()) {
    // The portal rejects a token it cannot read (no UUID) outright, and would at every start:
    // the stored one is forgotten and the sources chosen afresh.
    if (tokens_.save) tokens_.save(std::string());
    select.remove(QStringLiteral("restore_token"));
    selected = request.call(kScreenCast, QStringLiteral("SelectSources"), {QVariant::fromValue(session)},
                            select, kCallMs);
  }
  if (!selected.granted()) return fail(refusal(selected));

  PortalAnswer started = request.call(kScreenCast, QStringLiteral("Start"),
                                      {QVariant::fromValue(session), QString()}, {}, kConsentMs);
  if (!started.granted()) return fail(refusal(started));
  // A token is good for one start: each start hands out the next one.
  const QString token = started.results.value(QStringLiteral("restore_token")).toString();
  if (!token.isEmpty() && tokens_.save) tokens_.save(token.toStdString());
  streams_ = readStreams(started.results.value(QStringLiteral("streams")));
  // A granted start that lists no streams counts as a refusal.
  if (streams_.empty()) return fail(failure::kRefused);

  QDBusMessage open =
      QDBusMessage::createMethodCall(QString::fromLatin1(kPortalService), QString::fromLatin1(kPortalPath),
                                     kScreenCast, QStringLiteral("OpenPipeWireRemote"));
  open.setArguments({QVariant::fromValue(session), QVariantMap()});
  const QDBusMessage remote = bus_.call(open, QDBus::Block, kCallMs);
  if (remote.type() != QDBusMessage::ReplyMessage || remote.arguments().isEmpty())
    return fail(failure::kNoPortal);
  const QDBusUnixFileDescriptor fd = remote.arguments().first().value<QDBusUnixFileDescriptor>();
  // Every reader gets its own duplicate of this descriptor; fd keeps its own copy until it goes
  // out of scope.
  if (!fd.isValid()) return fail(failure::kRefused);
  readers_ = openReaders(fd.fileDescriptor(), streams_);
  // The results are ignored: a stream still without a frame is covered in picture() by the
  // screenshot.
  for (auto& reader : readers_) reader->waitFirstFrame(kFirstFrameMs);
  started_ = true;
  return true;
}

std::vector<std::unique_ptr<PipeWireStream>> PortalScreenCast::openReaders(
    int pRemote, const std::vector<CastStream>& pStreams) {
  std::vector<std::unique_ptr<PipeWireStream>> readers;
  readers.reserve(pStreams.size());
  for (const CastStream& stream : pStreams) {
    // On failure fcntl returns -1, which PipeWireStream turns into a stream that has already
    // failed.
    const int own = ::fcntl(pRemote, F_DUPFD_CLOEXEC, 0);
    readers.push_back(std::make_unique<PipeWireStream>(own, stream.node));
  }
  return readers;
}

QPoint PortalScreenCast::pointerOnScreen(QPoint pCursor, QSize pFrame, const Area& pArea) {
  if (pFrame.width() <= 0 || pFrame.height() <= 0)
    return QPoint(pArea.x + pCursor.x(), pArea.y + pCursor.y());
  // Example: cursor (1500, 600) on a 3000x1600 frame of the area x=1920, y=0, 1500x800 gives
  // x=750, y=300, so the pointer is at (2670, 300). Without a negotiated size the cursor is only
  // offset, not scaled.
  const double x = double(pCursor.x()) * pArea.width / pFrame.width();
  const double y = double(pCursor.y()) * pArea.height / pFrame.height();
  return QPoint(pArea.x + int(std::floor(x)), pArea.y + int(std::floor(y)));
}

Text PortalScreenCast::hLost() const {
  // Checked before stalls, so a reader that has ended reports kStreamEnded even if it is also
  // quiet.
  if (std::any_of(readers_.begin(), readers_.end(), [](const auto& r) { return !r->alive(); }))
    return failure::kStreamEnded;
  if (std::any_of(readers_.begin(), readers_.end(), [](const auto& r) { return r->stalled(kStalledMs); }))
    return failure::kStreamStalled;
  return {};
}

bool PortalScreenCast::hScreenshot(const Area& pArea, QImage& prOut) {
  // The screenshot source is created only on first need and kept for every later fallback.
  if (!screenshot_) screenshot_ = std::make_unique<PortalScreenshot>();
  if (screenshot_->picture(pArea, prOut)) {
    failure_.clear();
    return true;
  }
  failure_ = screenshot_->failure();
  return false;
}

bool PortalScreenCast::hGiveWay(Text pWhy, const Area& pArea, QImage& prOut) {
  if (hScreenshot(pArea, prOut)) {
    // single_ is set only on success; otherwise failure_ takes pWhy and the cast is tried again
    // once retry_ expires.
    single_ = true;
    notice_ = std::move(pWhy);
    return true;
  }
  failure_ = std::move(pWhy);
  return false;
}

bool PortalScreenCast::hGiveWayForGood(Text pWhy, const Area& pArea, QImage& prOut) {
  single_ = true;
  notice_ = std::move(pWhy);
  return hScreenshot(pArea, prOut);
}

bool PortalScreenCast::picture(const Area& pArea, QImage& prOut) {
  // single_ is never cleared, so once set every later picture is a screenshot.
  if (single_) return hScreenshot(pArea, prOut);
  if (!started_) {
    // Inside the retry window after a failure, the picture fails at once with the stored reason
    // rather than asking the portal again.
    if (!retry_.hasExpired() && !failure_.empty()) return false;
    if (!hStart()) {
      // A portal that said no says so at every start (the wlroots portal without a GPU): asking
      // it again would only put a new cast before each screenshot.
      if (failure_ == failure::kRefused) return hGiveWayForGood(failure_, pArea, prOut);
      return hGiveWay(failure_, pArea, prOut);
    }
  }
  if (const Text lost = hLost(); !lost.empty()) {
    // The retry deadline is set after hStop so that a stall or end waits a full kRetryMs before
    // the next start.
    hStop();
    retry_.setRemainingTime(kRetryMs);
    return hGiveWay(lost, pArea, prOut);
  }
  const std::optional<size_t> index = streamFor(streams_, pArea);
  // Also guards against a readers_ shorter than streams_.
  if (!index || *index >= readers_.size()) {
    failure_ = failure::kNoMonitor;
    return false;
  }
  PipeWireStream& reader = *readers_[*index];
  if (reader.copyNewest(prOut)) {
    if (prOut.width() != pArea.width || prOut.height() != pArea.height) {
      // A scaled output streams at its own size; the picture keeps the monitor's.
      prOut = prOut.scaled(pArea.width, pArea.height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                  .convertToFormat(QImage::Format_RGB32);
    }
  } else if (!reader.alive()) {
    failure_ = failure::kStreamEnded;
    return false;
  } else {
    // The cast sends frames only for changes: a new session on a still screen has none
    // yet, and the portal's screenshot shows the screen as it stands (a portal without one
    // fails the call at once).
    if (!hScreenshot(pArea, prOut)) {
      failure_ = failure::kNoFrame;
      return false;
    }
  }
  // pointer() maps the cursor through this stream's frame size and this area.
  last_ = index;
  lastArea_ = pArea;
  failure_.clear();
  return true;
}

std::optional<QPoint> PortalScreenCast::pointer() {
  // Stream metadata counts only while the cast is in use, the portal sends it, and a picture has
  // chosen a stream that still exists.
  if (!single_ && cursorMetadata_ && last_ && *last_ < readers_.size()) {
    if (const std::optional<QPoint> at = readers_[*last_]->cursor())
      return pointerOnScreen(*at, readers_[*last_]->size(), lastArea_);
  }
  // A portal without cursor metadata: the pointer where Xwayland saw it last.
  if (const std::optional<x11::PointerState> state = x11::pointerState()) return QPoint(state->x, state->y);
  return std::nullopt;
}

}  // namespace vix::capture
