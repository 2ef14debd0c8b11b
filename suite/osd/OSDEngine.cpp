/*
 * Runs the OSD engine on the Qt event loop. start checks the runtime folder and socket path,
 * refuses when another engine answers, replaces a socket file nobody answers on and listens with
 * mode 0600. hAccept admits up to 64 connections, each with its own OSDFrameReader in pending_.
 * hRead feeds a connection's arriving bytes to its reader and hands each complete frame to
 * hMessage, which parses it and passes SHOW to hShow and HIDE to hHide. Only one notice is held in
 * notice_, and a new one closes the old first; hTouch stamps lastActivity_ on start, on each frame
 * and at each notice's end.
 */
#include "suite/osd/OSDEngine.h"

#include <QLocalServer>
#include <QLocalSocket>

#include "corelib/cls_PropertyList.h"
#include "platform/forms/QtText.h"
#include "platform/os/LocalSocket.h"
#include "platform/os/PathChange.h"
#include "platform/runtime/Error.h"
#include "suite/core/CoreApp.h"
#include "suite/osd/OSDMessage.h"
#include "suite/osd/OSDRuntime.h"

namespace vix {

namespace {

// More connections than the suite's programs ever hold at once are refused.
constexpr size_t kMaxConnections = 64;

}  // namespace

OSDEngine::OSDEngine(QObject* pParent) : QObject(pParent) {}

// Stopping here keeps the socket file, open connections and the notice window from outliving the
// engine.
OSDEngine::~OSDEngine() {
  stop();
}

// server_ is assigned only after listen and setMode have both succeeded, so a listening server_
// means start went through completely.
bool OSDEngine::running() const {
  return server_ && server_->isListening();
}

void OSDEngine::start() {
  // A second start on a running engine returns quietly instead of finding its own socket answering
  // and raising "Another OSD engine is running".
  if (running()) return;
  const RuntimeFolder folder = osdRuntime();
  // An empty path means osdRuntime refused every folder; its fault text names which ones and why.
  if (folder.path.empty())
    raise(err::kPathNotFound, "OSD.START", "No private runtime folder for the OSD socket: " + folder.fault);
  const std::string path = osdSocketPath(folder);
  // A local socket address has a fixed maximum length, so a longer path could not be bound.
  if (path.size() > os::maxLocalSocketPath()) {
    raise(err::kPathNotFound, "OSD.START", "The OSD socket path is too long: " + path);
  }
  // A full queue answers too: an engine is there.
  if (os::localSocketAnswers(path))
    raise(err::kPermissionDenied, "OSD.START", "Another OSD engine is running");
  // Only a socket that nobody answers on any more is ours to replace.
  if (!os::removeSocketFile(path)) raise(err::kPathNotFound, "OSD.START", "Not a socket: " + path);
  // The server stays in a local until every check has passed, so a raise below leaves server_
  // empty and running() false.
  auto server = std::make_unique<QLocalServer>();
  server->setMaxPendingConnections(static_cast<int>(kMaxConnections));
  if (!server->listen(QString::fromStdString(path))) {
    raise(err::kPathNotFound, "OSD.START",
          "The OSD socket cannot be made: " + server->errorString().toStdString());
  }
  // Closing removes the socket file the server just made, so no socket is left behind with a mode
  // other than 0600.
  if (!os::setMode(path, 0600)) {
    server->close();
    raise(err::kPermissionDenied, "OSD.START", "The OSD socket's mode cannot be set: " + path);
  }
  // The connection is made before the move; the pointer stays the same, since only ownership
  // passes to server_.
  connect(server.get(), &QLocalServer::newConnection, this, &OSDEngine::hAccept);
  server_ = std::move(server);
  socketPath_ = path;
  // The engine's start counts as its first activity, replacing the 0 that lastActivity reports
  // before it.
  hTouch();
}

void OSDEngine::stop() {
  if (server_) {
    // The server's close removes the socket file it made.
    server_->close();
    server_.reset();
  }
  // Each socket is disconnected from this object before the abort, so its disconnected handler
  // cannot erase from pending_ while the loop walks it.
  for (auto& [connection, reader] : pending_) {
    connection->disconnect(this);
    connection->abort();
    connection->deleteLater();
  }
  pending_.clear();
  // notice_ is a QPointer and reads null once the window is deleted; disconnecting first keeps the
  // closed handler from touching the activity time during stop.
  if (notice_) {
    notice_->disconnect(this);
    notice_->close();
  }
  notice_.clear();
}

void OSDEngine::hTouch() {
  lastActivity_ = core().time().seconds();
}

void OSDEngine::hAccept() {
  // One newConnection signal may stand for several queued connections, so the loop drains them
  // all.
  while (server_ && server_->hasPendingConnections()) {
    QLocalSocket* connection = server_->nextPendingConnection();
    if (!connection) break;
    // A connection over the limit is still taken off the queue and aborted at once, so it neither
    // waits nor counts.
    if (pending_.size() >= kMaxConnections) {
      connection->abort();
      connection->deleteLater();
      continue;
    }
    // operator[] inserts an empty reader, so each new connection starts with no partial frame.
    pending_[connection];
    connect(connection, &QLocalSocket::readyRead, this, [this, connection] { hRead(connection); });
    connect(connection, &QLocalSocket::disconnected, this, [this, connection] {
      // What an ended connection left without its closing 0 byte is no message.
      pending_.erase(connection);
      connection->deleteLater();
    });
  }
}

void OSDEngine::hRead(QLocalSocket* pConnection) {
  auto entry = pending_.find(pConnection);
  // Bytes from a connection that has already been dropped find no entry and are ignored.
  if (entry == pending_.end()) return;
  const QByteArray bytes = pConnection->readAll();
  const auto result =
      entry->second.feed(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())),
                         [this, pConnection](const std::string& pFrame) {
                           hMessage(pFrame);
                           // A message's notice may have let events run; the
                           // connection may be gone.
                           return pending_.count(pConnection) != 0;
                         });
  // An overlong frame makes the rest of the stream useless; the socket is disconnected before the
  // abort so the disconnected handler does not erase it or schedule its deletion a second time.
  if (result == OSDFrameReader::Result::overlong) {
    pending_.erase(pConnection);
    pConnection->disconnect(this);
    pConnection->abort();
    pConnection->deleteLater();
  }
}

void OSDEngine::hMessage(const std::string& pText) {
  // The stamp comes before parsing, so even a frame that does not parse counts as activity.
  hTouch();
  cls_PropertyList message;
  if (!osdReadFrame(pText, message)) return;
  // The command is compared upper-cased, so "show" works too; a message without COMMAND gives "",
  // which matches neither.
  const Text command = upper(osdTextOf(message, osdmessage::kCommand));
  // A missing or unconvertible KIND is 0; a missing SECONDS below is 0 as well, which keeps the
  // notice up until it is replaced or hidden.
  const int32_t kind = osdNumberOf(message, osdmessage::kKind).value_or(0);
  if (command == osdmessage::kShow) {
    hShow(toQString(osdTextOf(message, osdmessage::kText)), kind,
          osdNumberOf(message, osdmessage::kSeconds).value_or(0));
  } else if (command == osdmessage::kHide) {
    hHide(kind);
  }
  // The signal carries COMMAND as it was sent, not upper-cased, and fires for unknown commands
  // too, but not for frames that failed to parse.
  Q_EMIT messageReceived(toQString(osdTextOf(message, osdmessage::kCommand)));
}

void OSDEngine::hShow(const QString& pText, int32_t pKind, int32_t pSeconds) {
  // The old notice is disconnected before it closes, so its closed handler does not run for a
  // window that is being replaced.
  if (notice_) {
    notice_->disconnect(this);
    notice_->close();
  }
  auto* notice = new OSDNotice(pText, pKind, pSeconds);
  notice_ = notice;
  // The handler compares against its own window, so a late closed signal from an older notice
  // cannot clear the newer one.
  connect(notice, &OSDNotice::closed, this, [this, notice] {
    // The window deletes itself later; it is off the screen from now on.
    if (notice_ == notice) notice_.clear();
    hTouch();
  });
  notice->showNotice();
  Q_EMIT noticeShown(notice);
}

void OSDEngine::hHide(int32_t pKind) {
  // HIDE withdraws only a notice of the same kind; with KIND missing it is 0, which no kind in the
  // table has.
  if (notice_ && notice_->kind() == pKind) notice_->close();
}

}  // namespace vix
