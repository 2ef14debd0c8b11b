// The web folder of cServer: the refresh time, the placeholders of the pages and the build
// of the web root from its templates, with the virtual folders.
#include "platform/runtime/Locale.h"
#include "platform/winpath/WinPath.h"
#include "screenserver/server/ServerStatus.h"
#include "screenserver/server/cServer.h"
#include "suite/core/CoreFiles.h"
#include "suite/core/CoreString.h"
#include "suite/vixui/VixUI.h"

namespace vix::screenserver {

namespace {

void replaceAll(Text& prText, const Text& pFind, const Text& pWith) {
  size_t at = 0;
  while ((at = prText.find(pFind, at)) != Text::npos) {
    prText.replace(at, pFind.size(), pWith);
    at += pWith.size();
  }
}

}  // namespace

int32_t cServer::CLIENTTIME() const {
  return screenserver::clientTime(vBandwidth, vClients);
}

void cServer::WEBPROCESSFILE(const Text& pFile) {
  // Read and written as bytes, so a page in any encoding keeps every byte but the placeholders.
  Text text = core().files().readBinary(pFile);
  const std::pair<Text, Text> replacements[] = {{u"CLIENTTIME", formatInteger(CLIENTTIME())}};
  for (const auto& [key, value] : replacements) replaceAll(text, u"[[" + key + u"]]", value);
  // A placeholder of another key stays in the page as it was written.
  core().files().write(pFile, text);
}

void cServer::WEBBUILD() {
  auto& files = core().files();
  auto& strings = core().text();
  const Text clients = vWebRoot + u"ScreenServer\\Clients\\";
  files.delTree(clients);
  files.makeDir(clients);

  const Text templates = vRoot + u"WebInit\\";
  const CoreTextList listing = files.list(templates + u"*.*", false, true, true);
  for (int32_t i = 1; i <= listing.count(); ++i) {
    const Text source = listing.item(i);
    const Text target = vWebRoot + source.substr(std::min(source.size(), templates.size()));
    files.makeDir(target);
    if (!files.copy(source, target)) continue;
    const Text extension = upper(strings.extension(target));
    if (extension == u"HTM" || extension == u"HTML" || extension == u"JS") WEBPROCESSFILE(target);
  }

  vVirtualDirs.clear();
  const CoreTextList dirs = files.list(vWebRoot + u"*.dir", false, false, true);
  for (int32_t i = 1; i <= dirs.count(); ++i) {
    const Text file = dirs.item(i);
    const Text name = strings.baseName(file);
    const Text folder = virtualFolder(files.readText(file));
    if (!folder.empty() && files.isPath(winpath::acceptPath(folder))) {
      vVirtualDirs.add(u"\\" + name, {winpath::acceptPath(folder)});
    } else {
      vixUi().message(u"Das virtuelle Verzeichnis " + folder + u" (definiert in " + name +
                      u") existiert nicht!");
    }
  }
}

Text cServer::virtualFolder(const Text& pContent) {
  Text folder = pContent;
  replaceAll(folder, u"\r\n", u"");
  return trim(folder);
}

}  // namespace vix::screenserver
