#include "platform/httpserver/HttpServer.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QNetworkInterface>
#include <QTcpServer>
#include <QTimer>
#include <algorithm>
#include <exception>
#include <vector>

#include "platform/httpserver/Connection.h"
#include "platform/httpserver/PeerEventLog.h"

namespace vix::httpserver {

const std::string* Request::header(std::string_view name) const {
  for (const auto& [key, value] : headers)
    if (key.size() == name.size() && strncasecmp(key.data(), name.data(), name.size()) == 0) return &value;
  return nullptr;
}

const std::string* Request::field(std::string_view name) const {
  for (const auto& [key, value] : fields)
    if (key == name) return &value;
  return nullptr;
}

class Server::Impl : public QTcpServer, public ConnectionHost {
 public:
  Impl(Handler handler, Settings settings)
      : handler_(std::move(handler)),
        settings_(std::move(settings)),
        budget_(settings_.bodyBudgetBytes),
        peerLog_(settings_.peerLogInterval) {}
  ~Impl() override {
    close();
    connections_.clear();
    graveyard_.clear();
  }

  bool start(uint16_t port, const std::string& address) {
    stop();
    error_.clear();
    const std::string where =
        "port " + std::to_string(port) + (address.empty() ? " of every IPv4 address" : " of " + address);
    if (!QCoreApplication::instance()) {
      error_ = "Cannot listen on " + where + ": no Qt application is running";
      return false;
    }
    QHostAddress host(QHostAddress::AnyIPv4);
    if (!address.empty()) host = QHostAddress(QString::fromStdString(address));
    if (host.isNull() || host.protocol() != QAbstractSocket::IPv4Protocol) {
      error_ = "Cannot listen on " + where + ": not an IPv4 address";
      return false;
    }
    // Room in the kernel's queue for a burst of clients well beyond the table: every
    // connection is accepted at once and then served, makes room or is refused, so a flood
    // of slow clients never leaves a newcomer's handshake waiting for the kernel's retry.
    setListenBacklogSize(static_cast<int>(std::clamp<size_t>(settings_.maxConnections * 8, 128, 4096)));
    if (!listen(host, port)) {
      error_ = "Cannot listen on " + where + ": " + errorString().toStdString();
      if (serverError() == QAbstractSocket::SocketAccessError && port < 1024)
        error_ += " (ports below 1024 need root or the cap_net_bind_service capability)";
      return false;
    }
    anyAddress_ = address.empty();
    return true;
  }

  void stop() {
    close();
    std::vector<Connection*> open;
    for (const auto& c : connections_) open.push_back(c.get());
    for (Connection* c : open) c->close();
  }

  std::string ownAddress() const {
    if (!isListening()) return {};
    if (!anyAddress_) return serverAddress().toString().toStdString();
    return machineAddress();
  }

  size_t connectionCount() const { return connections_.size(); }
  const Settings& settings() const { return settings_; }
  void setSettings(const Settings& settings) {
    settings_ = settings;
    budget_.setLimit(settings_.bodyBudgetBytes);
    peerLog_.setInterval(settings_.peerLogInterval);
  }
  const std::string& error() const { return error_; }

  bool handlerBusy() const override { return busy_; }
  void notePeerEvent(const std::string& line) override { peerLog_.note(line); }
  BodyBudget& bodyBudget() override { return budget_; }

  std::chrono::milliseconds headerTimeout() const override {
    return underPressure() ? std::min(settings_.headerTimeout, settings_.busyHeaderTimeout)
                           : settings_.headerTimeout;
  }

  void waitForTurn(Connection& connection) override {
    if (std::find(waiting_.begin(), waiting_.end(), &connection) == waiting_.end())
      waiting_.push_back(&connection);
    if (!busy_) scheduleHousekeeping();
  }

  void callHandler(const Request& request, Answer& answer) override {
    busy_ = true;
    try {
      if (handler_) handler_(request, answer);
    } catch (const std::exception& e) {
      peerLog_.note("HTTP request handler failed for " + request.path + ": " + e.what());
      answer = ownAnswer(500);
    } catch (...) {  // nothing a handler throws may leave the event loop: the client gets a 500
      peerLog_.note("HTTP request handler failed for " + request.path);
      answer = ownAnswer(500);
    }
    busy_ = false;
    if (!waiting_.empty() || !graveyard_.empty()) scheduleHousekeeping();
  }

  void closed(Connection& connection) override {
    waiting_.erase(std::remove(waiting_.begin(), waiting_.end(), &connection), waiting_.end());
    const auto it =
        std::find_if(connections_.begin(), connections_.end(),
                     [&](const std::unique_ptr<Connection>& c) { return c.get() == &connection; });
    if (it == connections_.end()) return;
    graveyard_.push_back(std::move(*it));
    connections_.erase(it);
    scheduleHousekeeping();
  }

 protected:
  void incomingConnection(qintptr descriptor) override {
    const int fd = static_cast<int>(descriptor);
    makeRoomFor(peerAddress(fd));
    if (connections_.size() >= settings_.maxConnections) return refuse(fd);
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    fcntl(fd, F_SETFD, fcntl(fd, F_GETFD) | FD_CLOEXEC);
    connections_.push_back(std::make_unique<Connection>(*this, fd, settings_));
    Connection& fresh = *connections_.back();
    if (underPressure()) {
      for (const auto& c : connections_) c->limitHeaderTime(settings_.busyHeaderTimeout);
    }
    // A request that came with the connection is complete before the next newcomer can make
    // room, so a burst of slow clients accepted in the same round never pushes it out.
    fresh.readEarly();
  }

 private:
  bool underPressure() const {
    size_t unfinished = 0;
    for (const auto& c : connections_)
      if (c->unfinished()) ++unfinished;
    return unfinished * 2 > settings_.maxConnections;
  }

  // The unfinished connection that has waited longest, of one address or of all; null when
  // there is none.
  Connection* longestWaiting(const std::string* address, size_t* count = nullptr) const {
    Connection* oldest = nullptr;
    size_t n = 0;
    for (const auto& c : connections_) {
      if (!c->unfinished() || (address && c->clientAddress() != *address)) continue;
      ++n;
      if (!oldest || c->waitingSince() < oldest->waitingSince()) oldest = c.get();
    }
    if (count) *count = n;
    return oldest;
  }

  // Before a connection from `address` is taken: that address's longest waiting unfinished
  // connection goes when it holds its share already, and the longest waiting of all when
  // the table is full.
  void makeRoomFor(const std::string& address) {
    if (settings_.maxUnfinishedPerAddress > 0) {
      size_t held = 0;
      Connection* oldest = longestWaiting(&address, &held);
      if (oldest && held >= settings_.maxUnfinishedPerAddress) oldest->close();
    }
    if (connections_.size() >= settings_.maxConnections) {
      if (Connection* oldest = longestWaiting(nullptr)) oldest->close();
    }
  }

  // A connection over the limit gets a short answer and is closed at once, without ever
  // becoming a connection object; what it sent already is read first so no reset hides it.
  static void refuse(int fd) {
    static constexpr char kBusy[] =
        "HTTP/1.1 503 Service Unavailable\r\nContent-Type: text/plain; charset=utf-8\r\n"
        "Content-Length: 24\r\n"
        "Connection: close\r\n\r\n503 Service Unavailable\n";
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    char scratch[4096];
    while (::recv(fd, scratch, sizeof scratch, 0) > 0) {
    }
    [[maybe_unused]] const ssize_t sent = ::send(fd, kBusy, sizeof kBusy - 1, MSG_NOSIGNAL);
    ::shutdown(fd, SHUT_WR);
    ::close(fd);
  }

  // Closed connections are deleted and waiting ones resumed from the event loop, never
  // inside a call of the connection itself nor while the handler runs.
  void scheduleHousekeeping() {
    if (housekeepingDue_) return;
    housekeepingDue_ = true;
    QTimer::singleShot(0, this, [this] {
      housekeepingDue_ = false;
      if (busy_) return;  // callHandler schedules it again
      std::vector<Connection*> turn;
      turn.swap(waiting_);
      for (Connection* c : turn)
        if (!c->isClosed() && !busy_) c->resume();
      if (!busy_) graveyard_.clear();
    });
  }

  Handler handler_;
  Settings settings_;
  BodyBudget budget_;  // outlives the connections, which hold shares of it
  PeerEventLog peerLog_;
  std::string error_;
  bool anyAddress_ = false;
  bool busy_ = false;
  bool housekeepingDue_ = false;
  std::vector<std::unique_ptr<Connection>> connections_;
  std::vector<std::unique_ptr<Connection>> graveyard_;
  std::vector<Connection*> waiting_;
};

Server::Server(Handler handler, Settings settings)
    : impl_(std::make_unique<Impl>(std::move(handler), std::move(settings))) {}

Server::~Server() = default;

bool Server::start(uint16_t port, const std::string& address) {
  return impl_->start(port, address);
}

void Server::stop() {
  impl_->stop();
}

std::string machineAddress() {
  for (const QNetworkInterface& face : QNetworkInterface::allInterfaces()) {
    const auto flags = face.flags();
    if (!(flags & QNetworkInterface::IsUp) || !(flags & QNetworkInterface::IsRunning) ||
        (flags & QNetworkInterface::IsLoopBack))
      continue;
    for (const QNetworkAddressEntry& entry : face.addressEntries()) {
      const QHostAddress ip = entry.ip();
      if (ip.protocol() == QAbstractSocket::IPv4Protocol && !ip.isLoopback())
        return ip.toString().toStdString();
    }
  }
  return "127.0.0.1";
}

bool Server::listening() const {
  return impl_->isListening();
}

uint16_t Server::port() const {
  return impl_->isListening() ? impl_->serverPort() : 0;
}

std::string Server::address() const {
  return impl_->ownAddress();
}

const std::string& Server::lastError() const {
  return impl_->error();
}

size_t Server::connectionCount() const {
  return impl_->connectionCount();
}

const Settings& Server::settings() const {
  return impl_->settings();
}

void Server::setSettings(const Settings& settings) {
  impl_->setSettings(settings);
}

}  // namespace vix::httpserver
