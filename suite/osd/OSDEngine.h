// The OSD engine: listens on the user's OSD socket, reads each message the clients send and
// shows its notice; keeps the time of its last activity on the core object's clock.
//
// start refuses (error 70, "OSD.START") when another engine already answers on the socket,
// and raises 76 when there is no private runtime folder or the socket cannot be made; a
// socket file left behind by an engine that has ended is replaced. The socket has mode 0600.
// One notice is on screen at a time: a new one replaces it. Activity is the engine's start,
// every message that arrives and the end of every notice. Runs on the Qt event loop.
#pragma once

#include <QObject>
#include <QPointer>

#include <map>
#include <memory>
#include <string>

#include "suite/osd/OSDMessage.h"
#include "suite/osd/OSDNotice.h"

class QLocalServer;
class QLocalSocket;

namespace vix {

class cls_PropertyList;

class OSDEngine : public QObject {
  Q_OBJECT

 public:
  explicit OSDEngine(QObject* pParent = nullptr);
  ~OSDEngine() override;

  void start();
  // Closes the socket (and removes its file), the connections and the notice on screen.
  void stop();
  bool running() const;
  // Core seconds (core().TIME().seconds()) of the last activity; 0 before the first start.
  double lastActivity() const { return lastActivity_; }
  // The notice on screen, or null.
  OSDNotice* notice() const { return notice_.data(); }

 Q_SIGNALS:
  // A message has been read, with its COMMAND ("" when it has none).
  void messageReceived(const QString& pCommand);
  void noticeShown(OSDNotice* pNotice);

 private:
  void hAccept();
  void hRead(QLocalSocket* pConnection);
  void hMessage(const std::string& pText);
  void hShow(const QString& pText, int32_t pKind, int32_t pSeconds);
  void hHide(int32_t pKind);
  void hTouch();

  std::unique_ptr<QLocalServer> server_;
  std::map<QLocalSocket*, OSDFrameReader> pending_;
  QPointer<OSDNotice> notice_;
  std::string socketPath_;
  double lastActivity_ = 0;
};

}  // namespace vix
