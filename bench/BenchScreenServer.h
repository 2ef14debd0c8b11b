// A server module of LumScreenServer for the benchmarks: its own registry and program folder,
// the web server on a free port of 127.0.0.1 and no capture of its own (output mode 3).
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "bench/BenchFolder.h"
#include "platform/registry/Registry.h"
#include "screenserver/server/cServer.h"
#include "suite/core/CoreRegistry.h"
#include "suite/ombr/OmbrFramework.h"

class BenchScreenServer {
 public:
  explicit BenchScreenServer(const std::string& pPrefix) : folder_(pPrefix) {
    using namespace vix;
    using namespace vix::screenserver;
    std::filesystem::create_directories(folder_.path() + "/registry");
    std::filesystem::create_directories(folder_.path() + "/root");
    ::setenv("VIX_REGISTRY_DIR", (folder_.path() + "/registry").c_str(), 1);
    registry::Registry::resetInstance();
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(folder_.path() + "/root");
    core().registry().storeLong(HKEY_CURRENT_USER, u"Software\\Lum Fenwold\\ScreenShotServer\\Config\\Port",
                                0);
    ServerOptions options;
    options.commandLine = u"SERVER";
    options.udpPort = 0;
    options.udpAddress = "127.0.0.1";
    options.httpAddress = "127.0.0.1";
    server_ = cServer::create(ombr_, options);
    server_->INIT();
    server_->MODE(3);
  }
  ~BenchScreenServer() {
    server_->DEINIT();
    server_.reset();
    std::filesystem::current_path(previous_);
    vix::registry::Registry::resetInstance();
    ::unsetenv("VIX_REGISTRY_DIR");
  }
  BenchScreenServer(const BenchScreenServer&) = delete;
  BenchScreenServer& operator=(const BenchScreenServer&) = delete;

  vix::screenserver::cServer& server() { return *server_; }
  bool listening() const { return server_->vServer && server_->vServer->listening(); }
  uint16_t port() const { return server_->vServer->port(); }
  // The program folder (the server's current folder), without a trailing slash.
  std::string root() const { return folder_.path() + "/root"; }
  const BenchFolder& folder() const { return folder_; }

 private:
  BenchFolder folder_;
  std::filesystem::path previous_;
  vix::OmbrFramework ombr_;
  std::shared_ptr<vix::screenserver::cServer> server_;
};
