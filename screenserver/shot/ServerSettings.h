// The screenshot server's settings and output state in one place: the six stored settings and
// the web server's port, the output mode with what it shows, the pictures and the current
// image. cServer owns one (its fields of these names are views of it) and every capture tick
// reads it by const reference, so a tick copies nothing.
#pragma once

#include <cstdint>
#include <string>

#include "platform/runtime/Text.h"
#include "suite/core/CoreMonitor.h"

namespace vix::screenserver {

struct ServerSettings {
  // The stored settings ("Config\..." of the server's registry key), clamped when read.
  bool vCursor = true;
  int32_t vInterval = 1;
  int32_t vQuality = 1;
  int32_t vMonitor = 0;
  int32_t vClients = 40;
  int32_t vBandwidth = 30;
  int32_t port = 80;

  // The output mode and what it shows.
  int32_t mode = 0;
  MonitorRef vMon;  // the captured monitor; mode 2 keeps the image without one
  Text vRoot;       // both end in "\"
  Text vWebRoot;
  Text MODECLIENT;
  Text MODEMIRRORIP;
  std::string vLogoJPEG;
  std::string vBlackoutJPEG;
  std::string vShotJPEG;   // the current image, which the modes without output keep
  bool noWeb = false;      // the command line holds "/NOWEB": no web server of our own
  int32_t serverPort = 0;  // our web server's port, 0 without one
};

}  // namespace vix::screenserver
