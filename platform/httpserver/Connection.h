// One client connection of the HTTP server: feeds the socket's bytes to http-parser, enforces
// the limits and time-outs, hands each complete request to the host and writes the answers.
#pragma once

#include <http_parser.h>

#include <QSocketNotifier>
#include <QTimer>
#include <deque>
#include <string>

#include "platform/httpserver/HttpServer.h"

namespace vix::httpserver {

class Connection;

// What a connection needs of the server that owns it.
class ConnectionHost {
 public:
  virtual ~ConnectionHost() = default;
  // True while the handler runs; a connection with a request then waits for its turn.
  virtual bool handlerBusy() const = 0;
  virtual void waitForTurn(Connection& connection) = 0;
  virtual void callHandler(const Request& request, Answer& answer) = 0;
  // The connection has closed; the host deletes it later, never inside its own calls.
  virtual void closed(Connection& connection) = 0;
};

class Connection {
 public:
  // Takes the connected, non-blocking socket over. The socket is read and written directly
  // rather than through QTcpSocket, which closes the whole connection as soon as the client
  // shuts its sending side, before the answer to what it sent could go out.
  Connection(ConnectionHost& host, int socket, const Settings& settings);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Takes requests again (after the handler's turn came).
  void resume();
  // Drops the connection at once, unsent answers included.
  void close();
  bool isClosed() const { return closed_; }

 private:
  static int onMessageBegin(http_parser* parser);
  static int onUrl(http_parser* parser, const char* at, size_t length);
  static int onHeaderField(http_parser* parser, const char* at, size_t length);
  static int onHeaderValue(http_parser* parser, const char* at, size_t length);
  static int onHeadersComplete(http_parser* parser);
  static int onBody(http_parser* parser, const char* at, size_t length);
  static int onMessageComplete(http_parser* parser);
  static const http_parser_settings kParserSettings;

  void process();
  void feed();
  void dispatch();
  void queueAnswer(Answer&& answer, bool keepAlive, bool headOnly);
  void fail(int status);
  void writeOut();
  bool readSome();
  void onReadable();
  void onWritable();
  void wantInput();
  void startDraining();
  void onIdle();
  void onHeaderTimeout();
  bool outputPending() const;

  ConnectionHost& host_;
  int fd_;
  Settings settings_;
  std::string clientAddress_;
  QSocketNotifier readable_;
  QSocketNotifier writable_;
  http_parser parser_{};
  QTimer headerTimer_;
  QTimer idleTimer_;

  // Input not yet parsed; bytes are read from the socket only once this is used up.
  std::string inbox_;
  size_t inboxPos_ = 0;
  size_t headerBytes_ = 0;
  bool inRequest_ = false;
  bool headersDone_ = false;
  bool messageDone_ = false;
  bool tooLarge_ = false;
  bool headerValueLast_ = false;
  std::string url_;
  Fields headers_;
  std::string body_;

  // Answers waiting for the socket, in order, and how much of the first has gone.
  std::deque<std::string> outbox_;
  size_t outboxPos_ = 0;
  bool peerClosed_ = false;  // the client has shut its sending side
  bool closeAfterWrite_ = false;
  bool draining_ = false;
  bool processing_ = false;
  bool closed_ = false;
};

}  // namespace vix::httpserver
