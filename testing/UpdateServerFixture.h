// The loopback update server of the starter's tests: the update routes on 127.0.0.1 over a
// folder, over HTTPS with a throw-away authority and server certificate made here by openssl
// (and trusted through VIX_CA_FILE while the object lives), or over plain HTTP; its control
// and the requests it got.
//
// Use:
//   UpdateServer server(root, UpdateServer::Scheme::https);
//   server.setControl(R"({"rules": {"/update/a.txt": {"short": 2}}})");
//   DOWNLOAD(server.url("/update/a.txt"), ...);
//   server.requests()[0].line == "GET /update/a.txt HTTP/1.1"
#pragma once

#include <stdlib.h>
#include <strings.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "testing/LoopbackServers.h"
#include "testing/TestAuthority.h"
#include "testing/TestFiles.h"
#include "testing/http/LoopbackHttpServer.h"
#include "testing/http/UpdateRoutes.h"

namespace vix::testing {

class UpdateServer {
 public:
  enum class Scheme { http, https };

  struct Request {
    std::string line;                            // "GET /update/updater.php?package=... HTTP/1.1"
    std::map<std::string, std::string> headers;  // by the name as sent
    // The header's value by its name without regard to case; empty when absent.
    std::string header(const std::string& pName) const {
      for (const auto& [name, value] : headers) {
        if (strcasecmp(name.c_str(), pName.c_str()) == 0) return value;
      }
      return {};
    }
  };

  // pRoot: the native folder whose files are served. Throws when openssl or the server fail.
  UpdateServer(const std::string& pRoot, Scheme pScheme) : scheme_(pScheme), routes_(pRoot) {
    // Nothing of the tests may leave the machine through a configured proxy.
    for (const char* name :
         {"http_proxy", "https_proxy", "all_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY"}) {
      unsetenv(name);
    }
    TlsFiles tls;
    if (pScheme == Scheme::https) {
      makeCertificates();
      tls = {work_.at("server.pem"), work_.at("server.key")};
    }
    server_ = std::make_unique<LoopbackHttpServer>(routes_.handler(), tls);
    if (pScheme == Scheme::https) {
      if (const char* previous = getenv("VIX_CA_FILE")) previousCa_ = previous;
      setenv("VIX_CA_FILE", caFile().c_str(), 1);
    }
  }
  UpdateServer(const UpdateServer&) = delete;
  UpdateServer& operator=(const UpdateServer&) = delete;
  ~UpdateServer() {
    server_.reset();
    if (scheme_ == Scheme::https) {
      if (previousCa_) {
        setenv("VIX_CA_FILE", previousCa_->c_str(), 1);
      } else {
        unsetenv("VIX_CA_FILE");
      }
    }
  }

  int port() const { return server_->port(); }
  // The host name with its port, as the registry value "UpdateHost" holds it.
  std::string host() const { return "127.0.0.1:" + std::to_string(port()); }
  std::string url(const std::string& pPath) const {
    return std::string(scheme_ == Scheme::https ? "https" : "http") + "://" + host() + pPath;
  }
  // The authority that signed the server's certificate (PEM); empty over HTTP.
  std::string caFile() const { return scheme_ == Scheme::https ? work_.at("ca.pem") : std::string(); }
  // A folder of the fixture's own, removed with it, for control and block files.
  const std::string& scratch() const { return work_.path(); }

  // Replaces the control (JSON, see testing/http/UpdateRoutes.h); the next request follows it.
  void setControl(const std::string& pJson) const { routes_.setControl(pJson); }

  // Every request received so far, in order.
  std::vector<Request> requests() const {
    std::vector<Request> result;
    for (const RecordedRequest& recorded : routes_.requests()) {
      Request request;
      request.line = recorded.line;
      for (const auto& [name, value] : recorded.headers) request.headers[name] = value;
      result.push_back(std::move(request));
    }
    return result;
  }
  // How many requests asked for pPath (the request target without its query).
  int count(const std::string& pPath) const {
    int n = 0;
    for (const Request& r : requests()) {
      const size_t start = r.line.find(' ') + 1;
      const std::string target = r.line.substr(start, r.line.find(' ', start) - start);
      if (target.substr(0, target.find('?')) == pPath) ++n;
    }
    return n;
  }

 private:
  void makeCertificates() { makeTestAuthority(work_.path()); }

  Scheme scheme_;
  ScratchFolder work_{"vix-update-server"};
  std::optional<std::string> previousCa_;
  mutable UpdateRoutes routes_;
  std::unique_ptr<LoopbackHttpServer> server_;
};

}  // namespace vix::testing
