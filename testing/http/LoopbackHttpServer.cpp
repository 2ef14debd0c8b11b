#include "testing/http/LoopbackHttpServer.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <signal.h>
#include <strings.h>
#include <sys/eventfd.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <stdexcept>

#include <QString>

namespace vix::testing {

namespace {

// kMaxHead bounds unparsed input before a 431, kSmallWrite is how much an exchange buffers before
// writing, and kBlock is the size of one TLS write, one file read and the /bytes pattern block.
constexpr size_t kMaxHead = 64 * 1024;
constexpr size_t kSmallWrite = 64 * 1024;
constexpr size_t kBlock = 1 << 20;

// Codes missing from the switch get an empty reason, so /status/299 yields the status line
// "HTTP/1.1 299 " with a trailing blank.
const char* reasonOf(int pCode) {
  switch (pCode) {
    case 200:
      return "OK";
    case 204:
      return "No Content";
    case 206:
      return "Partial Content";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 303:
      return "See Other";
    case 304:
      return "Not Modified";
    case 307:
      return "Temporary Redirect";
    case 308:
      return "Permanent Redirect";
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 408:
      return "Request Timeout";
    case 410:
      return "Gone";
    case 416:
      return "Requested Range Not Satisfiable";
    case 429:
      return "Too Many Requests";
    case 500:
      return "Internal Server Error";
    case 501:
      return "Not Implemented";
    case 502:
      return "Bad Gateway";
    case 503:
      return "Service Unavailable";
    case 504:
      return "Gateway Timeout";
    default:
      return "";
  }
}

// Builds the fixed-width GMT form "Day, DD Mon YYYY HH:MM:SS GMT" (29 characters, well inside the
// 40-byte buffer); gmtime_r keeps it usable from several connection threads at once.
std::string httpDate() {
  static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const time_t now = time(nullptr);
  tm t{};
  gmtime_r(&now, &t);
  char text[40];
  snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d GMT", days[t.tm_wday], t.tm_mday,
           months[t.tm_mon], t.tm_year + 1900, t.tm_hour, t.tm_min, t.tm_sec);
  return text;
}

// Drops leading blanks and tabs and trailing blanks, tabs and carriage returns; text made only of
// those gives an empty string, so "  a\r" becomes "a".
std::string trimmed(std::string_view pText) {
  const size_t start = pText.find_first_not_of(" \t");
  if (start == std::string_view::npos) return {};
  const size_t end = pText.find_last_not_of(" \t\r");
  return std::string(pText.substr(start, end - start + 1));
}

// Runs of blanks count as one separator, so "GET  /  HTTP/1.1" still gives exactly three words.
std::vector<std::string> words(std::string_view pLine) {
  std::vector<std::string> result;
  size_t at = 0;
  while (at < pLine.size()) {
    const size_t start = pLine.find_first_not_of(" \t", at);
    if (start == std::string_view::npos) break;
    const size_t end = std::min(pLine.find_first_of(" \t", start), pLine.size());
    result.emplace_back(pLine.substr(start, end - start));
    at = end;
  }
  return result;
}

// A request head ("line\r\nheader\r\n...\r\n\r\n", bare line feeds allowed), or false.
bool parseHead(std::string_view pHead, HttpRequest& pRequest) {
  // Splits on line feeds and drops one trailing carriage return per line, which is how bare line
  // feeds are accepted.
  std::vector<std::string_view> lines;
  size_t at = 0;
  while (at < pHead.size()) {
    size_t end = pHead.find('\n', at);
    if (end == std::string_view::npos) end = pHead.size();
    std::string_view line = pHead.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    at = end + 1;
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  // Trailing empty lines are the blank line that ends the head; a head with nothing else is
  // rejected.
  if (lines.empty()) return false;
  pRequest.line = std::string(lines[0]);
  const std::vector<std::string> parts = words(lines[0]);
  // The request line must be exactly method, target and a version starting with "HTTP/"; a
  // two-word "GET /" is refused.
  if (parts.size() != 3 || parts[2].rfind("HTTP/", 0) != 0) return false;
  pRequest.method = parts[0];
  pRequest.target = parts[1];
  pRequest.version = parts[2];
  for (size_t i = 1; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    // A continuation line before any header falls through to the colon check below and fails
    // there.
    if ((line.front() == ' ' || line.front() == '\t') && !pRequest.headers.empty()) {
      pRequest.headers.back().second += " " + trimmed(line);  // a folded header line
      continue;
    }
    const size_t colon = line.find(':');
    // A header needs a non-empty name; headers keep their order and duplicates are all kept.
    if (colon == std::string_view::npos || colon == 0) return false;
    pRequest.headers.emplace_back(std::string(line.substr(0, colon)), trimmed(line.substr(colon + 1)));
  }
  return true;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A whole decimal number (an optional sign, digits, blanks around it), or false.
bool wholeNumber(std::string_view pText, long long& pValue) {
  std::string text = trimmed(pText);
  if (!text.empty() && text.front() == '+') text.erase(0, 1);
  if (text.empty()) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), pValue);
  return error == std::errc() && end == text.data() + text.size();
}

// The first value of a query parameter, or nullptr.
const std::string* firstValue(const std::map<std::string, std::vector<std::string>>& pQuery,
                              const std::string& pName) {
  const auto it = pQuery.find(pName);
  return it == pQuery.end() || it->second.empty() ? nullptr : &it->second.front();
}

}  // namespace

// Names match case-insensitively and exactly in length; the first match wins and an absent header
// returns empty, the same as an empty value.
std::string HttpRequest::header(std::string_view pName) const {
  for (const auto& [name, value] : headers) {
    if (name.size() == pName.size() && strncasecmp(name.data(), pName.data(), name.size()) == 0) return value;
  }
  return {};
}

HttpTarget splitTarget(const std::string& pTarget) {
  std::string rest = pTarget;
  const size_t hash = rest.find('#');
  if (hash != std::string::npos) rest.erase(hash);
  // An absolute target ("http://host/path") or one that starts with an authority ("//host/path").
  size_t start = 0;
  const size_t scheme = rest.find("://");
  if (scheme != std::string::npos && rest.find_first_of("/?") > scheme) {
    start = rest.find_first_of("/?", scheme + 3);
  } else if (rest.rfind("//", 0) == 0) {
    start = rest.find_first_of("/?", 2);
  }
  if (start == std::string::npos) return {};
  rest.erase(0, start);
  HttpTarget target;
  const size_t question = rest.find('?');
  target.path = rest.substr(0, question);
  if (question != std::string::npos) target.query = rest.substr(question + 1);
  return target;
}

// A '%' needs two hex digits after it to decode, so "%41" gives "A" while "%4" stays literal; '+'
// becomes a blank only when pPlus is set.
std::string percentDecoded(std::string_view pText, bool pPlus) {
  std::string bytes;
  bytes.reserve(pText.size());
  for (size_t i = 0; i < pText.size(); ++i) {
    const char c = pText[i];
    if (c == '%' && i + 2 < pText.size() && hexValue(pText[i + 1]) >= 0 && hexValue(pText[i + 2]) >= 0) {
      bytes += static_cast<char>(hexValue(pText[i + 1]) * 16 + hexValue(pText[i + 2]));
      i += 2;
    } else if (c == '+' && pPlus) {
      bytes += ' ';
    } else {
      bytes += c;
    }
  }
  // Invalid UTF-8 becomes the replacement character.
  const QByteArray checked = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())).toUtf8();
  return std::string(checked.constData(), static_cast<size_t>(checked.size()));
}

// Splits on '&' and keeps every value per name in order: "a=1&a=2&b=&c" gives a with ["1","2"],
// while b (empty value) and c (no '=') are dropped.
std::map<std::string, std::vector<std::string>> queryValues(std::string_view pQuery) {
  std::map<std::string, std::vector<std::string>> result;
  size_t at = 0;
  // The <= lets the last segment after the final '&' be examined too.
  while (at <= pQuery.size()) {
    const size_t end = std::min(pQuery.find('&', at), pQuery.size());
    const std::string_view pair = pQuery.substr(at, end - at);
    at = end + 1;
    const size_t equals = pair.find('=');
    if (equals == std::string_view::npos || equals + 1 == pair.size()) continue;
    result[percentDecoded(pair.substr(0, equals), true)].push_back(
        percentDecoded(pair.substr(equals + 1), true));
  }
  return result;
}

// One accepted connection: its socket, its TLS session, its requests one after another.
class Connection {
 public:
  // The Connection does not close its socket; the server closes it after the thread is joined.
  Connection(LoopbackHttpServer& pServer, int pFd) : server_(pServer), fd_(pFd) {}
  ~Connection() {
    if (ssl_) SSL_free(ssl_);
  }

  // Serves requests one after another on the same socket until the client or the handler ends it,
  // the server stops, or a head is unusable.
  void run() {
    if (server_.tls_) {
      ssl_ = SSL_new(static_cast<SSL_CTX*>(server_.tls_));
      // A failed handshake ends the connection without any HTTP answer.
      if (!ssl_ || SSL_set_fd(ssl_, fd_) != 1 || SSL_accept(ssl_) != 1) {
        ERR_clear_error();
        return;  // a client that refuses the certificate or hangs up early
      }
    }
    std::string head;
    for (;;) {
      // Checking stopping_ before each read makes a kept-alive connection end after stop() instead
      // of waiting for another request.
      const Read got = server_.stopping_ ? Read::end : readHead(head);
      if (got == Read::end) break;
      HttpRequest request;
      if (got == Read::bad || !parseHead(head, request)) {
        refuse(400, "Bad request syntax");
        break;
      }
      // Older clients close after one answer unless they ask to keep the connection.
      const std::string connection = request.header("Connection");
      bool close = request.version == "HTTP/1.0" || request.version == "HTTP/0.9";
      // Only an exact "close" or "keep-alive" value overrides the version default; a list such as
      // "keep-alive, Upgrade" leaves it unchanged.
      if (strcasecmp(connection.c_str(), "close") == 0) close = true;
      if (strcasecmp(connection.c_str(), "keep-alive") == 0) close = false;
      if (request.method != "GET") {
        refuse(501, "Unsupported method");
        return;
      }
      HttpExchange exchange(*this, std::move(request));
      server_.handler_(exchange);
      // Anything the handler left in pending_ goes out here; a failed write, closeAfter() or a
      // closing request ends the loop.
      if (!exchange.flush() || exchange.close_ || close) break;
    }
    // close_notify is sent only when no read or write has failed on the session.
    if (ssl_ && !broken_) SSL_shutdown(ssl_);
  }

  // Loops until every byte is out; broken_ is sticky, so after one failure every later write
  // returns false at once. TLS writes are capped at kBlock so the int cast cannot overflow, and
  // MSG_NOSIGNAL keeps a hung-up plain client from raising SIGPIPE.
  bool write(const char* pData, size_t pSize) {
    while (pSize > 0 && !broken_) {
      ssize_t n;
      if (ssl_) {
        n = SSL_write(ssl_, pData, static_cast<int>(std::min(pSize, kBlock)));
        if (n <= 0) ERR_clear_error();
      } else {
        n = ::send(fd_, pData, pSize, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
      }
      if (n <= 0) {
        broken_ = true;
        break;
      }
      pData += n;
      pSize -= static_cast<size_t>(n);
    }
    return !broken_;
  }

  // The plain path lets sendfile advance offset; a return of 0 means the file ran short and marks
  // the connection broken.
  bool writeFile(int pFd, off_t pSize) {
    off_t offset = 0;
    if (!ssl_) {
      while (offset < pSize && !broken_) {
        const ssize_t n = sendfile(fd_, pFd, &offset, static_cast<size_t>(pSize - offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) broken_ = true;
      }
      return !broken_;
    }
    // Over TLS the file is read with pread at explicit offsets, leaving the descriptor's own file
    // position untouched.
    std::vector<char> block(kBlock);
    while (offset < pSize && !broken_) {
      const ssize_t n = pread(pFd, block.data(), std::min<size_t>(block.size(), pSize - offset), offset);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;  // the file got shorter: the client sees the connection end
      offset += n;
      write(block.data(), static_cast<size_t>(n));
    }
    return !broken_;
  }

  LoopbackHttpServer& server() { return server_; }

 private:
  // head means a full head was taken from the buffer; end means the peer closed, a read failed or
  // a 431 was sent; bad means the bytes cannot begin a request.
  enum class Read { head, end, bad };

  // A request line as far as it has come cannot start a request: a TLS handshake sent to the
  // plain port, or any other binary. The client gets its answer at once instead of waiting for
  // the end of a head that never comes.
  bool hopeless() const {
    if (buffer_.empty()) return false;
    const unsigned char first = static_cast<unsigned char>(buffer_.front());
    // Control bytes and bytes at or above 0x7F cannot start a request line, so the first such byte
    // is enough to refuse.
    if (first < 0x20 || first >= 0x7F) return true;
    const size_t end = buffer_.find('\n');
    if (end == std::string::npos) return false;
    std::string_view line(buffer_.data(), end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::vector<std::string> parts = words(line);
    // Applies the same three-word rule as parseHead, but only once a whole first line has arrived.
    return parts.size() != 3 || parts[2].rfind("HTTP/", 0) != 0;
  }

  // The next request head into pHead.
  Read readHead(std::string& pHead) {
    for (;;) {
      // The head ends at whichever of "\r\n\r\n" and "\n\n" comes first: for "GET / HTTP/1.0\n\nX"
      // the bare pair at 14 gives a head of 16 bytes, leaving "X" buffered.
      size_t end = buffer_.find("\r\n\r\n");
      size_t length = end == std::string::npos ? 0 : end + 4;
      const size_t bare = buffer_.find("\n\n");
      if (bare != std::string::npos && (length == 0 || bare + 2 < length)) length = bare + 2;
      // Blank lines before a request are ignored.
      const size_t lead = buffer_.find_first_not_of("\r\n");
      // A buffer of only CR and LF is discarded and more is read; a buffer that merely starts with
      // them is trimmed and examined again.
      if (lead == std::string::npos) {
        buffer_.clear();
        length = 0;
      } else if (lead > 0) {
        buffer_.erase(0, lead);
        continue;
      }
      // Runs before a complete head is returned so that garbage ending in a blank line still gets
      // a 400.
      if (hopeless()) return Read::bad;
      if (length > 0) {
        pHead = buffer_.substr(0, length);
        buffer_.erase(0, length);
        return Read::head;
      }
      // Only checked while no head is complete, and after reads of up to 16 KiB, so the buffer can
      // pass 64 KiB by one chunk before the 431.
      if (buffer_.size() > kMaxHead) {
        refuse(431, "Request header too long");
        return Read::end;
      }
      char chunk[16 * 1024];
      ssize_t n;
      if (ssl_) {
        n = SSL_read(ssl_, chunk, sizeof chunk);
        // A failed TLS read also marks the session broken so that run() sends no close_notify.
        if (n <= 0) {
          ERR_clear_error();
          broken_ = true;
        }
      } else {
        n = ::recv(fd_, chunk, sizeof chunk, 0);
        if (n < 0 && errno == EINTR) continue;
      }
      if (n <= 0) return Read::end;
      buffer_.append(chunk, static_cast<size_t>(n));
    }
  }

  // Builds a small HTML error page with "Connection: close"; every caller ends the connection
  // right after it.
  void refuse(int pCode, const std::string& pMessage) {
    const std::string page =
        "<!DOCTYPE HTML>\n<html><head><title>Error response</title></head><body>"
        "<h1>Error response</h1><p>Error code: " +
        std::to_string(pCode) + "</p><p>Message: " + pMessage + ".</p></body></html>\n";
    std::string text = "HTTP/1.1 " + std::to_string(pCode) + " " + reasonOf(pCode) +
                       "\r\nServer: VixLoopback\r\nDate: " + httpDate() +
                       "\r\nConnection: close\r\nContent-Type: text/html;charset=utf-8\r\nContent-Length: " +
                       std::to_string(page.size()) + "\r\n\r\n" + page;
    write(text.data(), text.size());
  }

  LoopbackHttpServer& server_;
  int fd_;
  SSL* ssl_ = nullptr;
  bool broken_ = false;
  // Holds bytes read past the last head, so pipelined requests are served from here; request
  // bodies are never read and would be taken as the next head.
  std::string buffer_;
};

// done is set as the thread's last action, after its socket is shut, so a done client can be
// joined without blocking; its fd is closed only after that join.
struct LoopbackHttpServer::Client {
  int fd = -1;
  std::atomic<bool> done{false};
  std::thread thread;
};

// Only appends to pending_ and never writes, so it cannot fail; framing headers such as
// Content-Length come from the caller.
bool HttpExchange::sendHead(int pCode, const HttpHeaders& pHeaders) {
  pending_ += "HTTP/1.1 " + std::to_string(pCode) + " " + reasonOf(pCode) + "\r\n";
  pending_ += "Server: VixLoopback\r\nDate: " + httpDate() + "\r\n";
  for (const auto& [name, value] : pHeaders) pending_ += name + ": " + value + "\r\n";
  pending_ += "\r\n";
  return true;
}

bool HttpExchange::send(std::string_view pData) {
  // Small pieces accumulate with the head: a 150-byte head and a 1 MiB block exceed 64 KiB, so the
  // head is written first and the block then goes out directly.
  if (pending_.size() + pData.size() <= kSmallWrite) {
    pending_ += pData;
    return true;
  }
  return flush() && connection_.write(pData.data(), pData.size());
}

// Flushing first keeps the head ahead of the file's bytes on the wire.
bool HttpExchange::sendFile(int pFd, off_t pSize) {
  return flush() && connection_.writeFile(pFd, pSize);
}

bool HttpExchange::answer(int pCode, std::string_view pBody, const std::string& pType) {
  sendHead(pCode, {{"Content-Type", pType}, {"Content-Length", std::to_string(pBody.size())}});
  return send(pBody);
}

bool HttpExchange::flush() {
  // clear() is needed because a moved-from string has no guaranteed contents; an empty flush
  // writes nothing and reports whether the connection still works.
  const std::string data = std::move(pending_);
  pending_.clear();
  return connection_.write(data.data(), data.size());
}

// Flushes so the client holds the partial answer, then blocks until stop(); stopping_ is set under
// mutex_ before notify_all, so the wake-up cannot be missed.
void HttpExchange::waitForStop() {
  flush();
  LoopbackHttpServer& server = connection_.server();
  std::unique_lock lock(server.mutex_);
  server.stopped_.wait(lock, [&server] { return server.stopping_.load(); });
  close_ = true;
}

// Returns false on timeout without marking the connection to close, so the handler can carry on.
bool HttpExchange::waitForStop(std::chrono::milliseconds pBound) {
  flush();
  LoopbackHttpServer& server = connection_.server();
  std::unique_lock lock(server.mutex_);
  if (!server.stopped_.wait_for(lock, pBound, [&server] { return server.stopping_.load(); })) return false;
  close_ = true;
  return true;
}

LoopbackHttpServer::LoopbackHttpServer(HttpHandler pHandler, const TlsFiles& pTls)
    : handler_(std::move(pHandler)) {
  // TLS is used only when a certificate path is given; on any loading failure the context is freed
  // before the throw.
  if (!pTls.certificate.empty()) {
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    if (!context || SSL_CTX_use_certificate_chain_file(context, pTls.certificate.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(context, pTls.key.c_str(), SSL_FILETYPE_PEM) != 1 ||
        SSL_CTX_check_private_key(context) != 1) {
      ERR_clear_error();
      if (context) SSL_CTX_free(context);
      throw std::runtime_error("the test server's certificate or key did not load: " + pTls.certificate);
    }
    tls_ = context;
  }
  listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  wake_ = eventfd(0, EFD_CLOEXEC);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  // The zeroed address leaves port 0, so the kernel picks a free port, which getsockname then
  // reads back.
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (listener_ < 0 || wake_ < 0 ||
      bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener_, 64) != 0 ||
      getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    if (listener_ >= 0) close(listener_);
    if (wake_ >= 0) close(wake_);
    if (tls_) SSL_CTX_free(static_cast<SSL_CTX*>(tls_));
    throw std::runtime_error("the test server cannot listen on 127.0.0.1");
  }
  port_ = ntohs(address.sin_port);
  // A client that hangs up while an answer is written must not end the test with SIGPIPE:
  // the server's threads never take it (a blocked SIGPIPE of a write dies with its thread).
  sigset_t pipe, previous;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe, &previous);
  // The acceptor inherits the blocked SIGPIPE, and every connection thread it starts inherits it
  // from the acceptor.
  acceptor_ = std::thread([this] { acceptLoop(); });
  // The caller's own mask comes back, so only the server's threads keep SIGPIPE blocked.
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

LoopbackHttpServer::LoopbackHttpServer(const std::string& pFolder, const TlsFiles& pTls)
    : LoopbackHttpServer(testRoutes(pFolder), pTls) {}

LoopbackHttpServer::~LoopbackHttpServer() {
  stop();
}

// Runs until stop() writes to the eventfd or sets stopping_; failed accepts are skipped rather
// than ending the loop.
void LoopbackHttpServer::acceptLoop() {
  while (!stopping_) {
    pollfd watched[2] = {{listener_, POLLIN, 0}, {wake_, POLLIN, 0}};
    if (poll(watched, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (watched[1].revents || stopping_) break;
    if (!(watched[0].revents & POLLIN)) continue;
    const int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    const int on = 1;
    // Disables Nagle so small flushed answers leave immediately instead of waiting for an
    // acknowledgement.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    // Runs before taking mutex_ because reapFinished locks it itself and joins threads.
    reapFinished();
    std::lock_guard lock(mutex_);
    // Rechecked under the lock stop() holds while shutting client sockets, so a client added after
    // that sweep cannot escape it.
    if (stopping_) {
      close(fd);
      break;
    }
    auto client = std::make_unique<Client>();
    Client* self = client.get();
    self->fd = fd;
    clients_.push_back(std::move(client));
    // self stays valid for the thread's whole life because its unique_ptr remains in clients_
    // until after the join.
    self->thread = std::thread([this, self] {
      Connection(*this, self->fd).run();
      // The socket is shut here and closed when the thread is joined, so that stop() never
      // shuts a number that the process has meanwhile given to another file.
      shutdown(self->fd, SHUT_RDWR);
      self->done = true;
    });
  }
}

// Done clients are moved out under the lock but joined and closed outside it, so a joining thread
// never holds mutex_ while waiting.
void LoopbackHttpServer::reapFinished() {
  std::list<std::unique_ptr<Client>> finished;
  {
    std::lock_guard lock(mutex_);
    for (auto it = clients_.begin(); it != clients_.end();) {
      if ((*it)->done) {
        finished.push_back(std::move(*it));
        it = clients_.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (auto& client : finished) {
    client->thread.join();
    close(client->fd);
  }
}

void LoopbackHttpServer::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    // Every blocked read or write of a connection returns at once.
    for (auto& client : clients_) shutdown(client->fd, SHUT_RDWR);
  }
  stopped_.notify_all();
  const uint64_t one = 1;
  // The eventfd write makes the acceptor's poll return even when no connection arrives.
  if (::write(wake_, &one, sizeof one) < 0) {
    // an eventfd write only fails on overflow, and then the loop is awake anyway
  }
  // The acceptor is joined before clients_ is walked without the lock, since it is the only other
  // thread that changes the list.
  if (acceptor_.joinable()) acceptor_.join();
  for (auto& client : clients_) {
    if (client->thread.joinable()) client->thread.join();
    close(client->fd);
  }
  clients_.clear();
  close(listener_);
  close(wake_);
  if (tls_) SSL_CTX_free(static_cast<SSL_CTX*>(tls_));
  tls_ = nullptr;
}

HttpHandler testRoutes(const std::string& pFolder) {
  // Routes on the decoded path of the request target; a malformed request to a known route ends
  // the connection with no answer through closeAfter().
  return [pFolder](HttpExchange& pExchange) {
    static const std::string kNotFound = "<html>not found</html>";
    const HttpTarget target = splitTarget(pExchange.request().target);
    const std::string& path = target.path;
    const auto query = queryValues(target.query);
    const auto redirect = [&pExchange](const std::string& pTo) {
      pExchange.sendHead(302, {{"Location", pTo}, {"Content-Length", "0"}});
    };
    long long number = 0;
    if (path.rfind("/files/", 0) == 0) {
      const std::string name = percentDecoded(path.substr(7));
      struct stat about {};
      const std::string full = pFolder + "/" + name;
      // The name is percent-decoded before these checks, so "/files/a%2Fb" decodes to "a/b" and
      // gets a 404, as do ".", "..", an embedded NUL and anything that is not a regular file.
      if (name.find_first_of(std::string("/\0", 2)) != std::string::npos || name.empty() || name == "." ||
          name == ".." || stat(full.c_str(), &about) != 0 || !S_ISREG(about.st_mode)) {
        pExchange.answer(404, kNotFound, "text/html");
        return;
      }
      const int fd = open(full.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0 || fstat(fd, &about) != 0) {
        if (fd >= 0) close(fd);
        pExchange.closeAfter();
        return;
      }
      // The length comes from fstat on the opened descriptor, matching what sendFile is told to
      // send.
      pExchange.sendHead(200, {{"Content-Type", "application/octet-stream"},
                               {"Content-Length", std::to_string(about.st_size)}});
      pExchange.sendFile(fd, about.st_size);
      close(fd);
      return;
    }
    if (path.rfind("/status/", 0) == 0) {
      // Any value from 0 to 999 is answered as given, so "/status/404" answers 404 with the small
      // error page as its body.
      if (!wholeNumber(path.substr(8), number) || number < 0 || number > 999) {
        pExchange.closeAfter();  // no status to answer with: the connection ends without one
        return;
      }
      pExchange.answer(static_cast<int>(number), "<html>error page</html>", "text/html");
      return;
    }
    // Sends a 302 to the first "to" value, with an empty body.
    if (path == "/redirect") {
      const std::string* to = firstValue(query, "to");
      if (!to) {
        pExchange.closeAfter();
        return;
      }
      redirect(*to);
      return;
    }
    // Each hop redirects to the next smaller count: n=3 goes through n=2, n=1 and n=0, where
    // "arrived" is answered; zero or a negative count answers at once.
    if (path == "/hops") {
      const std::string* n = firstValue(query, "n");
      if (!n || !wholeNumber(*n, number)) {
        pExchange.closeAfter();
        return;
      }
      if (number <= 0) {
        pExchange.answer(200, "arrived", "text/plain");
      } else {
        redirect("/hops?n=" + std::to_string(number - 1));
      }
      return;
    }
    if (path == "/bytes") {
      const std::string* size = firstValue(query, "size");
      if (!size || !wholeNumber(*size, number)) {
        pExchange.closeAfter();
        return;
      }
      const auto chunkedValue = query.find("chunked");
      // Chunked only when "chunked" was given exactly once with the value "1".
      const bool chunked =
          chunkedValue != query.end() && chunkedValue->second == std::vector<std::string>{"1"};
      HttpHeaders headers{{"Content-Type", "application/octet-stream"}};
      if (chunked) {
        headers.emplace_back("Transfer-Encoding", "chunked");
      } else {
        headers.emplace_back("Content-Length", std::to_string(number));
      }
      pExchange.sendHead(200, headers);
      // A 1 MiB block whose byte i is i & 0xFF, so every offset of the body carries a known byte.
      static const std::string block = [] {
        std::string b(kBlock, '\0');
        for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<char>(i & 0xFF);
        return b;
      }();
      for (long long left = number; left > 0;) {
        const size_t piece =
            static_cast<size_t>(std::min<long long>(left, static_cast<long long>(block.size())));
        bool ok;
        if (chunked) {
          char size[24];
          // Each block becomes one chunk with a hex size line: size=1048577 gives a chunk "100000"
          // of 1 MiB, then a chunk "1" of one byte, then the closing zero chunk.
          snprintf(size, sizeof size, "%zx\r\n", piece);
          ok = pExchange.send(size) && pExchange.send(std::string_view(block).substr(0, piece)) &&
               pExchange.send("\r\n");
        } else {
          ok = pExchange.send(std::string_view(block).substr(0, piece));
        }
        // A failed send means the client is gone, so the rest of the body is abandoned.
        if (!ok) return;
        left -= static_cast<long long>(piece);
      }
      if (chunked) pExchange.send("0\r\n\r\n");
      return;
    }
    // Promises the given Content-Length unchecked but sends only ten bytes, then holds the
    // connection until the server stops, so a client sees a body that stalls.
    if (path == "/stall") {
      const std::string* size = firstValue(query, "size");
      if (!size) {
        pExchange.closeAfter();
        return;
      }
      pExchange.sendHead(200, {{"Content-Length", *size}});
      pExchange.send("0123456789");
      pExchange.waitForStop();
      return;
    }
    pExchange.answer(404, kNotFound, "text/html");
  };
}

}  // namespace vix::testing
