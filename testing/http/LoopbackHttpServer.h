// A small HTTP/1.1 server for tests and benchmarks, in the test's own process: it listens on
// 127.0.0.1 on a free port, speaks plain HTTP or, given a certificate and its key, HTTPS, and
// hands every GET request to one handler function on a thread of its connection. It stops,
// with every connection and every stalled answer, when the object goes.
//
// Use:
//   LoopbackHttpServer server(folder);                       // the test routes below
//   LoopbackHttpServer secure(folder, {"cert.pem", "key.pem"});
//   LoopbackHttpServer own([](HttpExchange& pExchange) { pExchange.answer(200, "hi", "text/plain"); });
//   fetch(server.url("http", "/bytes?size=1000"));
//
// The test routes of the folder constructor:
//   /files/NAME          the file NAME of the folder (a plain name only)
//   /status/CODE         that status with a small error page
//   /redirect?to=URL     302 to URL
//   /hops?n=N            a chain of N redirects (302 to /hops?n=N-1), then "arrived"
//   /bytes?size=N        N bytes of every value 0..255 in turn (chunked when &chunked=1)
//   /stall?size=N        announces N bytes, sends 10 and then nothing more
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace vix::testing {

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
  std::string line;     // "GET /files/a.txt HTTP/1.1"
  std::string method;   // "GET"
  std::string target;   // "/files/a.txt", as sent
  std::string version;  // "HTTP/1.1"
  HttpHeaders headers;  // in the order and with the names as sent
  // The first header of that name (without regard to case); empty when absent.
  std::string header(std::string_view pName) const;
};

// The parts of a request target: the path (still percent-encoded) and its query.
struct HttpTarget {
  std::string path;
  std::string query;
};
HttpTarget splitTarget(const std::string& pTarget);
// Percent-decoding; byte sequences that are no UTF-8 become U+FFFD. With pPlus a '+' is a space.
std::string percentDecoded(std::string_view pText, bool pPlus = false);
// The query's values by name, blank values left out, each name's values in their order.
std::map<std::string, std::vector<std::string>> queryValues(std::string_view pQuery);

class Connection;

// One request and the means to answer it. Every write returns false once the client is gone;
// a handler may then simply return.
class HttpExchange {
 public:
  const HttpRequest& request() const { return request_; }

  // The status line, the server's own headers, pHeaders and the blank line.
  bool sendHead(int pCode, const HttpHeaders& pHeaders);
  bool send(std::string_view pData);
  // pSize bytes of the open file pFd from its start.
  bool sendFile(int pFd, off_t pSize);
  // A whole answer: Content-Type and Content-Length, then the body.
  bool answer(int pCode, std::string_view pBody, const std::string& pType);
  // Sends what is buffered.
  bool flush();
  // The connection ends after this exchange (without a word when nothing was sent).
  void closeAfter() { close_ = true; }
  // Waits until the server stops (a stalled answer).
  void waitForStop();
  // Waits until the server stops or the bound passes; true when it stops.
  bool waitForStop(std::chrono::milliseconds pBound);

 private:
  friend class Connection;
  HttpExchange(Connection& pConnection, HttpRequest pRequest)
      : connection_(pConnection), request_(std::move(pRequest)) {}
  Connection& connection_;
  HttpRequest request_;
  std::string pending_;
  bool close_ = false;
};

using HttpHandler = std::function<void(HttpExchange&)>;

// The server's certificate (chain) and private key, PEM files.
struct TlsFiles {
  std::string certificate;
  std::string key;
};

class LoopbackHttpServer {
 public:
  // Throws std::runtime_error when it cannot listen or the TLS files do not load.
  explicit LoopbackHttpServer(HttpHandler pHandler, const TlsFiles& pTls = {});
  // The test routes (see above) over pFolder.
  explicit LoopbackHttpServer(const std::string& pFolder, const TlsFiles& pTls = {});
  LoopbackHttpServer(const LoopbackHttpServer&) = delete;
  LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;
  ~LoopbackHttpServer();

  int port() const { return port_; }
  std::string url(const std::string& pScheme, const std::string& pPath) const {
    return pScheme + "://127.0.0.1:" + std::to_string(port_) + pPath;
  }

 private:
  friend class Connection;
  friend class HttpExchange;
  struct Client;
  void acceptLoop();
  void reapFinished();
  void stop();

  HttpHandler handler_;
  void* tls_ = nullptr;  // SSL_CTX
  int listener_ = -1;
  int wake_ = -1;  // eventfd that ends the accepting loop
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::mutex mutex_;
  std::condition_variable stopped_;
  std::list<std::unique_ptr<Client>> clients_;
  std::thread acceptor_;
};

// The handler of the test routes over pFolder.
HttpHandler testRoutes(const std::string& pFolder);

}  // namespace vix::testing
