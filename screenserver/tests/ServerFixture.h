// A sandbox for the server module: a temporary program folder as the current folder (with
// WebInit\ from the example and the drawn gfx\ pictures), a registry of its own, the scripted
// dialog host, clocks of the test's own and a module framework with the server in it.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "corelib/cls_Registry.h"
#include "files/LocalClock.h"
#include "platform/forms/Application.h"
#include "platform/forms/ScriptedDialogHost.h"
#include "platform/registry/Registry.h"
#include "platform/winpath/WinPath.h"
#include "screenserver/server/cServer.h"
#include "suite/core/CoreApp.h"
#include "suite/core/CoreRegistry.h"
#include "testing/TestFiles.h"

namespace vix::screenserver {

// Reads and sets the server's private state.
struct ServerProbe {
  explicit ServerProbe(cServer& pServer) : s(pServer) {}
  cServer& s;
  bool& cursor() { return s.vCursor; }
  int32_t& interval() { return s.vInterval; }
  int32_t& quality() { return s.vQuality; }
  int32_t& monitor() { return s.vMonitor; }
  int32_t& clients() { return s.vClients; }
  int32_t& bandwidth() { return s.vBandwidth; }
  int32_t& port() { return s.port_; }
  int32_t& activeCount() { return s.vActiveCount; }
  int32_t& imageCount() { return s.vImageCount; }
  double& byteCount() { return s.vByteCount; }
  double& periodStart() { return s.vPeriodStart; }
  double& periodLength() { return s.vPeriodLength; }
  screenserver::ClientList& clientList() { return s.vClientList; }
  CoreEntryList& virtualDirs() { return s.vVirtualDirs; }
  forms::Timer& timer() { return *s.vTimer; }
  std::unique_ptr<screenserver::ServerShot>& shot() { return s.shot_; }
};
}  // namespace vix::screenserver

namespace vix::testing {
using namespace vix::screenserver;

inline const Text kConfigKey = u"Software\\Lum Fenwold\\ScreenShotServer\\Config\\";

class ServerSandbox : public ::testing::Test {
 protected:
  void SetUp() override {
    forms::startOffscreen();
    std::filesystem::create_directory(folder_.at("registry"));
    ::setenv("VIX_REGISTRY_DIR", folder_.at("registry").c_str(), 1);
    registry::Registry::resetInstance();
    previous_ = std::filesystem::current_path();
    std::filesystem::create_directories(folder_.at("root/gfx"));
    std::filesystem::copy(VIX_SCREENSERVER_WEBINIT, folder_.at("root/WebInit"),
                          std::filesystem::copy_options::recursive);
    for (const char* name : {"logo.jpg", "blackout.jpg"})
      std::filesystem::copy_file(std::string(VIX_SCREENSERVER_GFX) + "/" + name,
                                 folder_.at("root/gfx/") + name);
    std::filesystem::current_path(folder_.at("root"));
    previousSeconds_ = core().time().setSource([this] { return seconds_; });
    previousClock_ = setLocalClock([this] { return moment_; });
    scope_ = std::make_unique<forms::DialogHostScope>(host_);
  }

  void TearDown() override {
    server_.reset();
    scope_.reset();
    setLocalClock(std::move(previousClock_));
    core().time().setSource(std::move(previousSeconds_));
    std::filesystem::current_path(previous_);
    registry::Registry::resetInstance();
    ::unsetenv("VIX_REGISTRY_DIR");
  }

  // The options of a server that listens on 127.0.0.1 only, on ports of the system's choice.
  ServerOptions loopbackOptions(const Text& pCommandLine = u"SERVER") {
    ServerOptions options;
    options.commandLine = pCommandLine;
    options.udpPort = 0;
    options.udpAddress = "127.0.0.1";
    options.httpAddress = "127.0.0.1";
    options.openUrl = [this](const Text& pAddress) {
      opened_.push_back(pAddress);
      return true;
    };
    return options;
  }

  // The server made and started; "Port" 0 unless the test stored another.
  cServer& start(ServerOptions pOptions) {
    if (storedLong("Port") == -999) storeLong("Port", 0);
    server_ = cServer::create(ombr_, std::move(pOptions));
    server_->INIT();
    return *server_;
  }
  cServer& start() { return start(loopbackOptions()); }

  ServerProbe probe() { return ServerProbe(*server_); }

  int32_t storedLong(const char* pName, int32_t pMissing = -999) {
    return core().registry().readLong(HKEY_CURRENT_USER, kConfigKey + fromUtf8(pName), pMissing);
  }
  void storeLong(const char* pName, int32_t pValue) {
    core().registry().storeLong(HKEY_CURRENT_USER, kConfigKey + fromUtf8(pName), pValue);
  }

  // A file below the program folder, with its folders.
  void put(const std::string& pRelative, const std::string& pBytes) {
    const std::filesystem::path path = folder_.at("root/" + pRelative);
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << pBytes;
  }
  std::string root(const std::string& pRelative = "") const { return folder_.at("root/" + pRelative); }
  Text winRoot(const std::string& pRelative = "") const {
    return winpath::toWindows(pRelative.empty() ? folder_.at("root") : root(pRelative));
  }

  // Runs a command text through the framework; its done flag.
  bool execute(const Text& pCommand) { return ombr_.execute(pCommand); }

  // The forms the dialog host showed, in order.
  QStringList shownForms() const {
    QStringList forms;
    for (const auto& entry : host_.log()) forms << entry.form;
    return forms;
  }

  ScratchFolder folder_{"vix-screenserver"};
  forms::ScriptedDialogHost host_;
  std::unique_ptr<forms::DialogHostScope> scope_;
  OmbrFramework ombr_;
  std::shared_ptr<cServer> server_;
  std::vector<Text> opened_;
  double seconds_ = 1000;
  LocalMoment moment_{2026, 12, 15, 10, 0, 0, 0};

 private:
  std::filesystem::path previous_;
  CoreTime::Source previousSeconds_;
  LocalClockHook previousClock_;
};

}  // namespace vix::testing
