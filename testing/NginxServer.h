// A real nginx started by a test: it serves a folder as the root of https://127.0.0.1:PORT/
// with a certificate of a throw-away authority (trusted through VIX_CA_FILE while the object
// lives), "update/updater.php" as text for any query, exactly as the README's site
// configuration does; and the requests it logged.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>

#include "testing/ChildProcess.h"
#include "testing/TestAuthority.h"
#include "testing/TestFiles.h"

namespace vix::testing {

inline constexpr const char* kNginx = "/usr/sbin/nginx";

class NginxServer {
 public:
  // Throws when nginx is missing or does not come up.
  explicit NginxServer(const std::string& pRoot) {
    if (access(kNginx, X_OK) != 0) throw std::runtime_error("nginx is not installed (scripts/install-deps)");
    for (const char* name :
         {"http_proxy", "https_proxy", "all_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY"}) {
      unsetenv(name);
    }
    authority_ = makeTestAuthority(work_.path());
    // A port found free may be taken before nginx binds it: a few tries.
    for (int attempt = 0; attempt < 5 && !child_; ++attempt) start(pRoot, freePort());
    if (!child_) throw std::runtime_error("nginx did not start: " + readFile(work_.at("error.log")));
    if (const char* previous = getenv("VIX_CA_FILE")) previousCa_ = previous;
    setenv("VIX_CA_FILE", authority_.caFile.c_str(), 1);
  }
  NginxServer(const NginxServer&) = delete;
  NginxServer& operator=(const NginxServer&) = delete;
  ~NginxServer() {
    if (child_) child_->stop(std::chrono::seconds(10));
    if (previousCa_) {
      setenv("VIX_CA_FILE", previousCa_->c_str(), 1);
    } else {
      unsetenv("VIX_CA_FILE");
    }
  }

  // As the registry value "UpdateHost" holds it.
  std::string host() const { return "127.0.0.1:" + std::to_string(port_); }
  std::string url(const std::string& pPath) const { return "https://" + host() + pPath; }

  // The request lines logged so far ("GET /update/updater.php?... HTTP/1.1") with the status.
  std::string accessLog() const { return readFile(work_.at("access.log")); }
  // How many GET requests asked for pPath (the target without its query), answered with 200.
  int count(const std::string& pPath) const {
    std::istringstream lines(accessLog());
    int n = 0;
    for (std::string line; std::getline(lines, line);) {
      const std::string start = "\"GET " + pPath;
      const size_t at = line.find(start);
      if (at == std::string::npos) continue;
      const char next = line[at + start.size()];
      if ((next == ' ' || next == '?') && line.find("\" 200 ", at) != std::string::npos) ++n;
    }
    return n;
  }

 private:
  static int freePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    int port = -1;
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
      port = ntohs(address.sin_port);
    }
    if (fd >= 0) ::close(fd);
    if (port < 0) throw std::runtime_error("no free port on 127.0.0.1");
    return port;
  }

  static bool accepts(int pPort) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(pPort));
    const bool connected =
        fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    if (fd >= 0) ::close(fd);
    return connected;
  }

  void start(const std::string& pRoot, int pPort) {
    const std::string w = work_.path();
    std::ostringstream conf;
    conf << "daemon off;\nmaster_process on;\nworker_processes 1;\n";
    // Started by root, the workers would otherwise run as nobody, who may not read the
    // tests' private scratch folders.
    if (::geteuid() == 0) conf << "user root;\n";
    conf << "pid " << w << "/nginx.pid;\nerror_log " << w << "/error.log;\n"
         << "events { worker_connections 64; }\n"
         << "http {\n"
         << "  access_log " << w << "/access.log;\n";
    for (const char* temp : {"client_body", "proxy", "fastcgi", "uwsgi", "scgi"}) {
      conf << "  " << temp << "_temp_path " << w << "/" << temp << ";\n";
    }
    conf << "  types { text/html html; }\n"
         << "  default_type application/octet-stream;\n"
         << "  server {\n"
         << "    listen 127.0.0.1:" << pPort << " ssl;\n"
         << "    ssl_certificate " << authority_.serverCert << ";\n"
         << "    ssl_certificate_key " << authority_.serverKey << ";\n"
         << "    root " << pRoot << ";\n"
         << "    location = /update/updater.php {\n"
         << "      types { }\n"
         << "      default_type \"text/plain; charset=windows-1252\";\n"
         << "    }\n"
         << "  }\n"
         << "}\n";
    std::ofstream(work_.at("nginx.conf")) << conf.str();
    ChildProcess::Options options;
    options.arguments = {"-p", w, "-c", work_.at("nginx.conf"), "-e", work_.at("error.log")};
    options.input = ChildProcess::Stream::Null;
    options.output = ChildProcess::Stream::Null;
    options.errors = ChildProcess::Stream::Null;
    auto child = std::make_unique<ChildProcess>(kNginx, options);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < end) {
      if (child->ended()) return;
      if (accepts(pPort)) {
        child_ = std::move(child);
        port_ = pPort;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    child->kill();
  }

  ScratchFolder work_{"vix-nginx"};
  TestAuthority authority_;
  std::unique_ptr<ChildProcess> child_;
  int port_ = -1;
  std::optional<std::string> previousCa_;
};

}  // namespace vix::testing
