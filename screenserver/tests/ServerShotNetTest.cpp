/*
 * Checks the screenshot tick's mirror mode against a real HTTP listener on the loopback interface.
 * SlowServer accepts and answers on its own thread, records each request's path under a mutex and
 * holds every answer back for a set delay. A test can then check what the shot asked for, what
 * SCREENSHOT returned and what reached the live image file. The fixture sets mode 5 with a current
 * image, which a skipped or failed mirror must hand back unchanged.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QHostInfo>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/winpath/WinPath.h"
#include "screenserver/shot/ServerShot.h"
#include "testing/ServerShotSupport.h"
#include "testing/TestFiles.h"

using namespace vix;

using namespace vix::screenserver;
using vix::testing::FakeScreen;
using vix::testing::readFile;
using vix::testing::ScratchFolder;
namespace fs = std::filesystem;

namespace {

// One HTTP server on 127.0.0.1 in a thread of its own: every request is answered after a
// delay with a status and a body, and the paths asked for are kept. It stops with the
// object, a delay cut short.
class SlowServer {
 public:
  // Binding with port 0 lets the kernel pick a free port, which getsockname then reads back into
  // port_. The thread starts last, so hRun never sees an unset port or socket.
  SlowServer(std::chrono::milliseconds pDelay, int pStatus, std::string pBody)
      : delay_(pDelay), status_(pStatus), body_(std::move(pBody)) {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(fd_, 8) != 0 || getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      throw std::runtime_error("cannot listen on 127.0.0.1");
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { hRun(); });
  }
  // stop_ is set under the mutex and the condition variable woken, so a handler still inside its
  // delay returns at once and sends its answer. The loop then sees the flag within one 50 ms poll,
  // and the listening socket is closed only after the join.
  ~SlowServer() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
    close(fd_);
  }
  int port() const { return port_; }
  Text address() const { return fromUtf8("127.0.0.1:" + std::to_string(port_)); }
  // Returns a copy taken under the lock, since the server thread appends while a test reads.
  std::vector<std::string> requests() {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
  }

 private:
  // Handles one connection at a time. The 50 ms poll on the listening socket keeps the stop flag
  // checked often, and each request is read only up to its blank header line, a closed connection
  // or a 5 second deadline.
  void hRun() {
    while (!hStopped()) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      const int client = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) continue;
      std::string request;
      char buffer[2048];
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
      while (request.find("\r\n\r\n") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd c{client, POLLIN, 0};
        if (poll(&c, 1, 50) <= 0) continue;
        const ssize_t n = read(client, buffer, sizeof buffer);
        if (n <= 0) break;
        request.append(buffer, size_t(n));
      }
      {
        std::unique_lock<std::mutex> lock(mutex_);
        const size_t space = request.find(' ');
        // Keeps the text between the request line's first two spaces: for GET /a HTTP/1.0 the
        // spaces sit at 3 and 6, so substr(4, 2) gives /a.
        requests_.push_back(request.substr(space + 1, request.find(' ', space + 1) - space - 1));
        // wait_for releases the mutex while waiting, so requests() and the destructor are not held
        // up by the delay, and its predicate ends the wait as soon as stop_ is set.
        wake_.wait_for(lock, delay_, [this] { return stop_; });
      }
      const std::string answer = "HTTP/1.0 " + std::to_string(status_) +
                                 " X\r\nContent-Length: " + std::to_string(body_.size()) +
                                 "\r\nConnection: close\r\n\r\n" + body_;
      // MSG_NOSIGNAL keeps a client that already closed its end from raising SIGPIPE in the test
      // process; the result of send is not checked.
      [[maybe_unused]] const ssize_t sent = send(client, answer.data(), answer.size(), MSG_NOSIGNAL);
      close(client);
    }
  }
  bool hStopped() {
    std::lock_guard<std::mutex> lock(mutex_);
    return stop_;
  }

  std::chrono::milliseconds delay_;
  int status_;
  std::string body_;
  int fd_ = -1;
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  std::vector<std::string> requests_;
};

class ServerShotNet : public ::testing::Test {
 protected:
  // Proxy variables are removed in both spellings, so none set in the environment can route the
  // shot's request away from the loopback listener.
  static void SetUpTestSuite() {
    for (const char* name :
         {"http_proxy", "https_proxy", "all_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY"}) {
      unsetenv(name);
    }
  }
  ServerShotNet() : scratch_("server-shot-net"), shot_(std::make_unique<FakeScreen>(screen_)) {
    // The web folder build makes the upload folder, and with it the live image's folder.
    fs::create_directories(scratch_.at("web/ScreenServer/Clients"));
    fields_.mode = 5;
    fields_.vRoot = winpath::toWindows(scratch_.path()) + u"\\";
    fields_.vWebRoot = fields_.vRoot + u"web\\";
    fields_.vShotJPEG = current_;
  }
  std::string liveFile() const { return scratch_.at("web/ScreenServer/screenshot.jpg"); }

  const std::string current_ = "CURRENT";
  ScratchFolder scratch_;
  FakeScreen::State screen_;
  screenserver::ServerShot shot_;
  screenserver::ServerSettings fields_;
};

// The explicit length 23 keeps the embedded zero bytes, which construction from a plain C string
// would cut at the first zero.
const std::string kOtherImage = std::string("\xFF\xD8\xFF\xE0\0\x10JFIF\0other server", 23) + "\xFF\xD9";

}  // namespace

TEST_F(ServerShotNet, MirrorTakesTheOtherServersLiveImage) {
  SlowServer other(std::chrono::milliseconds(0), 200, kOtherImage);
  fields_.MODEMIRRORIP = other.address();
  EXPECT_EQ(shot_.SCREENSHOT(fields_), kOtherImage);
  EXPECT_EQ(other.requests(), std::vector<std::string>{"/screenserver/screenshot.jpg"});
  EXPECT_EQ(readFile(liveFile()), kOtherImage);
}

TEST_F(ServerShotNet, FailedOrSlowMirrorKeepsImageAndFile) {
  std::ofstream(liveFile(), std::ios::binary) << "PREVIOUS";
  struct Case {
    const char* name;
    std::chrono::milliseconds delay;
    int status;
  } cases[] = {
      {"missing on the other server", std::chrono::milliseconds(0), 404},
      // Answered completely, but only after the bound: an unbounded wait would take it.
      {"slower than the bound", std::chrono::milliseconds(4000), 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new listener per case; leaving the loop body destroys it, which ends the 4000 ms wait
    // early instead of sitting it out.
    SlowServer other(c.delay, c.status, kOtherImage);
    fields_.MODEMIRRORIP = other.address();
    EXPECT_EQ(shot_.SCREENSHOT(fields_), current_);
    EXPECT_EQ(readFile(liveFile()), "PREVIOUS");
    // Exactly one request each: the slow server was asked, and the shot gave up on its own bound
    // rather than skipping the fetch.
    EXPECT_EQ(other.requests().size(), 1u);
  }
}

TEST_F(ServerShotNet, MirrorOfThisServerIsNeverAsked) {
  SlowServer self(std::chrono::milliseconds(0), 200, kOtherImage);
  fields_.serverPort = self.port();
  const std::string port = ":" + std::to_string(self.port());
  for (const std::string& address :
       {"127.0.0.1" + port, "localhost" + port, QHostInfo::localHostName().toStdString() + port}) {
    SCOPED_TRACE(address);
    fields_.MODEMIRRORIP = fromUtf8(address);
    EXPECT_EQ(shot_.SCREENSHOT(fields_), current_);
  }
  EXPECT_TRUE(self.requests().empty());
  // The same address is fetched once it is not this server's port.
  fields_.serverPort = self.port() == 65535 ? 1 : self.port() + 1;
  fields_.MODEMIRRORIP = self.address();
  EXPECT_EQ(shot_.SCREENSHOT(fields_), kOtherImage);
}
