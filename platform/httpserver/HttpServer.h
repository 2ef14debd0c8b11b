// The HTTP server component: listens on one port of all IPv4 addresses (or of one), parses
// requests with the http-parser library and hands each complete request to one handler.
//
// Decisions of this component:
// - Everything runs on the program's one thread, from the Qt event loop (or the event pump of
//   a wait): a Qt application must exist before start(). The handler is called for one request
//   at a time; when it lets events run, further requests wait until it has returned. It may
//   stop the server, but never destroy it.
// - The handler gets the request path as sent (percent escapes kept; the handler decodes once),
//   the query without its "?", the client's dotted IPv4 address, the header lines in order and
//   the form fields of the body (FormData.h), in which "FILE.CONTENT" holds the uploaded bytes.
//   A form body is consumed into the fields; any other body is handed over as it came. The
//   handler answers every method of HTTP itself (GET, HEAD, POST, PUT, DELETE, CONNECT,
//   OPTIONS, TRACE, PATCH), so it decides which a path takes; any other method (WebDAV's and
//   the like, or a name the parser does not know) is answered 501 from its head and the
//   connection closed.
// - Limits (Settings): request line and header lines together at most 16 KB (431), a body at
//   most 32 MB (413, answered from the announced length before any body byte is read, and the
//   body is never stored), 256 MB for the bodies being received on all connections together
//   (a body that would pass it is answered 503 from its head, or for a chunked body when its
//   piece would, and the connection closed; an announced length is held whole from the head
//   on, so a body once taken is never refused halfway), at most 200 connections at once, 10
//   seconds from the first byte of a request to the end of its headers (408), a body that
//   keeps coming (as Apache's mod_reqtimeout with body=20,MinRate=16384: 20 seconds from the
//   end of the headers, one more second for every 16 KB that arrived; past that 408 and the
//   connection closed, so clients that send a byte now and then cannot hold the budget, while
//   an upload at 100 KB/s, or a 300 KB picture at 8 KB/s, always passes), and an idle time-out
//   for a connection on which nothing moves (between requests it is closed silently, inside a
//   request with 408, and a reader that stops taking an answer is dropped).
// - Slow clients cannot hold the slots. A connection is "unfinished" while it waits for its
//   client to complete a request (nothing of it being served, answered or waiting for the
//   handler). When the table is full, the unfinished connection that has waited longest is
//   closed to make room; only when none is unfinished is a new one answered 503 and closed.
//   One client address holds at most 20 unfinished connections: a further one closes that
//   address's longest waiting one. While more than half of the slots hold unfinished
//   connections, the header time-out is 2 seconds instead of 10, also for the requests
//   already under way. Connections being served or answered are never closed this way.
//   What a new connection has sent already is read when it is accepted, so a request that
//   came with it is complete before the next newcomer of the same round can make room.
// - Keep-alive as HTTP/1.1 and HTTP/1.0 want it ("Connection: close" / "keep-alive"); pipelined
//   requests are answered in order, one after the other. Answers are queued and written as the
//   socket takes them, so a large answer to a slow reader never stalls other clients, and the
//   next pipelined request is taken only once the kernel has taken the previous answer. A
//   client that shuts its sending side after a request still gets the answer; one that shuts
//   it inside a request gets 400 and the end. Such cuts are written to standard error at most
//   once per Settings::peerLogInterval (a minute): the first as it comes, the rest of the
//   minute counted into one summary line at its end (PeerEventLog.h; every one of them with
//   VIX_TRACE=httpserver).
//   "100 Continue" goes out once, and only for a request with a body still to come.
// - A handled body leaves no buffer behind: a connection waiting for its next request holds
//   a few kilobytes, however large its last request was.
// - After the last answer of a connection the sending side is shut and what the client still
//   sends is read and dropped for a short while, so the answer is not lost to a reset.
// - A handler whose work must not hold the program's thread (storing an upload) defers its
//   answer with Answer::later() and gives it when the work is done; the connection waits for
//   it as for a handler that runs, every other connection is served meanwhile.
// - The answer's MIME type is preset to Settings::defaultMimeType ("image/jpeg", the type of
//   the live image, which the handler leaves as it is). A handler that throws is answered 500,
//   and its failure written to standard error as the cuts are, at most once a minute.
//   The component's own answers (400, 408, 413, 431, 500, 501, 503) are short texts of type
//   "text/plain; charset=utf-8".
// - A port that cannot be bound makes start() return false with lastError() saying why, in
//   English, for the status line and standard error.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/httpserver/FormData.h"

namespace vix::httpserver {

struct Request {
  std::string method;         // "GET", "POST", ...
  std::string path;           // the target's path as sent, e.g. "/send", "/a%20b.htm"
  std::string query;          // the text after "?", as sent; empty when none
  std::string clientAddress;  // dotted IPv4, e.g. "127.0.0.1"
  Fields headers;             // header names as sent, values without surrounding blanks
  Fields fields;              // form fields, "FILE.CONTENT" for the first uploaded file part
  std::string body;           // the body unless it was a form
  int httpMajor = 1;
  int httpMinor = 1;

  // The first header or field of that name (headers without regard to case); null when none.
  const std::string* header(std::string_view name) const;
  const std::string* field(std::string_view name) const;
};

class Connection;
struct Answer;
struct AnswerSlot;

// An answer that its handler gives later, once work off the program's thread is done. Used on
// the program's thread only; give() once. A handle that goes without give() answers 500, and
// one whose connection has closed meanwhile gives nothing.
class PendingAnswer {
 public:
  PendingAnswer() = default;
  explicit PendingAnswer(std::shared_ptr<AnswerSlot> slot) : slot_(std::move(slot)) {}
  PendingAnswer(PendingAnswer&& other) noexcept = default;
  PendingAnswer& operator=(PendingAnswer&& other) noexcept;
  PendingAnswer(const PendingAnswer&) = delete;
  PendingAnswer& operator=(const PendingAnswer&) = delete;
  ~PendingAnswer();

  void give(Answer answer);
  // False for an empty handle and once given.
  bool open() const;

 private:
  std::shared_ptr<AnswerSlot> slot_;
};

struct Answer {
  int status = 200;
  std::string mimeType;                   // preset by the server; empty sends no Content-Type
  std::vector<std::string> extraHeaders;  // whole lines without CR LF, e.g. "Cache-Control: no-store"
  std::string body;
  // Defers the answer: the handler returns at once, and the request's connection waits for
  // the handle's give() (its body's share of the budget held, never closed to make room, its
  // next requests not read) while the server goes on with every other connection. What the
  // handler leaves here then counts for nothing. A second call gives an empty handle.
  PendingAnswer later();
  // The server's, for later(); an answer made elsewhere (a test calling the handler) gets
  // one of its own there, which keeps the answer given (slot->given).
  std::shared_ptr<AnswerSlot> slot;
};

// What a deferred answer shares with its connection: the connection while it waits (null once
// it has closed or got its answer, or for an answer made outside the server), and the answer
// given while the handler still ran, or for an answer made outside the server.
struct AnswerSlot {
  Connection* connection = nullptr;
  bool deferred = false;
  bool done = false;
  bool abandoned = false;  // the connection has gone: a given answer is dropped
  std::optional<Answer> given;
};

using Handler = std::function<void(const Request&, Answer&)>;

struct Settings {
  size_t maxHeaderBytes = 16 * 1024;
  int64_t maxBodyBytes = 32 * 1024 * 1024;
  // What the bodies being received on all connections may hold together; the server's, not
  // a connection's, so a change takes effect at once.
  int64_t bodyBudgetBytes = int64_t{256} * 1024 * 1024;
  size_t maxConnections = 200;
  // Unfinished connections of one client address; 0: no such bound.
  size_t maxUnfinishedPerAddress = 20;
  std::chrono::milliseconds headerTimeout{std::chrono::seconds(10)};
  // The header time-out while more than half of maxConnections are unfinished.
  std::chrono::milliseconds busyHeaderTimeout{std::chrono::seconds(2)};
  std::chrono::milliseconds idleTimeout{std::chrono::seconds(30)};
  // A body has bodyGrace from the end of its headers, and one second more for every
  // minBodyRate bytes that arrived; 0 bytes: no such bound.
  std::chrono::milliseconds bodyGrace{std::chrono::seconds(20)};
  int64_t minBodyRate = 16 * 1024;
  // What peers cause is written to standard error at most once per this time.
  std::chrono::milliseconds peerLogInterval{std::chrono::minutes(1)};
  std::string defaultMimeType = "image/jpeg";
};

// The machine's own IPv4 address as others on the network reach it: the first address of a
// running network interface other than loopback, 127.0.0.1 when there is none.
std::string machineAddress();

class Server {
 public:
  explicit Server(Handler handler, Settings settings = {});
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Listens on `port` (0: a free port of the system's choice) of `address` (empty: every IPv4
  // address). A running server is stopped first. False, with lastError(), when it cannot.
  bool start(uint16_t port, const std::string& address = {});
  // Stops listening and closes every connection; the handler is not called any more.
  void stop();

  bool listening() const;
  // The bound port; 0 when not listening.
  uint16_t port() const;
  // The address clients reach this server at: the one listened on, or for every address the
  // first IPv4 address of a running network interface other than loopback (127.0.0.1 when
  // there is none); empty when not listening.
  std::string address() const;
  const std::string& lastError() const;

  // Connections open right now (those being refused not counted).
  size_t connectionCount() const;
  const Settings& settings() const;
  // Takes effect for connections accepted afterwards (the body budget at once).
  void setSettings(const Settings& settings);

  class Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace vix::httpserver
