#include "platform/httpserver/Connection.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <memory>
#include <string_view>

namespace vix::httpserver {

namespace {

// Read in pieces of this size, and only while the bytes can be taken: a client that sends
// faster than its requests are answered is held back by TCP instead of filling memory.
constexpr size_t kReadChunk = 64 * 1024;
// The most a connection keeps of its input buffer once the bytes in it are parsed; a larger
// one, grown by a large request, is given back, so that a connection waiting for its client
// holds a few kilobytes, however many of them a burst opens.
constexpr size_t kKeptInbox = 4 * 1024;
// Handed to the kernel in pieces of at most this size.
constexpr size_t kWriteChunk = 256 * 1024;
// How long the rest of a closed request is read and dropped after the last answer.
constexpr std::chrono::milliseconds kLinger{2000};

// The piece every connection of this thread reads into; a connection keeps only the bytes
// that came, so one that has sent nothing holds no read buffer at all.
char* readBuffer() {
  thread_local const std::unique_ptr<char[]> buffer(new char[kReadChunk]);
  return buffer.get();
}

Connection& of(http_parser* parser) {
  return *static_cast<Connection*>(parser->data);
}

const char* reasonPhrase(int status) {
  switch (status) {
    case 100:
      return "Continue";
    case 200:
      return "OK";
    case 201:
      return "Created";
    case 204:
      return "No Content";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 304:
      return "Not Modified";
    case 400:
      return "Bad Request";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 408:
      return "Request Timeout";
    case 413:
      return "Payload Too Large";
    case 431:
      return "Request Header Fields Too Large";
    case 500:
      return "Internal Server Error";
    case 501:
      return "Not Implemented";
    case 503:
      return "Service Unavailable";
    default:
      return status < 300   ? "OK"
             : status < 400 ? "Redirection"
             : status < 500 ? "Client Error"
                            : "Server Error";
  }
}

// The methods of HTTP itself, which the host answers (405 where a path does not take one);
// every other method the parser knows, WebDAV's and the like, is not implemented here.
bool knownMethod(unsigned method) {
  switch (method) {
    case HTTP_GET:
    case HTTP_HEAD:
    case HTTP_POST:
    case HTTP_PUT:
    case HTTP_DELETE:
    case HTTP_CONNECT:
    case HTTP_OPTIONS:
    case HTTP_TRACE:
    case HTTP_PATCH:
      return true;
    default:
      return false;
  }
}

// True when `line` begins (after blank lines) with a method token and a blank, so that a
// method the parser cannot read is told apart from bytes that are no request at all.
bool startsWithMethodToken(std::string_view line) {
  size_t at = line.find_first_not_of("\r\n");
  if (at == std::string_view::npos) return false;
  const size_t start = at;
  while (at < line.size() && (std::isalnum(static_cast<unsigned char>(line[at])) ||
                              std::string_view("!#$%&'*+-.^_`|~").find(line[at]) != std::string_view::npos))
    ++at;
  return at > start && at < line.size() && line[at] == ' ';
}

std::string trimmedValue(const std::string& value) {
  size_t start = 0, end = value.size();
  while (start < end && (value[start] == ' ' || value[start] == '\t')) ++start;
  while (end > start && (value[end - 1] == ' ' || value[end - 1] == '\t')) --end;
  return value.substr(start, end - start);
}

}  // namespace

Answer ownAnswer(int pStatus) {
  return Answer{pStatus, kOwnTextType, {}, std::to_string(pStatus) + " " + reasonPhrase(pStatus) + "\n", {}};
}

std::string peerAddress(int fd) {
  sockaddr_storage peer{};
  socklen_t length = sizeof peer;
  char text[INET6_ADDRSTRLEN] = "";
  if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0) return {};
  if (peer.ss_family == AF_INET) {
    inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(&peer)->sin_addr, text, sizeof text);
  } else if (peer.ss_family == AF_INET6) {
    const in6_addr& address = reinterpret_cast<sockaddr_in6*>(&peer)->sin6_addr;
    if (IN6_IS_ADDR_V4MAPPED(&address))
      inet_ntop(AF_INET, address.s6_addr + 12, text, sizeof text);
    else
      inet_ntop(AF_INET6, &address, text, sizeof text);
  }
  return text;
}

const http_parser_settings Connection::kParserSettings = {&Connection::onMessageBegin,
                                                          &Connection::onUrl,
                                                          nullptr,
                                                          &Connection::onHeaderField,
                                                          &Connection::onHeaderValue,
                                                          &Connection::onHeadersComplete,
                                                          &Connection::onBody,
                                                          &Connection::onMessageComplete,
                                                          nullptr,
                                                          nullptr};

Connection::Connection(ConnectionHost& host, int socket, const Settings& settings)
    : host_(host),
      fd_(socket),
      settings_(settings),
      clientAddress_(peerAddress(socket)),
      readable_(socket, QSocketNotifier::Read),
      writable_(socket, QSocketNotifier::Write),
      share_(host.bodyBudget()) {
  http_parser_init(&parser_, HTTP_REQUEST);
  parser_.data = this;
  const int one = 1;
  setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  headerTimer_.setSingleShot(true);
  idleTimer_.setSingleShot(true);
  bodyTimer_.setSingleShot(true);
  QObject::connect(&bodyTimer_, &QTimer::timeout, &bodyTimer_, [this] { onBodyTimeout(); });
  QObject::connect(&headerTimer_, &QTimer::timeout, &headerTimer_, [this] { onHeaderTimeout(); });
  QObject::connect(&idleTimer_, &QTimer::timeout, &idleTimer_, [this] { onIdle(); });
  QObject::connect(&readable_, &QSocketNotifier::activated, &readable_, [this] { onReadable(); });
  QObject::connect(&writable_, &QSocketNotifier::activated, &writable_, [this] { onWritable(); });
  writable_.setEnabled(false);
  startHeaderTimer();
  idleTimer_.start(settings_.idleTimeout);
}

Connection::~Connection() {
  dropPending();
  readable_.setEnabled(false);
  writable_.setEnabled(false);
  if (fd_ >= 0) ::close(fd_);
}

void Connection::resume() {
  process();
}

void Connection::readEarly() {
  deferDispatch_ = true;
  process();
  deferDispatch_ = false;
}

void Connection::close() {
  if (closed_) return;
  closed_ = true;
  headerTimer_.stop();
  idleTimer_.stop();
  bodyTimer_.stop();
  readable_.setEnabled(false);
  writable_.setEnabled(false);
  outbox_.clear();
  dropPending();
  releaseBody();
  ::close(fd_);
  fd_ = -1;
  host_.closed(*this);
}

bool Connection::unfinished() const {
  return !closed_ && !serving_ && !pending_ && !messageDone_ && !closeAfterWrite_ && !draining_ &&
         outbox_.empty();
}

void Connection::startHeaderTimer() {
  headerStarted_ = std::chrono::steady_clock::now();
  headerTimer_.start(host_.headerTimeout());
}

void Connection::limitHeaderTime(std::chrono::milliseconds limit) {
  if (closed_ || !headerTimer_.isActive()) return;
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(headerStarted_ + limit -
                                                                          std::chrono::steady_clock::now());
  const std::chrono::milliseconds cut = std::max(left, std::chrono::milliseconds(0));
  if (headerTimer_.remainingTimeAsDuration() > cut) headerTimer_.start(cut);
}

bool Connection::outputPending() const {
  return !outbox_.empty();
}

// Reads what the kernel holds, up to one piece, into the inbox; false when nothing came.
bool Connection::readSome() {
  char* piece = readBuffer();
  const ssize_t n = ::recv(fd_, piece, kReadChunk, 0);
  if (n > 0) {
    inbox_.assign(piece, static_cast<size_t>(n));
    return true;
  }
  inbox_.clear();
  if (n == 0) {
    peerClosed_ = true;
  } else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
    close();
  }
  return false;
}

void Connection::onReadable() {
  process();
}

void Connection::onWritable() {
  writeOut();
  process();
}

// The read notifier fires for as long as bytes wait, so it is on only while they are taken.
void Connection::wantInput() {
  if (closed_) return;
  const bool taking = !peerClosed_ && (draining_ || (!closeAfterWrite_ && !messageDone_ && !pending_));
  readable_.setEnabled(taking);
}

void Connection::process() {
  if (closed_ || processing_) return;
  processing_ = true;
  if (draining_) {
    // What the client still sends after the last answer is read and dropped.
    while (!closed_ && readSome()) inbox_.clear();
    emptyInbox();
    processing_ = false;
    if (!closed_ && peerClosed_) close();
    wantInput();
    return;
  }
  while (!closed_ && !closeAfterWrite_ && !pending_) {
    if (messageDone_) {
      // One answer at a time leaves the connection; the next pipelined request waits for it.
      if (outputPending()) break;
      if (host_.handlerBusy() || deferDispatch_) {
        host_.waitForTurn(*this);
        break;
      }
      dispatch();
      continue;
    }
    if (inboxPos_ == inbox_.size()) {
      emptyInbox();
      if (peerClosed_ || !readSome()) {
        // A client that has shut its side gets the answers already asked for, then the end.
        if (peerClosed_ && !closed_) {
          if (inRequest_)
            cutOff();
          else if (outputPending())
            closeAfterWrite_ = true;
          else
            close();
        }
        break;
      }
      idleTimer_.start(settings_.idleTimeout);
      if (!headersDone_ && !headerTimer_.isActive()) startHeaderTimer();
    }
    feed();
  }
  processing_ = false;
  wantInput();
}

void Connection::emptyInbox() {
  inboxPos_ = 0;
  if (inbox_.capacity() > kKeptInbox)
    std::string().swap(inbox_);
  else
    inbox_.clear();
}

void Connection::feed() {
  size_t length = inbox_.size() - inboxPos_;
  if (!headersDone_) {
    // The parser sees no more of the header than the limit allows, so an overlong request
    // line or header is caught when the limit is reached, however the bytes arrive.
    const size_t allowance = settings_.maxHeaderBytes - std::min(headerBytes_, settings_.maxHeaderBytes);
    if (allowance == 0) return fail(431);
    length = std::min(length, allowance);
  }
  const bool wasInHeader = !headersDone_;
  const std::string_view fed(inbox_.data() + inboxPos_, length);
  const size_t parsed = http_parser_execute(&parser_, &kParserSettings, inbox_.data() + inboxPos_, length);
  inboxPos_ += parsed;
  if (wasInHeader && !headersDone_) headerBytes_ += parsed;
  const auto error = HTTP_PARSER_ERRNO(&parser_);
  if (error == HPE_PAUSED) return;  // a whole request is there
  if (refusal_ != 0) return fail(refusal_);
  if (error == HPE_INVALID_METHOD && startsWithMethodToken(fed)) return fail(501);
  if (error != HPE_OK || parsed != length) return fail(400);
}

int Connection::onMessageBegin(http_parser* parser) {
  Connection& c = of(parser);
  c.inRequest_ = true;
  c.refusal_ = 0;
  c.headerValueLast_ = false;
  c.url_.clear();
  c.headers_.clear();
  c.releaseBody();
  return 0;
}

int Connection::onUrl(http_parser* parser, const char* at, size_t length) {
  of(parser).url_.append(at, length);
  return 0;
}

int Connection::onHeaderField(http_parser* parser, const char* at, size_t length) {
  Connection& c = of(parser);
  if (c.headerValueLast_ || c.headers_.empty()) c.headers_.emplace_back();
  c.headerValueLast_ = false;
  c.headers_.back().first.append(at, length);
  return 0;
}

int Connection::onHeaderValue(http_parser* parser, const char* at, size_t length) {
  Connection& c = of(parser);
  c.headerValueLast_ = true;
  if (!c.headers_.empty()) c.headers_.back().second.append(at, length);
  return 0;
}

int Connection::onHeadersComplete(http_parser* parser) {
  Connection& c = of(parser);
  c.headersDone_ = true;
  c.headerTimer_.stop();
  for (auto& [name, value] : c.headers_) value = trimmedValue(value);
  if (!knownMethod(parser->method)) {
    c.refusal_ = 501;
    return -1;
  }
  // Refused on the announced length, before a single byte of the body is read; a body that
  // is taken holds its whole announced length of the budget from here on, so one that has
  // begun is never refused halfway for what other clients sent meanwhile.
  const bool announced = parser->flags & F_CONTENTLENGTH;
  if (announced && parser->content_length > static_cast<uint64_t>(c.settings_.maxBodyBytes)) {
    c.refusal_ = 413;
    return -1;
  }
  if (announced && parser->content_length > 0) {
    const auto length = static_cast<int64_t>(parser->content_length);
    if (!c.share_.cover(length)) {
      c.refusal_ = 503;
      return -1;
    }
    c.body_.reserve(static_cast<size_t>(length));
  }
  // Only a body that is still to come is waited for, and the interim answer goes out once.
  const bool hasBody = (announced && parser->content_length > 0) || (parser->flags & F_CHUNKED);
  if (hasBody) c.startBodyClock();
  if (hasBody && parser->http_major == 1 && parser->http_minor >= 1) {
    for (const auto& [name, value] : c.headers_) {
      if (strcasecmp(name.c_str(), "Expect") == 0 && strcasecmp(value.c_str(), "100-continue") == 0) {
        c.outbox_.emplace_back("HTTP/1.1 100 Continue\r\n\r\n");
        c.writeOut();
        break;
      }
    }
  }
  return 0;
}

int Connection::onBody(http_parser* parser, const char* at, size_t length) {
  Connection& c = of(parser);
  if (c.closed_) return 1;  // the interim answer could not be written
  if (length > static_cast<uint64_t>(c.settings_.maxBodyBytes) - c.body_.size()) {
    c.refusal_ = 413;
    return 1;
  }
  // A chunked body announces nothing and takes its share as it comes.
  if (!c.share_.cover(static_cast<int64_t>(c.body_.size() + length))) {
    c.refusal_ = 503;
    return 1;
  }
  c.body_.append(at, length);
  return 0;
}

int Connection::onMessageComplete(http_parser* parser) {
  of(parser).messageDone_ = true;
  of(parser).bodyTimer_.stop();
  http_parser_pause(parser, 1);
  return 0;
}

void Connection::dispatch() {
  messageDone_ = false;
  inRequest_ = false;
  headersDone_ = false;
  headerBytes_ = 0;

  Request request;
  request.method = http_method_str(static_cast<http_method>(parser_.method));
  request.clientAddress = clientAddress_;
  request.httpMajor = parser_.http_major;
  request.httpMinor = parser_.http_minor;
  request.headers = std::move(headers_);
  headers_.clear();
  bool keepAlive = http_should_keep_alive(&parser_) && !parser_.upgrade;
  const bool headOnly = parser_.method == HTTP_HEAD;

  Answer answer;
  answer.mimeType = settings_.defaultMimeType;
  http_parser_url parts;
  http_parser_url_init(&parts);
  if (http_parser_parse_url(url_.data(), url_.size(), parser_.method == HTTP_CONNECT, &parts) != 0) {
    answer = ownAnswer(400);
    keepAlive = false;
  } else {
    const auto piece = [&](int field) {
      if (!(parts.field_set & (1 << field))) return std::string();
      return url_.substr(parts.field_data[field].off, parts.field_data[field].len);
    };
    request.path = piece(UF_PATH);
    request.query = piece(UF_QUERY);
    const std::string* type = request.header("Content-Type");
    if (!type || !parseFormBody(*type, body_, request.fields)) request.body = std::move(body_);
    // A form's body is in its fields now; its buffer would otherwise stay as large as the
    // largest form while the connection waits for its next request.
    std::string().swap(body_);
    url_.clear();
    auto slot = std::make_shared<AnswerSlot>();
    slot->connection = this;
    answer.slot = slot;
    serving_ = true;
    host_.callHandler(request, answer);
    serving_ = false;
    if (closed_) {
      slot->connection = nullptr;
      slot->abandoned = true;
      return;
    }
    if (slot->deferred && !slot->given) {
      // The body's share stays taken until the answer comes: what waits to be stored is
      // memory like a body being received.
      pending_ = std::move(slot);
      pendingKeepAlive_ = keepAlive;
      pendingHeadOnly_ = headOnly;
      return;
    }
    slot->connection = nullptr;
    if (slot->given) answer = std::move(*slot->given);
  }
  finishAnswer(std::move(answer), keepAlive, headOnly);
}

void Connection::finishAnswer(Answer&& answer, bool keepAlive, bool headOnly) {
  releaseBody();
  http_parser_pause(&parser_, 0);
  queueAnswer(std::move(answer), keepAlive, headOnly);
  if (!keepAlive) closeAfterWrite_ = true;
  if (!closeAfterWrite_ && inboxPos_ < inbox_.size()) startHeaderTimer();
  writeOut();
}

void Connection::answerLater(Answer&& answer) {
  if (serving_) {
    // Given before the handler has even returned: dispatch sends it.
    const std::shared_ptr<AnswerSlot> slot = std::move(answer.slot);
    if (slot && !pending_) slot->given = std::move(answer);
    return;
  }
  if (closed_ || !pending_) return;
  dropPending();
  finishAnswer(std::move(answer), pendingKeepAlive_, pendingHeadOnly_);
  process();
}

void Connection::dropPending() {
  if (!pending_) return;
  pending_->connection = nullptr;
  pending_->abandoned = true;
  pending_.reset();
}

PendingAnswer& PendingAnswer::operator=(PendingAnswer&& other) noexcept {
  if (this != &other) {
    PendingAnswer old(std::move(*this));
    slot_ = std::move(other.slot_);
  }
  return *this;
}

PendingAnswer::~PendingAnswer() {
  if (open()) give(ownAnswer(500));
}

bool PendingAnswer::open() const {
  return slot_ && !slot_->done;
}

void PendingAnswer::give(Answer answer) {
  if (!open()) return;
  const std::shared_ptr<AnswerSlot> slot = std::move(slot_);
  slot->done = true;
  Connection* connection = slot->connection;
  if (!connection) {
    answer.slot.reset();
    if (!slot->abandoned) slot->given = std::move(answer);
    return;
  }
  answer.slot = slot;
  connection->answerLater(std::move(answer));
}

PendingAnswer Answer::later() {
  if (!slot) slot = std::make_shared<AnswerSlot>();
  if (slot->deferred) return {};
  slot->deferred = true;
  return PendingAnswer(slot);
}

void Connection::queueAnswer(Answer&& answer, bool keepAlive, bool headOnly) {
  const int status = answer.status;
  const bool hasBody = !(status < 200 || status == 204 || status == 304);
  std::string head = "HTTP/1.1 " + std::to_string(status) + " " + reasonPhrase(status) + "\r\n";
  if (!answer.mimeType.empty()) head += "Content-Type: " + answer.mimeType + "\r\n";
  if (hasBody) head += "Content-Length: " + std::to_string(answer.body.size()) + "\r\n";
  for (const std::string& line : answer.extraHeaders) head += line + "\r\n";
  if (!keepAlive)
    head += "Connection: close\r\n";
  else if (parser_.http_major == 1 && parser_.http_minor == 0)
    head += "Connection: keep-alive\r\n";
  head += "\r\n";
  outbox_.push_back(std::move(head));
  if (hasBody && !headOnly && !answer.body.empty()) outbox_.push_back(std::move(answer.body));
}

void Connection::releaseBody() {
  std::string().swap(body_);
  share_.release();
}

void Connection::cutOff() {
  const uint64_t received = body_.size();
  std::string line = "HTTP request from " +
                     (clientAddress_.empty() ? std::string("an unknown address") : clientAddress_) +
                     " cut off by the client ";
  if (!headersDone_)
    line += "inside its header";
  else if (parser_.flags & F_CONTENTLENGTH)
    line += "after " + std::to_string(received) + " of " + std::to_string(received + parser_.content_length) +
            " body bytes";
  else
    line += "after " + std::to_string(received) + " body bytes";
  host_.notePeerEvent(line);
  fail(400);
}

void Connection::fail(int status) {
  if (closed_ || closeAfterWrite_) return;
  releaseBody();
  messageDone_ = false;
  closeAfterWrite_ = true;
  headerTimer_.stop();
  bodyTimer_.stop();
  queueAnswer(ownAnswer(status), false, false);
  writeOut();
}

void Connection::writeOut() {
  while (!closed_ && !outbox_.empty()) {
    const std::string& front = outbox_.front();
    const size_t piece = std::min(kWriteChunk, front.size() - outboxPos_);
    const ssize_t written = ::send(fd_, front.data() + outboxPos_, piece, MSG_NOSIGNAL);
    if (written < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) break;
      return close();
    }
    idleTimer_.start(settings_.idleTimeout);
    outboxPos_ += static_cast<size_t>(written);
    if (outboxPos_ == front.size()) {
      outbox_.pop_front();
      outboxPos_ = 0;
      if (outbox_.empty()) waitingSince_ = std::chrono::steady_clock::now();
    }
  }
  if (closed_) return;
  writable_.setEnabled(!outbox_.empty());
  if (closeAfterWrite_ && !draining_ && outbox_.empty()) startDraining();
}

void Connection::startDraining() {
  draining_ = true;
  headerTimer_.stop();
  if (peerClosed_) return close();
  // The client sees the end of the answer; it may still be sending, so its bytes are taken
  // and dropped until it closes too or the linger time passes.
  ::shutdown(fd_, SHUT_WR);
  idleTimer_.start(std::min(settings_.idleTimeout, kLinger));
  process();
}

void Connection::onIdle() {
  if (closed_) return;
  // A request waiting for the handler's turn, or for its deferred answer, is not idle.
  if ((messageDone_ || pending_) && outbox_.empty()) return idleTimer_.start(settings_.idleTimeout);
  if (draining_ || outputPending()) return close();
  if (inRequest_) return fail(408);
  close();
}

void Connection::startBodyClock() {
  if (settings_.minBodyRate <= 0) return;
  bodyStarted_ = std::chrono::steady_clock::now();
  bodyTimer_.start(settings_.bodyGrace);
}

std::chrono::steady_clock::time_point Connection::bodyDeadline() const {
  const auto earned = std::chrono::milliseconds(static_cast<int64_t>(
      static_cast<double>(body_.size()) * 1000.0 / static_cast<double>(settings_.minBodyRate)));
  return bodyStarted_ + settings_.bodyGrace + earned;
}

void Connection::onBodyTimeout() {
  if (closed_ || !headersDone_ || messageDone_ || closeAfterWrite_) return;
  // Bytes that came while the thread was busy elsewhere count: the kernel holds them already.
  process();
  if (closed_ || !headersDone_ || messageDone_ || closeAfterWrite_) return;
  const auto left =
      std::chrono::ceil<std::chrono::milliseconds>(bodyDeadline() - std::chrono::steady_clock::now());
  if (left.count() > 0) return bodyTimer_.start(left);
  fail(408);
}

void Connection::onHeaderTimeout() {
  if (closed_ || headersDone_ || draining_ || closeAfterWrite_) return;
  fail(408);
}

}  // namespace vix::httpserver
