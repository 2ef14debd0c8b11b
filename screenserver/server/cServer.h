// The module "SERVER" of LumScreenServer's server mode: its settings and state, the capture
// timer with its bookkeeping, the status line, the web folder build, the command handler with
// its menus, the answers of the web server and the answer to the discovery question.
//
// Chosen where the suite leaves it open, or where this build differs:
// - The holder forms become plain members: the capture timer is a form-runtime timer, the
//   discovery socket a QUdpSocket; the capture surface belongs to the image production
//   (shot/ServerShot.h), which sizes it to the monitor. The one further call with the capture
//   form (its result never read) is not made.
// - The test pattern window covers the monitor of the window set as toolbarWindow (the
//   primary monitor while there is none).
// - The settings are clamped when read (Clients 5-100, Bandwidth 1-100, Quality 0-2,
//   Interval 1-5, Monitor 0-1), so the refresh time never divides by zero and the timer never
//   stops. Beside them "Config\Port" (default 80; 0 lets the system choose a free port) names
//   the web server's port; a port that cannot be bound is written to standard error and into
//   the status line. A number entered in the value dialogs is used at once and stored with
//   the other settings at the next settings command.
// - The live image before the first capture is the logo (gfx\logo.jpg), or "503" with
//   "Retry-After: 1" when there is no logo: never an empty image.
// - The discovery answer names the web server's real port (the "Port" setting), and the
//   address part of the status line and the answer is the machine's own IPv4 address; a
//   discovery socket bound to one address (ServerOptions.udpAddress) answers with that one,
//   and a web server bound to one address (ServerOptions.httpAddress) shows that one in the
//   status line.
// - The request handler follows RequestPaths.h for paths. "/send" takes POST only, every other
//   path GET and HEAD; another method is answered 405 with an Allow header (the client is
//   recorded all the same). "/send" stores only a non-empty file part, written under a
//   temporary name and renamed on a thread of its own (UploadStore.h), and answers "OK" once
//   the picture is in place, while the server goes on with every other request; anything else
//   is answered with an "ERR:" text and leaves the stored image alone.
// - The developer folders are the settings VIX_SCREENSERVER_DEV_ROOT1 and ..._ROOT2.
// - The clocks are the core object's TIME().seconds() and the local clock (files/LocalClock.h);
//   tests replace both.
#pragma once

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/httpserver/HttpServer.h"
#include "platform/runtime/Text.h"
#include "platform/runtime/Variant.h"
#include "screenserver/server/ClientList.h"
#include "screenserver/shot/ServerSettings.h"
#include "suite/core/CoreEntryList.h"
#include "suite/core/CoreMonitor.h"
#include "suite/ombr/OmbrFramework.h"
#include "suite/ombr/OmbrMenu.h"
#include "suite/ombr/OmbrModule.h"
#include "suite/ombr/cls_OmbrModuleInterface.h"

class QUdpSocket;

namespace vix::forms {
class Timer;
}  // namespace vix::forms

namespace vix::screenserver {

class ServerShot;
class UploadStore;

class frm_AppTest;

// What the program around the module hands it.
struct ServerOptions {
  Text commandLine;         // the program's command line after its file name ("/NOWEB" is looked for here)
  bool developer = false;   // the program was started with "DEV" or "DEVELOPER"
  uint16_t udpPort = 4950;  // the discovery port (tests: 0, a free one)
  std::string udpAddress;   // empty: every IPv4 address
  std::string httpAddress;  // empty: every IPv4 address
  httpserver::Settings httpSettings;
  // Opens an address in the default browser; empty: the core object's openUrl.
  std::function<bool(const Text&)> openUrl;
};

class cServer : public cls_OmbrModuleInterface, public std::enable_shared_from_this<cServer> {
 public:
  // A new module added to pOmbr's module list under the name "SERVER".
  static std::shared_ptr<cServer> create(OmbrFramework& pOmbr, ServerOptions pOptions = {});
  ~cServer() override;
  cServer(const cServer&) = delete;
  cServer& operator=(const cServer&) = delete;

 private:
  // The settings and the output state, which the capture tick reads as they stand; the
  // fields below of the same names are views of it.
  screenserver::ServerSettings settings_;

 public:
  std::string& vShotJPEG = settings_.vShotJPEG;
  std::string& vBlackoutJPEG = settings_.vBlackoutJPEG;
  std::string& vLogoJPEG = settings_.vLogoJPEG;
  MonitorRef& vMon = settings_.vMon;
  Text& vRoot = settings_.vRoot;
  Text& vWebRoot = settings_.vWebRoot;
  Text& MODECLIENT = settings_.MODECLIENT;
  Text& MODEMIRRORIP = settings_.MODEMIRRORIP;
  std::unique_ptr<httpserver::Server> vServer;

  std::shared_ptr<OmbrModule> MODULE() override { return module_; }

  void INIT();
  int32_t MODE() const { return vMode; }
  void MODE(int32_t pNew);
  Text MODETEXT() const;
  void INFOUPDATE();
  void DEINIT();

  int32_t CLIENTTIME() const;
  void WEBPROCESSFILE(const Text& pFile);
  void WEBBUILD();

  void MODULE_EXECUTE(OmbrFramework& pOmbr, bool& rDone, Variant& rValue, const Text& pCmd,
                      cls_PropertyList& pParameters, const Variant& pFlags) override;

  void SCREENSHOT();

  void vServer_DATAREQUEST3(const httpserver::Request& pRequest, httpserver::Answer& prAnswer);
  void vUDP_DataArrival();
  void vTimer_Timer();

  // The status line as last shown ("Server wird vorbereitet..." until the first tick), and
  // where it goes: the toolbar's label lab_Info sets this hook.
  const Text& infoText() const { return info_; }
  std::function<void(const Text&)> onInfo;
  // The toolbar window, whose monitor the test pattern covers.
  QPointer<QWidget> toolbarWindow;
  // The test pattern window while it is loaded; none otherwise.
  frm_AppTest* testWindow() const;

  // The settings menus, built as MODULE_EXECUTE shows them.
  std::shared_ptr<OmbrMenu> hMenuSettings();
  std::shared_ptr<OmbrMenu> hMenuSource();
  std::shared_ptr<OmbrMenu> hMenuTools();

  // The discovery socket's port (0 while not bound).
  uint16_t udpPort() const;
  // The answer to one discovery datagram: none unless it is the question "SERVER:DETECT";
  // else the tag, the answering address, the computer, the web port, the discovery port and
  // the version, each closed by "|", in the code page.
  // The folder a virtual folder's ".dir" file names, as it stands there: its text without
  // line breaks (CR LF), trimmed; either path form. Empty when the file names none.
  static Text virtualFolder(const Text& pContent);
  static std::optional<std::string> discoveryAnswer(std::string_view pDatagram,
                                                    const std::string& pOwnAddress, const Text& pComputer,
                                                    int32_t pHttpPort);

 private:
  friend struct ServerProbe;
  explicit cServer(ServerOptions pOptions);

  void hSettingsRead();
  void hSettingsStore();
  void hSettingsApply();
  bool hNoWeb() const;
  int32_t hHttpPort() const;
  // Where the web server is reached: the one address it is bound to, else the machine's.
  std::string hHttpAddress() const;
  void hValueDialog(bool pClients);
  void hMirror();
  void hBrowser();
  void hUpload(const httpserver::Request& pRequest, httpserver::Answer& prAnswer, const Text& pClientKey);
  void hServeFile(const Text& pPath, httpserver::Answer& prAnswer);

  ServerOptions options_;
  std::shared_ptr<OmbrModule> module_;
  std::unique_ptr<forms::Timer> vTimer;
  std::unique_ptr<screenserver::ServerShot> shot_;
  std::unique_ptr<frm_AppTest> test_;
  std::unique_ptr<QUdpSocket> vUDP;
  // Made with the first upload.
  std::unique_ptr<screenserver::UploadStore> uploads_;
  bool& vCursor = settings_.vCursor;
  int32_t& vInterval = settings_.vInterval;
  int32_t& vQuality = settings_.vQuality;
  int32_t& vMonitor = settings_.vMonitor;
  int32_t& vClients = settings_.vClients;
  int32_t& vBandwidth = settings_.vBandwidth;
  int32_t& port_ = settings_.port;
  int32_t& vMode = settings_.mode;
  screenserver::ClientList vClientList;
  int32_t vActiveCount = 0;
  int32_t vImageCount = 0;
  double vByteCount = 0;
  double vPeriodStart = 0;
  double vPeriodLength = 0;
  CoreEntryList vVirtualDirs;
  Text info_ = u"Server wird vorbereitet...";
  Text serverError_;
};

}  // namespace vix::screenserver
