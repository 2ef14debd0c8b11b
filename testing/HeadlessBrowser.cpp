/*
 * Starts headless Chromium with --remote-debugging-pipe and speaks its DevTools protocol through
 * one end of a Unix socket pair, which the child gets as both of the descriptors it reads commands
 * from and writes answers to. Each message is JSON followed by a NUL byte. call() sends a command
 * with a new id and reads messages until the answer with that id arrives, and take() files each
 * incoming message as an answer by id or as an event. openPage() gives the session that evaluate()
 * and events() use, and the last failure's text is kept in error_.
 */
#include "testing/HeadlessBrowser.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QJsonDocument>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "platform/winpath/ProcessStart.h"

namespace vix::testing {

namespace {

bool executable(const std::string& pPath) {
  // The path must be a regular file that this process may execute.
  return !pPath.empty() && ::access(pPath.c_str(), X_OK) == 0 && std::filesystem::is_regular_file(pPath);
}

// The descriptors the browser reads its commands from and writes its answers to.
constexpr int kCommandsIn = 3;
constexpr int kAnswersOut = 4;

}  // namespace

std::string HeadlessBrowser::program() {
  // Debian's program itself rather than its launcher script, which reads the desktop's
  // settings of the machine.
  if (executable("/usr/lib/chromium/chromium")) return "/usr/lib/chromium/chromium";
  // findOnSearchPath gives an empty string when the name is not found.
  for (const char* name : {"chromium", "chromium-browser"})
    if (std::string found = findOnSearchPath(name); !found.empty()) return found;
  return {};
}

HeadlessBrowser::HeadlessBrowser(const std::string& pFolder) {
  const std::string browser = program();
  if (browser.empty()) throw std::runtime_error("no Chromium is installed");
  namespace fs = std::filesystem;
  // The profile, home, cache and config folders are all kept under pFolder, so the browser writes
  // nothing outside it.
  for (const char* sub : {"profile", "home", "cache", "config"}) fs::create_directories(pFolder + "/" + sub);
  int ends[2];
  // One socket serves both directions, so the same child end is given for commands and answers.
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
    throw std::runtime_error(std::string("socketpair: ") + std::strerror(errno));
  socket_ = ends[0];
  ChildProcess::Options o;
  o.arguments = {"--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--no-default-browser-check", "--disable-background-networking",
                 "--disable-component-update", "--disable-sync",
                 // A container's small /dev/shm would make it fail when it draws.
                 "--disable-dev-shm-usage", "--user-data-dir=" + pFolder + "/profile",
                 "--remote-debugging-pipe", "about:blank"};
  o.environment = {{"HOME", pFolder + "/home"},
                   {"XDG_CACHE_HOME", pFolder + "/cache"},
                   {"XDG_CONFIG_HOME", pFolder + "/config"}};
  o.input = ChildProcess::Stream::Null;
  o.output = ChildProcess::Stream::Null;
  o.errors = ChildProcess::Stream::Null;
  o.descriptors = {{ends[1], kCommandsIn}, {ends[1], kAnswersOut}};
  try {
    // ChildProcess copies ends[1] onto 3 and 4 in the child.
    child_ = std::make_unique<ChildProcess>(browser, o);
  } catch (...) {
    ::close(ends[0]);
    ::close(ends[1]);
    socket_ = -1;
    throw;
  }
  ::close(ends[1]);
}

HeadlessBrowser::~HeadlessBrowser() {
  if (child_ && !child_->ended()) {
    // Asks the browser to close itself first, waits up to 10 s for it, then kills it.
    call("Browser.close", {}, {}, std::chrono::seconds(5));
    if (!child_->reap(std::chrono::seconds(10))) child_->kill();
  }
  if (socket_ >= 0) ::close(socket_);
}

std::optional<QJsonObject> HeadlessBrowser::call(const std::string& pMethod, const QJsonObject& pParams,
                                                 const std::string& pSession,
                                                 std::chrono::milliseconds pBound) {
  // Ids start at 1 and match each answer to its command.
  const int id = ++nextId_;
  QJsonObject message{{"id", id}, {"method", QString::fromStdString(pMethod)}, {"params", pParams}};
  if (!pSession.empty()) message["sessionId"] = QString::fromStdString(pSession);
  std::string bytes = QJsonDocument(message).toJson(QJsonDocument::Compact).toStdString();
  bytes += '\0';
  for (size_t sent = 0; sent < bytes.size();) {
    // MSG_NOSIGNAL turns a closed peer into an EPIPE error instead of a SIGPIPE.
    const ssize_t n = ::send(socket_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error_ = pMethod + ": the browser does not take commands (" + std::strerror(errno) + ")";
      return std::nullopt;
    }
    sent += static_cast<size_t>(n);
  }
  const auto deadline = std::chrono::steady_clock::now() + pBound;
  // Each readUntil takes in one message; answers to other ids and events are stored on the way,
  // and the deadline check ends the loop when this answer never comes.
  while (!answers_.count(id)) {
    if (std::chrono::steady_clock::now() >= deadline || !readUntil(deadline)) {
      if (!answers_.count(id)) {
        error_ = pMethod + ": no answer from the browser";
        return std::nullopt;
      }
    }
  }
  const QJsonObject answer = answers_[id];
  // The answer is erased once taken, so answers_ keeps only answers that nobody has claimed yet.
  answers_.erase(id);
  if (answer.contains("error")) {
    error_ = pMethod + ": " +
             QJsonDocument(answer["error"].toObject()).toJson(QJsonDocument::Compact).toStdString();
    return std::nullopt;
  }
  return answer["result"].toObject();
}

std::string HeadlessBrowser::openPage() {
  const auto target = call("Target.createTarget", {{"url", "about:blank"}});
  if (!target) return {};
  const auto attached =
      call("Target.attachToTarget", {{"targetId", (*target)["targetId"]}, {"flatten", true}});
  if (!attached) return {};
  return (*attached)["sessionId"].toString().toStdString();
}

std::optional<QJsonValue> HeadlessBrowser::evaluate(const std::string& pSession,
                                                    const std::string& pExpression) {
  const auto result = call(
      "Runtime.evaluate",
      {{"expression", QString::fromStdString(pExpression)}, {"returnByValue", true}, {"awaitPromise", true}},
      pSession);
  if (!result) return std::nullopt;
  // An exception thrown by the page's script comes back as a successful answer with
  // exceptionDetails.
  if (result->contains("exceptionDetails")) {
    error_ =
        pExpression + ": " +
        QJsonDocument((*result)["exceptionDetails"].toObject()).toJson(QJsonDocument::Compact).toStdString();
    return std::nullopt;
  }
  // An expression whose result has no value gives an undefined QJsonValue.
  return (*result)["result"].toObject()["value"];
}

bool HeadlessBrowser::waitUntil(const std::function<bool()>& pDone, std::chrono::milliseconds pBound) {
  const auto deadline = std::chrono::steady_clock::now() + pBound;
  while (!pDone()) {
    // pDone is checked after each message, and once more when the time is up or the browser has
    // gone.
    if (std::chrono::steady_clock::now() >= deadline || !readUntil(deadline)) return pDone();
  }
  return true;
}

std::vector<const HeadlessBrowser::Event*> HeadlessBrowser::events(const std::string& pSession,
                                                                   const std::string& pMethod) const {
  std::vector<const Event*> found;
  // An event sent for the browser itself has an empty session.
  for (const Event& e : events_)
    if (e.session == pSession && e.method == pMethod) found.push_back(&e);
  return found;
}

bool HeadlessBrowser::readUntil(std::chrono::steady_clock::time_point pDeadline) {
  for (;;) {
    const size_t end = received_.find('\0');
    if (end != std::string::npos) {
      const std::string message = received_.substr(0, end);
      received_.erase(0, end + 1);
      take(message);
      // Returns after a single message, so callers check their condition after each one.
      return true;
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(pDeadline - std::chrono::steady_clock::now());
    // True also when the deadline has passed; callers test the deadline themselves.
    if (left.count() <= 0) return true;
    pollfd p{socket_, POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return true;
    char buffer[65536];
    const ssize_t n = ::recv(socket_, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    // A read of 0 means the browser closed its end; only this case and a failed read return false.
    if (n <= 0) {
      error_ = "the browser has gone";
      return false;
    }
    received_.append(buffer, static_cast<size_t>(n));
  }
}

void HeadlessBrowser::take(const std::string& pMessage) {
  // Text that is not a JSON object parses to an empty object and is dropped.
  const QJsonObject message = QJsonDocument::fromJson(QByteArray::fromStdString(pMessage)).object();
  // Messages with an id are answers to calls; those without one but with a method are events; any
  // other message is ignored.
  if (message.contains("id")) {
    answers_[message["id"].toInt()] = message;
  } else if (message.contains("method")) {
    events_.push_back({message["sessionId"].toString().toStdString(),
                       message["method"].toString().toStdString(), message["params"].toObject()});
  }
}

}  // namespace vix::testing
