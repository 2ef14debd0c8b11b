#include "platform/httpserver/Connection.h"

#include <strings.h>
#include <sys/socket.h>

#include <QHostAddress>
#include <QTcpSocket>
#include <algorithm>

namespace vix::httpserver {

namespace {

// Read in pieces of this size; Qt keeps at most kReadBuffer unread, so a client that sends
// faster than its requests are answered is held back by TCP instead of filling memory.
constexpr size_t kReadChunk = 64 * 1024;
constexpr qint64 kReadBuffer = 256 * 1024;
// Handed to Qt in pieces while less than kWriteHighWater waits in its buffer.
constexpr size_t kWriteChunk = 64 * 1024;
constexpr qint64 kWriteHighWater = 256 * 1024;
// How long the rest of a closed request is read and dropped after the last answer.
constexpr std::chrono::milliseconds kLinger{2000};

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

std::string trimmedValue(const std::string& value) {
  size_t start = 0, end = value.size();
  while (start < end && (value[start] == ' ' || value[start] == '\t')) ++start;
  while (end > start && (value[end - 1] == ' ' || value[end - 1] == '\t')) --end;
  return value.substr(start, end - start);
}

std::string clientAddressOf(const QTcpSocket& socket) {
  QHostAddress peer = socket.peerAddress();
  bool isV4 = false;
  const quint32 v4 = peer.toIPv4Address(&isV4);
  if (isV4) peer = QHostAddress(v4);
  return peer.toString().toStdString();
}

}  // namespace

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

Connection::Connection(ConnectionHost& host, QTcpSocket* socket, const Settings& settings)
    : host_(host), socket_(socket), settings_(settings), clientAddress_(clientAddressOf(*socket)) {
  http_parser_init(&parser_, HTTP_REQUEST);
  parser_.data = this;
  socket_->setReadBufferSize(kReadBuffer);
  socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
  headerTimer_.setSingleShot(true);
  idleTimer_.setSingleShot(true);
  QObject::connect(&headerTimer_, &QTimer::timeout, &headerTimer_, [this] { onHeaderTimeout(); });
  QObject::connect(&idleTimer_, &QTimer::timeout, &idleTimer_, [this] { onIdle(); });
  QObject::connect(socket_, &QTcpSocket::readyRead, socket_, [this] { process(); });
  QObject::connect(socket_, &QTcpSocket::bytesWritten, socket_, [this] { onWritten(); });
  QObject::connect(socket_, &QTcpSocket::disconnected, socket_, [this] { close(); });
  QObject::connect(socket_, &QTcpSocket::errorOccurred, socket_, [this](QAbstractSocket::SocketError e) {
    if (e != QAbstractSocket::RemoteHostClosedError) close();
  });
  headerTimer_.start(settings_.headerTimeout);
  idleTimer_.start(settings_.idleTimeout);
  // Bytes may have arrived before the socket was handed over.
  QTimer::singleShot(0, socket_, [this] { process(); });
}

Connection::~Connection() {
  QObject::disconnect(socket_, nullptr, nullptr, nullptr);
  socket_->abort();
  delete socket_;
}

void Connection::resume() {
  process();
}

void Connection::close() {
  if (closed_) return;
  closed_ = true;
  headerTimer_.stop();
  idleTimer_.stop();
  outbox_.clear();
  socket_->abort();
  host_.closed(*this);
}

bool Connection::outputPending() const {
  return !outbox_.empty() || socket_->bytesToWrite() > 0;
}

void Connection::process() {
  if (closed_ || processing_) return;
  processing_ = true;
  if (draining_) {
    // What the client still sends after the last answer is read and dropped.
    while (socket_->bytesAvailable() > 0) socket_->skip(socket_->bytesAvailable());
    processing_ = false;
    return;
  }
  while (!closed_ && !closeAfterWrite_) {
    if (messageDone_) {
      // One answer at a time leaves the connection; the next pipelined request waits for it.
      if (!outbox_.empty()) break;
      if (host_.handlerBusy()) {
        host_.waitForTurn(*this);
        break;
      }
      dispatch();
      continue;
    }
    if (inboxPos_ == inbox_.size()) {
      inbox_.clear();
      inboxPos_ = 0;
      if (socket_->bytesAvailable() <= 0) break;
      inbox_.resize(kReadChunk);
      const qint64 n = socket_->read(inbox_.data(), static_cast<qint64>(kReadChunk));
      inbox_.resize(n > 0 ? static_cast<size_t>(n) : 0);
      if (n <= 0) break;
      idleTimer_.start(settings_.idleTimeout);
      if (!headersDone_ && !headerTimer_.isActive()) headerTimer_.start(settings_.headerTimeout);
    }
    feed();
  }
  processing_ = false;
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
  const size_t parsed = http_parser_execute(&parser_, &kParserSettings, inbox_.data() + inboxPos_, length);
  inboxPos_ += parsed;
  if (wasInHeader && !headersDone_) headerBytes_ += parsed;
  const auto error = HTTP_PARSER_ERRNO(&parser_);
  if (error == HPE_PAUSED) return;  // a whole request is there
  if (tooLarge_) return fail(413);
  if (error != HPE_OK || parsed != length) return fail(400);
}

int Connection::onMessageBegin(http_parser* parser) {
  Connection& c = of(parser);
  c.inRequest_ = true;
  c.tooLarge_ = false;
  c.headerValueLast_ = false;
  c.url_.clear();
  c.headers_.clear();
  c.body_.clear();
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
  // Refused on the announced length, before a single byte of the body is read.
  if ((parser->flags & F_CONTENTLENGTH) &&
      parser->content_length > static_cast<uint64_t>(c.settings_.maxBodyBytes)) {
    c.tooLarge_ = true;
    return -1;
  }
  if (parser->http_major == 1 && parser->http_minor >= 1) {
    for (const auto& [name, value] : c.headers_) {
      if (strcasecmp(name.c_str(), "Expect") == 0 && strcasecmp(value.c_str(), "100-continue") == 0) {
        c.outbox_.emplace_back("HTTP/1.1 100 Continue\r\n\r\n");
        c.writeOut();
      }
    }
  }
  return 0;
}

int Connection::onBody(http_parser* parser, const char* at, size_t length) {
  Connection& c = of(parser);
  if (length > static_cast<uint64_t>(c.settings_.maxBodyBytes) - c.body_.size()) {
    c.tooLarge_ = true;
    return 1;
  }
  c.body_.append(at, length);
  return 0;
}

int Connection::onMessageComplete(http_parser* parser) {
  of(parser).messageDone_ = true;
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
    answer = Answer{400, "text/plain", {}, "400 Bad Request\n"};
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
    body_.clear();
    url_.clear();
    host_.callHandler(request, answer);
    if (closed_) return;
  }
  http_parser_pause(&parser_, 0);
  queueAnswer(std::move(answer), keepAlive, headOnly);
  if (!keepAlive) closeAfterWrite_ = true;
  if (!closeAfterWrite_ && inboxPos_ < inbox_.size()) headerTimer_.start(settings_.headerTimeout);
  writeOut();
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

void Connection::fail(int status) {
  if (closed_ || closeAfterWrite_) return;
  messageDone_ = false;
  closeAfterWrite_ = true;
  headerTimer_.stop();
  queueAnswer(Answer{status, "text/plain", {}, std::to_string(status) + " " + reasonPhrase(status) + "\n"},
              false, false);
  writeOut();
}

void Connection::writeOut() {
  while (!closed_ && !outbox_.empty() && socket_->bytesToWrite() < kWriteHighWater) {
    const std::string& front = outbox_.front();
    const size_t piece = std::min(kWriteChunk, front.size() - outboxPos_);
    const qint64 written = socket_->write(front.data() + outboxPos_, static_cast<qint64>(piece));
    if (written < 0) return close();
    outboxPos_ += static_cast<size_t>(written);
    if (outboxPos_ == front.size()) {
      outbox_.pop_front();
      outboxPos_ = 0;
    }
  }
  if (!closed_ && closeAfterWrite_ && !draining_ && !outputPending()) startDraining();
}

void Connection::onWritten() {
  if (closed_) return;
  idleTimer_.start(draining_ ? std::min(settings_.idleTimeout, kLinger) : settings_.idleTimeout);
  writeOut();
  process();
}

void Connection::startDraining() {
  draining_ = true;
  headerTimer_.stop();
  // The client sees the end of the answer; it may still be sending, so its bytes are taken
  // and dropped until it closes too or the linger time passes.
  ::shutdown(static_cast<int>(socket_->socketDescriptor()), SHUT_WR);
  idleTimer_.start(std::min(settings_.idleTimeout, kLinger));
  process();
}

void Connection::onIdle() {
  if (closed_) return;
  // A request waiting for the handler's turn is not idle.
  if (messageDone_ && outbox_.empty()) return idleTimer_.start(settings_.idleTimeout);
  if (draining_ || outputPending()) return close();
  if (inRequest_) return fail(408);
  close();
}

void Connection::onHeaderTimeout() {
  if (closed_ || headersDone_ || draining_ || closeAfterWrite_) return;
  fail(408);
}

}  // namespace vix::httpserver
