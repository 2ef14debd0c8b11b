#include "screenserver/shot/mdl_HTTP.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <memory>

#include "corelib/cls_Property.h"
#include "corelib/cls_PropertyList.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/Pump.h"
#include "platform/winpath/SupportLibrary.h"
#include "suite/core/CoreFiles.h"
#include "suite/core/CoreLists.h"
#include "suite/core/CoreString.h"

#ifndef CURL_WRITEFUNC_ERROR
#define CURL_WRITEFUNC_ERROR 0  // before curl 7.87 any short count stops the transfer
#endif

namespace vix::screenserver::mdl_HTTP {

namespace {

using Clock = std::chrono::steady_clock;

constexpr char kCrLf[] = "\r\n";
constexpr size_t kMaxPieces = 501;
constexpr long kConnectMs = 5000;
constexpr auto kWholeWait = std::chrono::seconds(30);
constexpr size_t kMaxAnswer = 64 * 1024;
const Text kServerChars = u"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.:";

// The text after the first occurrence of pPart; empty when it has none.
Text afterFirst(const Text& pText, const Text& pPart) {
  return core().text().afterFirst(pText, pPart, true);
}

// The text before the first occurrence of pPart; all of it when it has none.
Text beforeFirst(const Text& pText, const Text& pPart) {
  return core().text().beforeFirst(pText, pPart);
}

// Characters that would make curl read the host as something else (user, path, fragment).
bool usableHost(const Text& pHost) {
  if (pHost.empty()) return false;
  return std::none_of(pHost.begin(), pHost.end(), [](char16_t c) {
    return c <= 32 || c >= 127 || c == u'@' || c == u'/' || c == u'\\' || c == u'?' || c == u'#' ||
           c == u'%' || c == u'[' || c == u']';
  });
}

// The object path as request-line bytes: blanks, control and non-ASCII bytes escaped, the
// rest as written.
std::string requestPath(const Text& pPath) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const unsigned char c : toAnsi(pPath)) {
    if (c <= 32 || c >= 127 || c == '#') {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out.empty() ? std::string("/") : out;
}

// Entries of a property list in order: the entry's name and the first element of its value.
std::vector<std::pair<Text, Text>> listFields(cls_PropertyList& pList) {
  std::vector<std::pair<Text, Text>> fields;
  for (int32_t i = 1; i <= pList.Count(); ++i) {
    const PropertyRef entry = pList.ITEM(i);
    if (!entry) continue;
    const Variant& value = entry->value;
    Text text;
    if (value.isArray()) {
      const VarArray& array = value.array();
      if (array.size() > 0) text = array.items().front().toText();
    } else {
      text = value.toText();
    }
    fields.emplace_back(entry->NAME(), text);
  }
  return fields;
}

struct Answer {
  std::string bytes;
  bool truncated = false;
};

// Nothing may unwind through libcurl's frames: a piece that cannot be kept ends the upload as
// one without an answer.
size_t onAnswer(char* pData, size_t pSize, size_t pCount, void* pUser) noexcept {
  Answer& answer = *static_cast<Answer*>(pUser);
  const size_t n = pSize * pCount;
  const size_t room = kMaxAnswer - answer.bytes.size();
  try {
    answer.bytes.append(pData, std::min(n, room));
  } catch (...) {
    answer.bytes.clear();
    return CURL_WRITEFUNC_ERROR;
  }
  if (n > room) {
    answer.truncated = true;
    return CURL_WRITEFUNC_ERROR;
  }
  return n;
}

struct EasyDeleter {
  void operator()(CURL* pEasy) const { curl_easy_cleanup(pEasy); }
};
struct MultiDeleter {
  void operator()(CURLM* pMulti) const { curl_multi_cleanup(pMulti); }
};
struct ListDeleter {
  void operator()(curl_slist* pList) const { curl_slist_free_all(pList); }
};

// One POST of pBody; the answer, or "ERR:" and the reason when nothing came back.
std::string post(const Address& pAddress, const std::string& pBody) {
  static const CURLcode initialised = curl_global_init(CURL_GLOBAL_DEFAULT);
  if (initialised != CURLE_OK) return "ERR:libcurl could not be initialised";
  std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
  std::unique_ptr<CURLM, MultiDeleter> multi(curl_multi_init());
  if (!easy || !multi) return "ERR:";

  std::unique_ptr<curl_slist, ListDeleter> headers;
  for (const char* line : {kContentType, "Expect:", "Accept:", "Transfer-Encoding:"}) {
    curl_slist* longer = curl_slist_append(headers.get(), line);
    if (!longer) return "ERR:";
    headers.release();
    headers.reset(longer);
  }

  const std::string url =
      "http://" + toAnsi(pAddress.host) + ":" + std::to_string(pAddress.port) + requestPath(pAddress.path);
  const std::string agent = programName();
  Answer answer;
  char errorBuffer[CURL_ERROR_SIZE] = "";
  CURL* e = easy.get();
  curl_easy_setopt(e, CURLOPT_URL, url.c_str());
  curl_easy_setopt(e, CURLOPT_PATH_AS_IS, 1L);
#if LIBCURL_VERSION_NUM >= 0x075500
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http");
#else
  curl_easy_setopt(e, CURLOPT_PROTOCOLS, long(CURLPROTO_HTTP));
#endif
  curl_easy_setopt(e, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_0));
  curl_easy_setopt(e, CURLOPT_POST, 1L);
  curl_easy_setopt(e, CURLOPT_POSTFIELDS, pBody.data());
  curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(pBody.size()));
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(e, CURLOPT_USERAGENT, agent.c_str());
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, kConnectMs);
  curl_easy_setopt(
      e, CURLOPT_TIMEOUT_MS,
      static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(kWholeWait).count()));
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, errorBuffer);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, onAnswer);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &answer);

  curl_multi_add_handle(multi.get(), e);
  // Removed before the handles go, however the loop ends (a pumped handler may throw).
  struct Detach {
    CURLM* multi;
    CURL* easy;
    ~Detach() { curl_multi_remove_handle(multi, easy); }
  } detach{multi.get(), e};

  const Clock::time_point deadline = Clock::now() + kWholeWait + std::chrono::seconds(1);
  CURLcode code = CURLE_OK;
  bool finished = false;
  std::string failure;
  while (!finished) {
    pumpEvents();
    int running = 0;
    const CURLMcode m = curl_multi_perform(multi.get(), &running);
    if (m != CURLM_OK) {
      failure = curl_multi_strerror(m);
      break;
    }
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi.get(), &left)) {
      if (message->msg == CURLMSG_DONE) {
        code = message->data.result;
        finished = true;
      }
    }
    if (finished) break;
    if (Clock::now() >= deadline) {
      failure = "The upload took too long";
      break;
    }
    curl_multi_poll(multi.get(), nullptr, 0, 10, nullptr);
  }
  if (finished && (code == CURLE_OK || answer.truncated)) return answer.bytes;
  if (finished) failure = errorBuffer[0] ? errorBuffer : curl_easy_strerror(code);
  if (!answer.bytes.empty()) return answer.bytes;
  return "ERR:" + failure;
}

// Steps shared by both forms once the file part's bytes are known (pFile null: none).
std::string upload(const Text& pURL, const std::string* pFile, const Text& pFileName, const Text& pField,
                   cls_PropertyList* pFields) {
  const Address address = split(pURL);
  try {
    std::vector<std::pair<Text, Text>> fields;
    if (pFields || address.hasQuery) {
      // A list of its own, so that the caller's list does not gain the query's fields; adding
      // follows the list's rule (a name already there takes the new value).
      cls_PropertyList list;
      if (pFields) {
        for (const auto& [name, value] : listFields(*pFields)) list.add(name, Variant(value));
      }
      if (address.hasQuery) {
        for (const auto& [name, value] : queryFields(address.query)) list.add(name, Variant(value));
      }
      fields = listFields(list);
    }
    const std::string payload = body(fields, pFile, pFileName, pField);
    if (!address.error.empty()) return "ERR:" + toAnsi(address.error);
    return post(address, payload);
  } catch (const VixError& e) {
    return "ERR:" + e.description();
  }
}

}  // namespace

Text serverAddress(const Text& pTyped) {
  Text address = trim(pTyped);
  if (address.find(u"://") != Text::npos) address = afterFirst(address, u"://");
  address = beforeFirst(address, u"/");
  return core().text().onlyChars(upper(trim(address)), kServerChars);
}

Address split(const Text& pURL) {
  Address a;
  const Text rest = pURL.find(u"://") != Text::npos ? afterFirst(pURL, u"://") : pURL;
  Text host = beforeFirst(rest, u"/");
  a.path = host.empty() ? Text() : afterFirst(pURL, u"/" + host);
  if (a.path.find(u'?') != Text::npos) {
    a.hasQuery = true;
    a.query = afterFirst(a.path, u"?");
    a.path = beforeFirst(a.path, u"?");
  }
  if (host.find(u':') != Text::npos) {
    a.portText = afterFirst(host, u":");
    host = beforeFirst(host, u":");
    size_t digits = 0;
    while (digits < a.portText.size() && a.portText[digits] >= u'0' && a.portText[digits] <= u'9') ++digits;
    int64_t port = 0;
    for (size_t i = 0; i < digits && port <= 65535; ++i) port = port * 10 + (a.portText[i] - u'0');
    a.port = static_cast<int32_t>(std::min<int64_t>(port, 65536));
    if (port < 1 || port > 65535) a.error = u"The port must be a number from 1 to 65535";
  }
  a.host = host;
  if (a.error.empty() && !usableHost(a.host)) a.error = u"The address names no usable host";
  return a;
}

std::vector<std::pair<Text, Text>> queryFields(const Text& pQuery) {
  std::vector<std::pair<Text, Text>> fields;
  CoreTextList pieces;
  pieces.split(pQuery, u"&");
  for (int32_t i = 1; i <= pieces.count(); ++i) {
    const Text piece = pieces.item(i);
    fields.emplace_back(beforeFirst(piece, u"="), afterFirst(piece, u"="));
  }
  return fields;
}

std::string body(const std::vector<std::pair<Text, Text>>& pFields, const std::string* pFile,
                 const Text& pFileName, const Text& pField) {
  const size_t pieces = pFields.size() + (pFile ? 3 : 0) + 1;
  if (pieces > kMaxPieces) raise(err::kSubscript, "MDL_HTTP");
  std::string body;
  for (const auto& [name, value] : pFields) {
    body += "--AaB03x";
    body += kCrLf;
    body += "Content-Disposition: form-data; name=\"" + toAnsi(name) + "\"";
    body += kCrLf;
    body += kCrLf;
    body += toAnsi(value);
    body += kCrLf;
  }
  if (pFile) {
    body += "--AaB03x";
    body += kCrLf;
    body += "Content-Disposition: form-data; name=\"" + toAnsi(pField) + "\"; filename=\"" +
            toAnsi(core().text().fileName(pFileName)) + "\"";
    body += kCrLf;
    body += "Content-Transfer-Encoding: binary";
    body += kCrLf;
    body += "Content-Type: application/octet-stream";
    body += kCrLf;
    body += kCrLf;
    body += *pFile;
    body += kCrLf;
  }
  body += "--AaB03x--";
  return body;
}

std::string UPLOAD(const Text& pURL, const Text& pFile, const Text& pField, cls_PropertyList* pFields) {
  if (pFile.empty()) return upload(pURL, nullptr, {}, pField, pFields);
  try {
    if (!core().files().exists(pFile)) return "ERR:Dateianhang nicht gefunden!";
    const std::string bytes = toAnsi(core().files().readBinary(pFile, true));
    return upload(pURL, &bytes, pFile, pField, pFields);
  } catch (const VixError& e) {
    return "ERR:" + e.description();
  }
}

std::string uploadData(const Text& pURL, const std::string& pBytes, const Text& pFileName, const Text& pField,
                       cls_PropertyList* pFields) {
  return upload(pURL, &pBytes, pFileName, pField, pFields);
}

}  // namespace vix::screenserver::mdl_HTTP
