// The answers of cServer's web server: uploads to "/send", the live image, and the files of
// the web folder and of the virtual folders; every request is counted for the status line,
// and a method its path does not take is answered 405.
#include <fstream>
#include <iterator>
#include <memory>

#include "platform/runtime/Error.h"
#include "platform/runtime/Locale.h"
#include "platform/winpath/WinPath.h"
#include "screenserver/server/RequestPaths.h"
#include "screenserver/server/ServerStatus.h"
#include "screenserver/server/UploadStore.h"
#include "screenserver/server/cServer.h"
#include "suite/core/CoreFiles.h"
#include "suite/core/CoreString.h"

namespace vix::screenserver {

namespace {

// Reads the whole file as bytes. It returns false when the file cannot be opened or a read error
// occurs; reaching end of file alone still counts as success.
bool readWhole(const std::string& pNative, std::string& prBytes) {
  std::ifstream in(pNative, std::ios::binary);
  if (!in) return false;
  prBytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

constexpr const char* kNotStored = "ERR:Bild konnte nicht gespeichert werden";

// Fills an error answer with the server's own text type; callers add any headers afterwards.
void refuse(httpserver::Answer& prAnswer, int pStatus, const char* pText) {
  prAnswer.status = pStatus;
  prAnswer.mimeType = screenserver::kOwnTextType;
  prAnswer.body = pText;
}

}  // namespace

void cServer::vServer_DATAREQUEST3(const httpserver::Request& pRequest, httpserver::Answer& prAnswer) {
  // An empty decoded path serves "index.htm", and slashes become backslashes, so "/send" is
  // compared as "\send".
  Text path = screenserver::decodeRequestPath(pRequest.path);
  if (path.empty()) path = u"index.htm";
  for (char16_t& c : path) {
    if (c == u'/') c = u'\\';
  }
  Text key = fromUtf8(pRequest.clientAddress);
  for (char16_t& c : key) {
    if (c == u'.') c = u'_';
  }
  vClientList.set(key, screenserver::localNowSerial());

  // The method check comes before every other branch, so even "/send" with a refused method gets a
  // 405 and its Allow header.
  if (!screenserver::methodAllowed(pRequest.method, path)) {
    refuse(prAnswer, 405, "405 Method Not Allowed\n");
    prAnswer.extraHeaders.push_back("Allow: " + std::string(screenserver::allowedMethods(path)));
    return;
  }
  if (path == u"\\send") {
    hUpload(pRequest, prAnswer, key);
    return;
  }
  const Text bare = !path.empty() && path.front() == u'\\' ? path.substr(1) : path;
  // The leading backslash is dropped and the comparison ignores case, so
  // "/ScreenServer/Screenshot.JPG" matches too.
  if (lower(bare) == u"screenserver\\screenshot.jpg") {
    prAnswer.extraHeaders.push_back("Cache-Control: no-store");
    if (!vShotJPEG.empty()) {
      prAnswer.body = vShotJPEG;
    } else if (!vLogoJPEG.empty()) {
      prAnswer.body = vLogoJPEG;  // nothing captured yet
    } else {
      refuse(prAnswer, 503, "503 Service Unavailable\n");
      prAnswer.extraHeaders.push_back("Retry-After: 1");
      return;
    }
    // Counted only when a picture was sent; the 503 branch returns before this and before the byte
    // count.
    ++vImageCount;
  } else {
    hServeFile(path, prAnswer);
  }
  // Uploads and the 405 and 503 answers return earlier and add nothing here.
  vByteCount += static_cast<double>(prAnswer.body.size());
}

void cServer::hServeFile(const Text& pPath, httpserver::Answer& prAnswer) {
  Text local = pPath;
  std::optional<std::string> native;
  // A path that requestPathAllowed refuses keeps local as the request path and ends in the 404
  // page.
  if (screenserver::requestPathAllowed(pPath)) {
    bool isVirtual = false;
    for (int32_t i = 1; i <= vVirtualDirs.count(); ++i) {
      const CoreEntry& entry = vVirtualDirs.item(i);
      // The first matching virtual folder wins. The rest of the path after its name is joined onto
      // that folder, and the web root is then not tried.
      if (!screenserver::virtualFolderMatches(pPath, entry.name)) continue;
      const Text folder = entry.value(1);
      local = screenserver::joinPath(folder, pPath.substr(entry.name.size()));
      native = screenserver::fileBelow(local, folder);
      isVirtual = true;
      break;
    }
    if (!isVirtual) {
      local = screenserver::joinPath(vWebRoot, pPath);
      native = screenserver::fileBelow(local, vWebRoot);
      if (!native) {
        // A folder request falls back to its index page, so "\docs" becomes the web root's
        // "docs\index.htm". local follows, so the MIME type comes from the index file.
        const Text index = screenserver::joinPath(local, u"index.htm");
        native = screenserver::fileBelow(index, vWebRoot);
        if (native) local = index;
      }
    }
  }
  if (native && readWhole(*native, prAnswer.body)) {
    prAnswer.mimeType = screenserver::mimeTypeOf(local);
    return;
  }
  prAnswer.status = 404;
  prAnswer.mimeType = screenserver::kOwnPageType;
  // The not-found page names the last local path that was tried.
  prAnswer.body = screenserver::notFoundPage(local);
}

void cServer::hUpload(const httpserver::Request& pRequest, httpserver::Answer& prAnswer,
                      const Text& pClientKey) {
  const std::string* content = pRequest.field(httpserver::kFileContent);
  if (!content || content->empty()) {
    refuse(prAnswer, 400, "ERR:Kein Bild empfangen");
    return;
  }
  // Stripping these characters turns the client key into the picture's base name, e.g.
  // "192_168_1_20.jpg".
  const Text name = core().text().removeChars(pClientKey, u"\\/:.,;<>?*");
  const Text target = vWebRoot + u"ScreenServer\\Clients\\" + name + u".jpg";
  std::string native;
  try {
    native = winpath::toNative(target);
  } catch (const VixError&) {
    refuse(prAnswer, 500, kNotStored);
    return;
  }
  // Written and renamed by the store, off this thread; "OK" goes out once the picture is in
  // place, with the type the component preset.
  if (!uploads_) uploads_ = std::make_unique<screenserver::UploadStore>();
  // The shared pointer keeps the pending answer alive until the store calls back. The callback
  // builds a fresh Answer, so the preset MIME type is captured by value.
  auto later = std::make_shared<httpserver::PendingAnswer>(prAnswer.later());
  uploads_->store(std::move(native), *content, [later, type = prAnswer.mimeType](const std::string& pError) {
    httpserver::Answer answer;
    answer.mimeType = type;
    answer.body = "OK";
    if (!pError.empty()) refuse(answer, 500, kNotStored);
    later->give(std::move(answer));
  });
}

}  // namespace vix::screenserver
