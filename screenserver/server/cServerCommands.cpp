// The command handler of cServer: the settings, the output modes, the value dialogs, the
// mirror address, the browser and the three popup menus.
#include <algorithm>
#include <vector>

#include "platform/runtime/Locale.h"
#include "screenserver/server/cServer.h"
#include "suite/core/CoreFiles.h"
#include "suite/core/CoreString.h"
#include "suite/core/CoreSystem.h"
#include "suite/vixui/VixUI.h"

namespace vix::screenserver {

namespace {

// Keeps only the last two decimal digits and pads with a leading zero: 7 gives "07", 45 gives
// "45", and 123 gives "23" because the tens digit is taken modulo 10.
Text twoDigits(int pValue) {
  Text text;
  text += static_cast<char16_t>(u'0' + (pValue / 10) % 10);
  text += static_cast<char16_t>(u'0' + pValue % 10);
  return text;
}

Text clockText(const CivilTime& pTime) {
  return twoDigits(pTime.hour) + u":" + twoDigits(pTime.minute) + u":" + twoDigits(pTime.second);
}

// Builds the sort key of hMenuSource. Month to second are zero-padded, so string order follows
// time order as long as every year has the same number of digits.
Text stampText(const CivilTime& pTime) {
  return formatInteger(pTime.year) + u"-" + twoDigits(pTime.month) + u"-" + twoDigits(pTime.day) + u" " +
         clockText(pTime);
}

}  // namespace

void cServer::MODULE_EXECUTE(OmbrFramework& pOmbr, bool& rDone, Variant& rValue, const Text& pCmd,
                             cls_PropertyList& pParameters, const Variant& pFlags) {
  (void)rValue;
  (void)pFlags;
  // rDone starts true and only the final else branch clears it, so a matched command counts as
  // handled even when its dialog is refused.
  rDone = true;
  std::shared_ptr<OmbrMenu> menu;
  // Each settings command stores its value and applies the settings at once through
  // hSettingsApply.
  const auto settingsCommand = [this](int32_t& prField, int32_t pValue) {
    prField = pValue;
    hSettingsApply();
  };

  if (pCmd == u"MONITOR.PRIMARY") {
    settingsCommand(vMonitor, 0);
  } else if (pCmd == u"MONITOR.SECONDARY") {
    settingsCommand(vMonitor, 1);
  } else if (pCmd == u"QUALITY.0" || pCmd == u"QUALITY.1" || pCmd == u"QUALITY.2") {
    // The last character selects the level: "QUALITY.2" gives '2' - '0' = 2.
    settingsCommand(vQuality, pCmd.back() - u'0');
  } else if (pCmd.size() == 10 && pCmd.compare(0, 9, u"INTERVAL.") == 0 && pCmd[9] >= u'1' &&
             pCmd[9] <= u'5') {
    // Only "INTERVAL.1" to "INTERVAL.5" get here. "INTERVAL.3" sets 3, while "INTERVAL.6" or
    // "INTERVAL.10" fail the digit or length test and end in the unknown branch.
    settingsCommand(vInterval, pCmd[9] - u'0');
  } else if (pCmd == u"MOUSECURSOR") {
    // Toggles instead of setting, so each MOUSECURSOR command flips the marker setting.
    vCursor = !vCursor;
    hSettingsApply();
  } else if (pCmd == u"CLIENTS") {
    hValueDialog(true);
  } else if (pCmd == u"BANDWIDTH") {
    hValueDialog(false);
  } else if (pCmd == u"SETTINGS") {
    menu = hMenuSettings();
  } else if (pCmd == u"PAUSE" || pCmd == u"FREEZE") {
    // The output modes as assigned here are 0 logo, 1 black, 2 own screen, 3 pause, 4 another
    // client, 5 mirror and 6 test pattern. Modes 1, 2 and 3 each accept two command names.
    MODE(3);
  } else if (pCmd == u"LOGO") {
    MODE(0);
  } else if (pCmd == u"BLACK" || pCmd == u"BLACKOUT") {
    MODE(1);
  } else if (pCmd == u"STREAM" || pCmd == u"ACTIVE") {
    MODE(2);
  } else if (pCmd == u"MIRROR") {
    hMirror();
  } else if (pCmd == u"SOURCE") {
    menu = hMenuSource();
  } else if (pCmd == u"WEBBUILD") {
    WEBBUILD();
  } else if (pCmd == u"TOOLS") {
    menu = hMenuTools();
  } else if (pCmd == u"TESTSCREEN") {
    MODE(6);
  } else if (pCmd == u"BROWSER") {
    hBrowser();
  } else if (pCmd == u"CLIENT") {
    MODE(4);
    // The mode is set before MODECLIENT is. Without a first parameter the client name becomes
    // empty.
    MODECLIENT = pParameters.Count() >= 1 ? pParameters.PROPERTY(u"1").toText() : Text();
  } else {
    rDone = false;
    return;
  }

  // Only SETTINGS, SOURCE and TOOLS build a menu. The chosen entry's command text, such as
  // "SERVER:QUALITY.2", is handed to pOmbr.execute.
  if (menu && menu->count() > 0) {
    const Text chosen = menu->popup();
    pOmbr.execute(chosen);
  }
}

// Serves both CLIENTS and BANDWIDTH. pClients picks the prompt, the lower bound (5 or 1) and the
// field that is offered as the default and then updated; the upper bound is 100 for both.
void cServer::hValueDialog(bool pClients) {
  const Text prompt = pClients ? T("Anzahl geschätzter Clients (5 - 100)")
                               : T("Welche Bandbreite (in MBit) steht Ihnen zur Verfügung (1 - 100)");
  const Text title = pClients ? Text(u"Clients") : Text(u"Bandbreite");
  const int32_t low = pClients ? 5 : 1;
  int32_t& field = pClients ? vClients : vBandwidth;
  // The answer is rounded half to even before the range check, so 4.5 clients becomes 4 and is
  // refused, while 5.5 becomes 6 and is accepted.
  const double answer = roundHalfEven(vixUi().value(prompt, title, field));
  // A rounded answer of 0 leaves the field unchanged and shows no message.
  if (answer == 0) return;
  if (answer < low || answer > 100) {
    vixUi().message(pClients ? Text(u"Geben Sie einen Wert zwischen 5 und 100 ein!")
                             : Text(u"Geben Sie einen Wert zwischen 1 und 100 ein!"));
    return;
  }
  // Kept in memory only: the next settings command stores it with the other settings.
  field = static_cast<int32_t>(answer);
  // WEBBUILD rewrites the pages, whose client time depends on both the bandwidth and the client
  // count.
  WEBBUILD();
}

void cServer::hMirror() {
  // The previous address is offered as the default. An empty answer leaves the mode as it is, but
  // the empty address is still stored.
  MODEMIRRORIP = vixUi().inputBox(u"Mirror-IP?", u"Mirror", MODEMIRRORIP);
  if (!MODEMIRRORIP.empty()) MODE(5);
}

void cServer::hBrowser() {
  if (hNoWeb()) {
    vixUi().message(
        u"Programm wurde mit Parameter /NOWEB aufgerufen und stellt daher keinen Webserver bereit!");
    return;
  }
  // A missing server object and one that is not listening give the same message, with serverError_
  // appended.
  if (!vServer || !vServer->listening()) {
    vixUi().message(u"Der Webserver konnte nicht gestartet werden: " + serverError_);
    return;
  }
  Text address = u"http://" + fromUtf8(vServer->address());
  if (vServer->port() != 80) address += u":" + formatInteger(vServer->port());
  if (options_.openUrl) {
    options_.openUrl(address);
  } else {
    core().machine().openUrl(address);
  }
}

// The check marks follow the current fields. Each command is "SERVER:" followed by a command that
// MODULE_EXECUTE matches.
std::shared_ptr<OmbrMenu> cServer::hMenuSettings() {
  auto menu = std::make_shared<OmbrMenu>();
  menu->heading(u"Einstellungen");
  menu->entry(u"Umgebung");
  menu->entry(u"Bandbreite: " + formatInteger(vBandwidth), u"SERVER:BANDWIDTH");
  menu->entry(u"Clients: " + formatInteger(vClients), u"SERVER:CLIENTS");
  menu->heading(u"Monitor");
  menu->entry(T("Primärmonitor"), u"SERVER:MONITOR.PRIMARY", u"", u"", vMonitor == 0);
  menu->entry(T("Sekundärmonitor"), u"SERVER:MONITOR.SECONDARY", u"", u"", vMonitor == 1);
  menu->heading(T("Qualität"));
  menu->entry(u"Niedrig", u"SERVER:QUALITY.0", u"", u"", vQuality == 0);
  menu->entry(u"Mittel", u"SERVER:QUALITY.1", u"", u"", vQuality == 1);
  menu->entry(u"Hoch", u"SERVER:QUALITY.2", u"", u"", vQuality == 2);
  menu->heading(u"Interval");
  // Builds "SERVER:INTERVAL.1" to "SERVER:INTERVAL.5", the same range the handler accepts.
  for (int32_t seconds = 1; seconds <= 5; ++seconds) {
    menu->entry(formatInteger(seconds) + u" Sekunde", u"SERVER:INTERVAL." + formatInteger(seconds), u"", u"",
                vInterval == seconds);
  }
  menu->heading(u"Maus");
  menu->entry(u"Mauszeiger anzeigen", u"SERVER:MOUSECURSOR", u"", u"", vCursor);
  return menu;
}

std::shared_ptr<OmbrMenu> cServer::hMenuSource() {
  auto menu = std::make_shared<OmbrMenu>();
  menu->heading(u"QUELLE");
  menu->entry(u"Mein Bildschirm", u"SERVER:ACTIVE", u"play", u"", MODE() == 2);
  menu->separator();
  // The client pictures become a submenu of this entry, which is checked while mode 4 is active.
  const auto clients = menu->entry(u"Anderen Client zeigen", u"", u"workstation", u"", MODE() == 4);

  struct Image {
    Text key;  // the time written "yyyy-mm-dd HH:MM:SS"
    Text name;
    Text time;
    Text path;
  };
  std::vector<Image> images;
  const CoreTextList listing =
      core().files().list(vWebRoot + u"ScreenServer\\Clients\\*.jpg", false, false, true);
  // Each client picture yields its base name, a clock label from its file time and the sort key.
  for (int32_t i = 1; i <= listing.count(); ++i) {
    const Text path = listing.item(i);
    const CivilTime time = civilFromSerial(core().files().dateTime(path));
    images.push_back({stampText(time), core().text().baseName(path), clockText(time), path});
  }
  // Oldest first; images of the same second keep the listing's order.
  std::stable_sort(images.begin(), images.end(),
                   [](const Image& a, const Image& b) { return a.key < b.key; });
  if (images.empty()) {
    clients->entry(u"(Keine Clients vorhanden)", u"", u"", u"Keine Clients vorhanden");
  } else {
    for (const Image& image : images) {
      // The command quotes the name, for example "SERVER:CLIENT '10_0_0_5'". The entry whose name
      // equals MODECLIENT is checked.
      clients->entry(image.name + u" (" + image.time + u")", u"SERVER:CLIENT '" + image.name + u"'", u"", u"",
                     image.name == MODECLIENT);
    }
  }

  menu->separator();
  menu->entry(u"Testbild", u"SERVER:TESTSCREEN", u"tools", u"", MODE() == 6);
  menu->entry(u"Logo anzeigen", u"SERVER:LOGO", u"star", u"", MODE() == 0);
  menu->entry(u"Schwarz schalten", u"SERVER:BLACK", u"stop", u"", MODE() == 1);
  menu->entry(u"Mirror", u"SERVER:MIRROR", u"", u"", MODE() == 5);
  menu->separator();
  menu->entry(T("Übertragung anhalten"), u"SERVER:PAUSE", u"pause", u"", MODE() == 3);
  return menu;
}

std::shared_ptr<OmbrMenu> cServer::hMenuTools() {
  auto menu = std::make_shared<OmbrMenu>();
  menu->heading(u"TOOLS");
  menu->entry(u"Testbild", u"SERVER:TESTSCREEN", u"test");
  menu->entry(T("Webbrowser öffnen"), u"SERVER:BROWSER", u"web");
  menu->entry(u"Web-Ordner neu aufbauen", u"SERVER:WEBBUILD");
  return menu;
}

}  // namespace vix::screenserver
