// One client connection of the HTTP server: feeds the socket's bytes to http-parser, enforces
// the limits and time-outs, hands each complete request to the host and writes the answers.
#pragma once

#include <http_parser.h>

#include <QSocketNotifier>
#include <QTimer>
#include <chrono>
#include <deque>
#include <memory>
#include <string>

#include "platform/httpserver/BodyBudget.h"
#include "platform/httpserver/HttpServer.h"

namespace vix::httpserver {

class Connection;

// The type of the short texts the component answers itself (errors and refusals), which are
// plain ASCII and so UTF-8.
inline constexpr const char* kOwnTextType = "text/plain; charset=utf-8";

// Such an answer for pStatus: its code and reason phrase as the body ("500 Internal Server Error").
Answer ownAnswer(int pStatus);

// The dotted address of the socket's peer (IPv4, also when mapped into IPv6); empty when
// unknown.
std::string peerAddress(int socket);

// What a connection needs of the server that owns it.
class ConnectionHost {
 public:
  virtual ~ConnectionHost() = default;
  // True while the handler runs; a connection with a request then waits for its turn.
  virtual bool handlerBusy() const = 0;
  virtual void waitForTurn(Connection& connection) = 0;
  virtual void callHandler(const Request& request, Answer& answer) = 0;
  // The time from a request's first byte to the end of its headers, as it stands now.
  virtual std::chrono::milliseconds headerTimeout() const = 0;
  // What the bodies of all the server's connections may hold together.
  virtual BodyBudget& bodyBudget() = 0;
  // A line for standard error about something the peer caused; the host bounds how many go out.
  virtual void notePeerEvent(const std::string& line) = 0;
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
  // Reads and parses what the client has sent already, right at acceptance; a complete
  // request then waits for its turn from the event loop rather than being served here.
  void readEarly();
  // Drops the connection at once, unsent answers included.
  void close();
  bool isClosed() const { return closed_; }

  const std::string& clientAddress() const { return clientAddress_; }
  // Waiting for the client to complete a request: nothing is being served, answered or
  // waiting for the handler's turn. Such a connection may be closed to make room.
  bool unfinished() const;
  // Since when it has been waiting so (its acceptance, or the end of its last answer).
  std::chrono::steady_clock::time_point waitingSince() const { return waitingSince_; }
  // Cuts the running header time-out to at most `limit` from its start.
  void limitHeaderTime(std::chrono::milliseconds limit);
  // The deferred answer of the request this connection waits with.
  void answerLater(Answer&& answer);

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
  // Sends the handled request's answer and takes the next request.
  void finishAnswer(Answer&& answer, bool keepAlive, bool headOnly);
  // Lets a deferred answer's slot go; its handle then gives nothing.
  void dropPending();
  void fail(int status);
  // The client shut its side inside a request.
  void cutOff();
  // Forgets the body with its memory and gives its share of the budget back.
  void releaseBody();
  void writeOut();
  bool readSome();
  // Forgets the parsed input, giving a large buffer back.
  void emptyInbox();
  void onReadable();
  void onWritable();
  void wantInput();
  void startDraining();
  void onIdle();
  void onHeaderTimeout();
  void startHeaderTimer();
  void startBodyClock();
  // When the body, at what has arrived of it, runs out of time.
  std::chrono::steady_clock::time_point bodyDeadline() const;
  void onBodyTimeout();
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
  QTimer bodyTimer_;
  std::chrono::steady_clock::time_point headerStarted_;
  std::chrono::steady_clock::time_point bodyStarted_;
  std::chrono::steady_clock::time_point waitingSince_ = std::chrono::steady_clock::now();

  // Input not yet parsed; bytes are read from the socket only once this is used up. It holds
  // only what came, never a whole read piece.
  std::string inbox_;
  size_t inboxPos_ = 0;
  size_t headerBytes_ = 0;
  bool inRequest_ = false;
  bool headersDone_ = false;
  bool messageDone_ = false;
  int refusal_ = 0;  // the status a request is refused with from its head or body
  bool headerValueLast_ = false;
  std::string url_;
  Fields headers_;
  std::string body_;
  BodyShare share_;  // covers body_

  // Answers waiting for the socket, in order, and how much of the first has gone.
  std::deque<std::string> outbox_;
  size_t outboxPos_ = 0;
  bool peerClosed_ = false;  // the client has shut its sending side
  bool closeAfterWrite_ = false;
  bool draining_ = false;
  bool processing_ = false;
  bool serving_ = false;  // the handler runs for this connection's request
  // The handler deferred its answer; how it goes out once given.
  std::shared_ptr<AnswerSlot> pending_;
  bool pendingKeepAlive_ = false;
  bool pendingHeadOnly_ = false;
  bool deferDispatch_ = false;  // inside readEarly
  bool closed_ = false;
};

}  // namespace vix::httpserver
