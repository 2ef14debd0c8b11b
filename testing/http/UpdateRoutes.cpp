/*
 * Answers each request of a LoopbackHttpServer as a scriptable update server for the updater
 * tests. handle records the request line and headers, copies the JSON control and counts the
 * request for its path, all under one lock, then takes that path's rule and either fails in the
 * way it names or serves a file. A rule's "body" and the top-level "answer" are located by
 * namedFile; every other path goes through belowRoot, which matches names without regard to case
 * and accepts only regular files that resolve inside root_. setControl may be called at any time,
 * and every later request sees the new control. Unshaped files go out through sendFile, while any
 * shaping rule reads the whole file into memory first.
 */
#include "testing/http/UpdateRoutes.h"

#include "platform/os/FileStatus.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <stdexcept>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace vix::testing {

// Declared only by name in the header, so the Qt JSON type stays out of it.
struct UpdateRoutes::Control {
  QJsonObject settings;
};

namespace {

std::string realPath(const std::string& pPath) {
  // With a null buffer realpath allocates the result, hence the free; a missing path gives an
  // empty string, which callers treat as not found.
  char* real = realpath(pPath.c_str(), nullptr);
  if (!real) return {};
  std::string result(real);
  free(real);
  return result;
}

bool readWhole(const std::string& pPath, std::string& pBody) {
  // True only when reading reached end of file (n == 0); a read error returns false with whatever
  // was read so far left in pBody.
  const int fd = open(pPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  pBody.clear();
  char block[64 * 1024];
  ssize_t n;
  while ((n = read(fd, block, sizeof block)) > 0) pBody.append(block, static_cast<size_t>(n));
  close(fd);
  return n == 0;
}

// A JSON value as a condition: true, a number other than 0, a non-empty string, array or object.
bool truthy(const QJsonValue& pValue) {
  // Null and Undefined fall to the default and count as false, so an absent key never switches a
  // behaviour on.
  switch (pValue.type()) {
    case QJsonValue::Bool:
      return pValue.toBool();
    case QJsonValue::Double:
      return pValue.toDouble() != 0;
    case QJsonValue::String:
      return !pValue.toString().isEmpty();
    case QJsonValue::Array:
      return !pValue.toArray().isEmpty();
    case QJsonValue::Object:
      return !pValue.toObject().isEmpty();
    default:
      return false;
  }
}

std::string utf8(const QJsonValue& pValue) {
  // A non-string value gives an empty name, which namedFile turns into root_ + "/" and the isFile
  // check then rejects with a 404.
  return pValue.toString().toStdString();
}

// A stored QuickLZ block (level 1): flags 0x46, the block's size and the unpacked size, each
// four bytes little-endian, then the bytes themselves.
std::string storedBlock(const std::string& pData) {
  std::string block(9, '\0');
  const auto put = [&block](size_t pAt, uint32_t pValue) {
    for (int i = 0; i < 4; ++i) block[pAt + i] = static_cast<char>((pValue >> (8 * i)) & 0xFF);
  };
  block[0] = 0x46;
  // The first field counts the 9 header bytes too: 5 data bytes give 0x46, then 0E 00 00 00, then
  // 05 00 00 00, then the data.
  put(1, static_cast<uint32_t>(9 + pData.size()));
  put(5, static_cast<uint32_t>(pData.size()));
  return block + pData;
}

}  // namespace

UpdateRoutes::UpdateRoutes(const std::string& pRoot) : control_(std::make_unique<Control>()) {
  // Resolved once here, so belowRoot's prefix check compares against the same resolved form; a
  // missing folder throws.
  root_ = realPath(pRoot);
  if (root_.empty()) throw std::invalid_argument("the update server's folder is missing: " + pRoot);
}

UpdateRoutes::~UpdateRoutes() = default;

void UpdateRoutes::setControl(const std::string& pJson) {
  // Parsed before the lock is taken, so bad JSON throws and leaves the previous control in place.
  QJsonParseError error{};
  const QJsonDocument document =
      QJsonDocument::fromJson(QByteArray(pJson.data(), static_cast<qsizetype>(pJson.size())), &error);
  if (error.error != QJsonParseError::NoError || !document.isObject()) {
    throw std::invalid_argument("the update server's control is no JSON object: " + pJson);
  }
  std::lock_guard lock(mutex_);
  control_->settings = document.object();
}

std::vector<RecordedRequest> UpdateRoutes::requests() const {
  std::lock_guard lock(mutex_);
  // A copy, taken under the lock, so the caller can read it while further requests arrive.
  return requests_;
}

HttpHandler UpdateRoutes::handler() {
  // Captures this, so this object must outlive the server that calls the handler.
  return [this](HttpExchange& pExchange) { handle(pExchange); };
}

std::string UpdateRoutes::namedFile(const std::string& pName) const {
  // An absolute name is used as given; any other name is joined to root_ without being checked to
  // stay below it.
  return !pName.empty() && pName.front() == '/' ? pName : root_ + "/" + pName;
}

std::string UpdateRoutes::belowRoot(const std::string& pPath) const {
  std::vector<std::string> parts;
  // Empty parts are skipped, so "/Update//Apps/" gives the parts "Update" and "Apps".
  for (size_t at = 0; at <= pPath.size();) {
    const size_t end = std::min(pPath.find('/', at), pPath.size());
    if (end > at) parts.push_back(pPath.substr(at, end - at));
    at = end + 1;
  }
  for (const std::string& part : parts) {
    // The two-character std::string is needed because a plain "\\\0" literal would end at the NUL;
    // a decoded %00 or %5C makes the lookup fail.
    if (part == "." || part == ".." || part.find_first_of(std::string("\\\0", 2)) != std::string::npos)
      return {};
  }
  std::string here = root_;
  for (const std::string& part : parts) {
    std::string exact = here + "/" + part;
    if (!os::exists(exact)) {
      // Only when the exact name is missing: the folder's names are sorted so that, of several
      // names differing only in case, the first in byte order wins every time.
      DIR* folder = opendir(here.c_str());
      if (!folder) return {};
      std::vector<std::string> names;
      while (const dirent* entry = readdir(folder)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
      }
      closedir(folder);
      std::sort(names.begin(), names.end());
      const QString wanted = QString::fromStdString(part).toLower();
      const auto match = std::find_if(names.begin(), names.end(), [&wanted](const std::string& pName) {
        return QString::fromStdString(pName).toLower() == wanted;
      });
      if (match == names.end()) return {};
      exact = here + "/" + *match;
    }
    here = exact;
  }
  const std::string real = realPath(here);
  // Links are resolved first; the trailing "/" stops a sibling such as root_ + "x" from passing as
  // below the root, and folders fail the file check.
  if (real.empty() || !(real == root_ || real.rfind(root_ + "/", 0) == 0) || !os::isFile(real)) return {};
  return real;
}

void UpdateRoutes::handle(HttpExchange& pExchange) {
  const HttpRequest& request = pExchange.request();
  // Only the decoded path, without the query, keys the rules and the counters.
  const std::string path = percentDecoded(splitTarget(request.target).path);
  QJsonObject settings;
  int number = 0;
  {
    std::lock_guard lock(mutex_);
    requests_.push_back({request.line, request.headers});
    settings = control_->settings;
    number = ++counts_[path];
  }
  // Missing "rules" or no entry for this path give an empty object, so every lookup below yields
  // its default.
  const QJsonObject rule = settings.value("rules").toObject().value(QString::fromStdString(path)).toObject();
  const auto sendBody = [&pExchange](int pCode, const std::string& pBody, bool pLength, bool pClose) {
    HttpHeaders headers{{"Content-Type", "application/octet-stream"}};
    if (pLength) headers.emplace_back("Content-Length", std::to_string(pBody.size()));
    // Without a length, closing the connection is what ends the body for the client.
    if (pClose) {
      headers.emplace_back("Connection", "close");
      pExchange.closeAfter();
    }
    pExchange.sendHead(pCode, headers);
    pExchange.send(pBody);
  };

  // Numbers start at 1: with failFirst 2, requests 1 and 2 are closed unanswered and request 3
  // goes on; an absent key gives 0, which no request number reaches.
  if (number <= rule.value("failFirst").toDouble(0)) {
    pExchange.closeAfter();
    return;
  }
  if (rule.contains("redirect")) {
    pExchange.sendHead(302, {{"Location", utf8(rule.value("redirect"))}, {"Content-Length", "0"}});
    return;
  }
  // Checked in this order, so failFirst wins over redirect, and redirect wins over status and any
  // body.
  if (rule.contains("status")) {
    const QJsonValue status = rule.value("status");
    // A string such as " 503 " is trimmed before conversion; a non-numeric string gives code 0.
    const int code = status.isString() ? status.toString().trimmed().toInt() : status.toInt();
    sendBody(code, "<html><body>Error " + std::to_string(code) + "</body></html>", true, false);
    return;
  }

  std::string source;
  if (rule.contains("body")) {
    source = namedFile(utf8(rule.value("body")));
  } else if (path.size() >= 12 && path.compare(path.size() - 12, 12, "/updater.php") == 0 &&
             settings.contains("answer")) {
    source = namedFile(utf8(settings.value("answer")));
  } else {
    source = belowRoot(path);
  }
  if (source.empty() || !os::isFile(source)) {
    sendBody(404, "<html><body>Error 404 - not found</body></html>", true, false);
    return;
  }
  const bool zip = truthy(rule.value("zip"));
  // The streaming path is taken only when no shaping key is present at all, whatever its value.
  if (!zip && !rule.contains("stall") && !rule.contains("trickle") && !rule.contains("cut") &&
      !rule.contains("short") && !rule.contains("nolength")) {
    // Straight from the file, so that large files start at once and the server keeps up.
    const int fd = open(source.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat about {};
    // An open or fstat failure ends the connection without a reply.
    if (fd < 0 || fstat(fd, &about) != 0) {
      if (fd >= 0) close(fd);
      pExchange.closeAfter();
      return;
    }
    pExchange.sendHead(200, {{"Content-Type", "application/octet-stream"},
                             {"Content-Length", std::to_string(about.st_size)}});
    pExchange.sendFile(fd, about.st_size);
    close(fd);
    return;
  }
  std::string body;
  if (!readWhole(source, body)) {
    pExchange.closeAfter();
    return;
  }
  // Any other truthy "zip" value leaves the body unchanged, yet it still took it off the streaming
  // path.
  if (zip && rule.value("zip").toString() == "stored") {
    body = "ZIP!" + storedBlock(body);
  } else if (zip && rule.value("zip").toString() == "block") {
    std::string block;
    if (!readWhole(namedFile(utf8(rule.value("block"))), block)) {
      pExchange.closeAfter();
      return;
    }
    body = "ZIP!" + block;
  }

  // A "stall" key that is present but false falls through to the later rules; a body shorter than
  // 10 bytes is sent whole.
  if (truthy(rule.value("stall"))) {
    pExchange.sendHead(200, {{"Content-Length", std::to_string(body.size())}});
    pExchange.send(std::string_view(body).substr(0, 10));
    pExchange.waitForStop();
    return;
  }
  if (rule.contains("trickle")) {
    // At least 1 ms; the loop ends when a write or flush fails because the client is gone, or when
    // waitForStop reports that the server stopped.
    const auto pause = std::chrono::milliseconds(std::max(1, rule.value("trickle").toInt()));
    pExchange.sendHead(200, {{"Content-Length", std::to_string(body.size())}});
    for (const char byte : body) {
      if (!pExchange.send(std::string_view(&byte, 1)) || !pExchange.flush() || pExchange.waitForStop(pause))
        break;
    }
    pExchange.closeAfter();
    return;
  }
  if (number <= rule.value("cut").toDouble(0)) {
    pExchange.sendHead(200, {{"Content-Length", std::to_string(body.size())}, {"Connection", "close"}});
    // Rounded down: a 9-byte body announces 9 and sends 4.
    pExchange.send(std::string_view(body).substr(0, body.size() / 2));
    pExchange.closeAfter();
    return;
  }
  if (number <= rule.value("short").toDouble(0)) {
    // Example: 10 bytes with shortBy 3 leave 7; a shortBy at or above the size leaves nothing, and
    // a negative one is clamped to 0 so the body stays whole.
    const double by = rule.value("shortBy").toDouble(1);
    body.resize(
        by >= static_cast<double>(body.size()) ? 0 : body.size() - static_cast<size_t>(std::max(0.0, by)));
  }
  // Applies to every body that reaches here, including a shortened or zipped one.
  if (truthy(rule.value("nolength"))) {
    sendBody(200, body, false, true);
    return;
  }
  sendBody(200, body, true, false);
}

}  // namespace vix::testing
