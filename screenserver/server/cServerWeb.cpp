// The web folder of cServer: the refresh time, the placeholders of the pages and the build
// of the web root from its templates, with the virtual folders.
#include "platform/runtime/Locale.h"
#include "platform/winpath/WinPath.h"
#include "screenserver/server/ServerStatus.h"
#include "screenserver/server/cServer.h"
#include "suite/core/CoreFiles.h"
#include "suite/core/CoreString.h"
#include "suite/vixui/VixUI.h"

namespace vix {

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
  Text text = CORE().FILES().READBINARY(pFile);
  const std::pair<Text, Text> replacements[] = {{u"CLIENTTIME", formatInteger(CLIENTTIME())}};
  for (const auto& [key, value] : replacements) replaceAll(text, u"[[" + key + u"]]", value);
  // A placeholder of another key stays in the page as it was written.
  CORE().FILES().WRITE(pFile, text);
}

void cServer::WEBBUILD() {
  auto& files = CORE().FILES();
  auto& strings = CORE().STRING();
  const Text clients = vWebRoot + u"ScreenServer\\Clients\\";
  files.DELTREE(clients);
  files.MAKEDIR(clients);

  const Text templates = vRoot + u"WebInit\\";
  const CoreTextList listing = files.LIST(templates + u"*.*", false, true, true);
  for (int32_t i = 1; i <= listing.Count(); ++i) {
    const Text source = listing.ITEM(i);
    const Text target = vWebRoot + source.substr(std::min(source.size(), templates.size()));
    files.MAKEDIR(target);
    if (!files.COPY(source, target)) continue;
    const Text extension = upper(strings.EXTENSION(target));
    if (extension == u"HTM" || extension == u"HTML" || extension == u"JS") WEBPROCESSFILE(target);
  }

  vVirtualDirs.CLEAR();
  const CoreTextList dirs = files.LIST(vWebRoot + u"*.dir", false, false, true);
  for (int32_t i = 1; i <= dirs.Count(); ++i) {
    const Text file = dirs.ITEM(i);
    const Text name = strings.BASENAME(file);
    const Text folder = VIRTUALFOLDER(files.READTEXT(file));
    if (!folder.empty() && files.ISPATH(winpath::acceptPath(folder))) {
      vVirtualDirs.add(u"\\" + name, {winpath::acceptPath(folder)});
    } else {
      UI().MESSAGE(u"Das virtuelle Verzeichnis " + folder + u" (definiert in " + name +
                   u") existiert nicht!");
    }
  }
}

Text cServer::VIRTUALFOLDER(const Text& pContent) {
  Text folder = pContent;
  replaceAll(folder, u"\r\n", u"");
  return trim(folder);
}

}  // namespace vix
