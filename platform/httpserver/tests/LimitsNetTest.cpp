#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/httpserver/HttpServer.h"
#include "platform/runtime/Trace.h"
#include "testing/ConnectionBurst.h"
#include "testing/RawClient.h"
#include "testing/TestFiles.h"

namespace vix::httpserver {
namespace {

using testing::RawClient;
using namespace std::chrono_literals;

class HttpServerLimitsNet : public ::testing::Test {
 protected:
  void SetUp() override { testing::ensureQtApplication(); }

  void start(Settings settings = {}) {
    server_ = std::make_unique<Server>(
        [this](const Request& request, Answer& answer) {
          requests_.push_back(request);
          answer.body = "hello " + request.path;
        },
        settings);
    ASSERT_TRUE(server_->start(0, "127.0.0.1")) << server_->lastError();
  }
  std::unique_ptr<RawClient> client() { return std::make_unique<RawClient>(server_->port()); }

  std::unique_ptr<Server> server_;
  std::vector<Request> requests_;
};

TEST_F(HttpServerLimitsNet, HeaderOf16KilobytesAtMost) {
  start();
  // "GET / HTTP/1.1\r\n" (16) + "X: " (3) + filler + "\r\n\r\n" (4) makes the header's length.
  const auto request = [](size_t headerLength) {
    return "GET / HTTP/1.1\r\nX: " + std::string(headerLength - 23, 'a') + "\r\n\r\n";
  };
  const struct {
    const char* what;
    std::string request;
    int status;
  } cases[] = {
      {"exactly 16 KB", request(16384), 200},
      {"one byte more", request(16385), 431},
      {"many header lines",
       "GET / HTTP/1.1\r\n" +
           [] {
             std::string lines;
             for (int i = 0; i < 2000; ++i) lines += "H" + std::to_string(i) + ": v\r\n";
             return lines;
           }() +
           "\r\n",
       431},
      {"request line alone", "GET /" + std::string(20000, 'p') + " HTTP/1.1\r\n\r\n", 431},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    requests_.clear();
    auto raw = client();
    ASSERT_TRUE(raw->send(c.request));
    const auto r = raw->reply();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, c.status);
    EXPECT_EQ(requests_.size(), c.status == 200 ? 1u : 0u);
    if (c.status != 200) {
      EXPECT_EQ(r->header("Content-Type"), "text/plain; charset=utf-8");
      EXPECT_TRUE(raw->closedByServer());
    }
  }
}

TEST_F(HttpServerLimitsNet, BodyAboveTheLimitIs413WithoutBeingStored) {
  Settings settings;
  settings.maxBodyBytes = 1000;
  start(settings);
  const struct {
    const char* what;
    std::string request;
    int status;
  } cases[] = {
      {"at the limit", "POST / HTTP/1.1\r\nContent-Length: 1000\r\n\r\n" + std::string(1000, 'b'), 200},
      // Refused on the announced length: the body is never sent.
      {"announced above it", "POST / HTTP/1.1\r\nContent-Length: 1001\r\n\r\n", 413},
      {"announced above it, body on its way",
       "POST / HTTP/1.1\r\nContent-Length: 5000\r\n\r\n" + std::string(5000, 'b'), 413},
      {"chunks adding up above it",
       "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n258\r\n" + std::string(600, 'c') +
           "\r\n258\r\n" + std::string(600, 'c') + "\r\n0\r\n\r\n",
       413},
      {"waiting for 100-continue", "POST / HTTP/1.1\r\nContent-Length: 2000\r\nExpect: 100-continue\r\n\r\n",
       413},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    requests_.clear();
    auto raw = client();
    ASSERT_TRUE(raw->send(c.request));
    const auto r = raw->reply();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, c.status);
    if (c.status == 200) {
      ASSERT_EQ(requests_.size(), 1u);
      EXPECT_EQ(requests_[0].body.size(), 1000u);
    } else {
      EXPECT_EQ(r->header("Connection"), "close");
      EXPECT_TRUE(requests_.empty());
      EXPECT_TRUE(raw->closedByServer());
    }
  }
}

TEST_F(HttpServerLimitsNet, DefaultBodyLimitIs32Megabytes) {
  start();
  EXPECT_EQ(server_->settings().maxBodyBytes, 32 << 20);
  auto raw = client();
  ASSERT_TRUE(raw->send("POST /send HTTP/1.0\r\nContent-Length: 33554433\r\n\r\n"));
  const auto r = raw->reply();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 413);
  EXPECT_TRUE(requests_.empty());
}

// Clients of several addresses, each body within its own limit, share one budget: what
// would pass it is refused at once, and a body's share comes back when it is handled or its
// connection ends.
TEST_F(HttpServerLimitsNet, BodiesBeingReceivedShareOneBudget) {
  Settings settings;
  settings.maxBodyBytes = 8000;
  settings.bodyBudgetBytes = 10000;
  start(settings);
  EXPECT_EQ(Settings{}.bodyBudgetBytes, int64_t{256} << 20);
  const auto post = [](size_t length) {
    return "POST /up HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: " + std::to_string(length) +
           "\r\n\r\n";
  };
  // Taken bodies wait for their last byte; each was let in with "100 Continue".
  const auto holder = [&](const char* from, size_t length) {
    auto raw = std::make_unique<RawClient>(server_->port(), from);
    EXPECT_TRUE(raw->send(post(length)));
    const auto r = raw->reply();
    EXPECT_TRUE(r && r->status == 100);
    EXPECT_TRUE(raw->send(std::string(length - 1, 'h')));
    return raw;
  };
  const auto refused = [&](const char* from, const std::string& request) {
    SCOPED_TRACE(request.substr(0, 40));
    RawClient raw(server_->port(), from);
    ASSERT_TRUE(raw.send(request));
    const auto r = raw.reply();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 503);
    EXPECT_EQ(r->header("Connection"), "close");
    EXPECT_TRUE(raw.closedByServer());
  };
  auto a = holder("127.0.0.2", 6000);
  auto b = holder("127.0.0.3", 4000);  // the budget exactly
  refused("127.0.0.4", post(1));
  refused("127.0.0.2", "POST /up HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n1\r\nx\r\n");
  EXPECT_TRUE(requests_.empty());
  // A request without a body takes nothing of it.
  auto other = std::make_unique<RawClient>(server_->port(), "127.0.0.5");
  ASSERT_TRUE(other->send("GET /page HTTP/1.1\r\n\r\n"));
  const auto page = other->reply();
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);

  // The handled body gives its share back.
  ASSERT_TRUE(a->send("h"));
  const auto done = a->reply();
  ASSERT_TRUE(done);
  EXPECT_EQ(done->status, 200);
  ASSERT_EQ(requests_.size(), 2u);
  EXPECT_EQ(requests_[1].body.size(), 6000u);
  ASSERT_TRUE(a->send("POST /again HTTP/1.1\r\nContent-Length: 6000\r\n\r\n" + std::string(6000, 'a')));
  const auto again = a->reply();
  ASSERT_TRUE(again);
  EXPECT_EQ(again->status, 200);
  refused("127.0.0.4", post(6001));

  // So does a connection that ends inside its body.
  b.reset();
  ASSERT_TRUE(testing::pumpUntil([&] { return server_->connectionCount() == 2; }));
  auto full = std::make_unique<RawClient>(server_->port(), "127.0.0.6");
  ASSERT_TRUE(full->send("POST /full HTTP/1.1\r\nContent-Length: 8000\r\n\r\n" + std::string(8000, 'f')));
  const auto taken = full->reply();
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->status, 200);
}

// Bodies that come a byte now and then hold the whole budget only until they fall behind the
// minimum rate: then each is answered 408 and closed, and the normal upload that was refused
// beside them gets in. A body that keeps coming at a good rate passes, however long it takes.
TEST_F(HttpServerLimitsNet, SlowBodiesLoseTheBudgetOnceTheyFallBehindTheMinimumRate) {
  Settings settings;
  settings.maxBodyBytes = 1 << 20;
  settings.bodyBudgetBytes = 4 << 20;
  settings.bodyGrace = 1s;
  settings.minBodyRate = 32 * 1024;
  start(settings);
  EXPECT_EQ(Settings{}.bodyGrace, 20s);
  EXPECT_EQ(Settings{}.minBodyRate, 16 * 1024);
  const auto post = [](size_t length) {
    return "POST /send HTTP/1.1\r\nContent-Length: " + std::to_string(length) + "\r\n\r\n";
  };
  std::vector<std::unique_ptr<RawClient>> slow;
  for (const char* from : {"127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5"}) {
    slow.push_back(std::make_unique<RawClient>(server_->port(), from));
    ASSERT_TRUE(slow.back()->send(post(1 << 20) + "x"));
  }
  const std::string upload = post(100 * 1024) + std::string(100 * 1024, 'u');
  {
    RawClient refused(server_->port(), "127.0.0.9");
    ASSERT_TRUE(refused.send(upload));
    const auto r = refused.reply();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 503);
  }
  // A byte every 50 ms each, until every one of them is answered.
  std::vector<std::optional<testing::Reply>> answers(slow.size());
  const auto allAnswered = [&] {
    for (const auto& a : answers)
      if (!a) return false;
    return true;
  };
  for (int round = 0; round < 200 && !allAnswered(); ++round) {
    for (size_t i = 0; i < slow.size(); ++i) {
      if (answers[i]) continue;
      ::send(slow[i]->fd(), "x", 1, MSG_NOSIGNAL);
      answers[i] = slow[i]->reply(std::chrono::milliseconds(50 / slow.size()));
    }
  }
  for (size_t i = 0; i < slow.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(answers[i]);
    EXPECT_EQ(answers[i]->status, 408);
    EXPECT_TRUE(slow[i]->closedByServer());
  }
  EXPECT_TRUE(requests_.empty());

  RawClient normal(server_->port(), "127.0.0.9");
  ASSERT_TRUE(normal.send(upload));
  const auto taken = normal.reply();
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->status, 200);

  // 10 KB every 50 ms is six times the rate: still taken after three times the grace.
  RawClient steady(server_->port(), "127.0.0.10");
  ASSERT_TRUE(steady.send("POST /send HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n"));
  std::optional<testing::Reply> early;
  for (int piece = 0; piece < 60 && !early; ++piece) {
    ASSERT_TRUE(steady.send("2800\r\n" + std::string(10240, 's') + "\r\n"));
    early = steady.reply(50ms);
  }
  EXPECT_FALSE(early) << early->status;
  ASSERT_TRUE(steady.send("0\r\n\r\n"));
  const auto whole = steady.reply();
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->status, 200);
  ASSERT_EQ(requests_.size(), 2u);
  EXPECT_EQ(requests_[1].body.size(), 60u * 10240);
}

// A client that shuts its side inside a request is told so, and the cut is written once
// (here without holding any back).
TEST_F(HttpServerLimitsNet, RequestCutOffByTheClientIs400AndLoggedOnce) {
  Settings settings;
  settings.peerLogInterval = 0ms;
  start(settings);
  const struct {
    const char* what;
    std::string sent;
    std::vector<int> statuses;
    const char* logged;  // "": nothing
  } cases[] = {
      {"inside the header",
       "GET /a HTTP/1.1\r\nHost: x\r\n",
       {400},
       "HTTP request from 127.0.0.1 cut off by the client inside its header\n"},
      {"inside an announced body",
       "POST /a HTTP/1.1\r\nContent-Length: 10\r\n\r\nabc",
       {400},
       "HTTP request from 127.0.0.1 cut off by the client after 3 of 10 body bytes\n"},
      {"inside a chunked body",
       "POST /a HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nabcde\r\n",
       {400},
       "HTTP request from 127.0.0.1 cut off by the client after 5 body bytes\n"},
      {"after a whole request",
       "GET /1 HTTP/1.1\r\n\r\nPOST /2 HTTP/1.1\r\nContent-Length: 4\r\n\r\nab",
       {200, 400},
       "HTTP request from 127.0.0.1 cut off by the client after 2 of 4 body bytes\n"},
      {"between requests", "GET /1 HTTP/1.1\r\n\r\n", {200}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto raw = client();
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(raw->send(c.sent));
    ::shutdown(raw->fd(), SHUT_WR);
    for (const int status : c.statuses) {
      const auto r = raw->reply();
      ASSERT_TRUE(r);
      EXPECT_EQ(r->status, status);
    }
    EXPECT_TRUE(raw->closedByServer());
    EXPECT_EQ(raw->received(), "");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.logged);
  }
}

// A peer that cuts request after request off writes one line as it starts and one summary at
// the end of the interval, however many connections it opens; the trace shows every cut.
TEST_F(HttpServerLimitsNet, CutsOfOneIntervalAreWrittenAsOneSummaryLine) {
  Settings settings;
  settings.peerLogInterval = 3s;
  start(settings);
  EXPECT_EQ(Settings{}.peerLogInterval, 60s);
  const auto cutOffs = [&](int count) {
    for (int i = 0; i < count; ++i) {
      auto raw = client();
      ASSERT_TRUE(raw->send("POST /a HTTP/1.1\r\nContent-Length: 10\r\n\r\nabc"));
      ::shutdown(raw->fd(), SHUT_WR);
      const auto r = raw->reply();
      ASSERT_TRUE(r);
      EXPECT_EQ(r->status, 400);
    }
  };
  const std::string cut = "HTTP request from 127.0.0.1 cut off by the client after 3 of 10 body bytes\n";
  const auto lines = [](const std::string& text) { return std::count(text.begin(), text.end(), '\n'); };

  ::testing::internal::CaptureStderr();
  cutOffs(30);
  std::string written = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(written, cut);
  ::testing::internal::CaptureStderr();
  testing::pumpUntil([] { return false; }, 3500ms);
  written = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(written, "HTTP server: 29 more lines held back in 3 s, the last: " + cut);

  // Within the interval after the summary every cut is held back; what is held when the server
  // goes is written then.
  ::testing::internal::CaptureStderr();
  cutOffs(2);
  server_.reset();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "HTTP server: 2 more lines held back in 3 s, the last: " + cut);
  start(settings);

  // Nothing is held back under the trace.
  {
    testing::EnvironmentScope environment;
    environment.set("VIX_TRACE", "httpserver");
    trace::reload();
    ::testing::internal::CaptureStderr();
    cutOffs(5);
    testing::pumpUntil([] { return false; }, 800ms);
    written = ::testing::internal::GetCapturedStderr();
  }
  trace::reload();
  EXPECT_EQ(lines(written), 5);
  EXPECT_EQ(written.find("held back"), std::string::npos);
}

TEST_F(HttpServerLimitsNet, SlowHeadersTimeOut) {
  Settings settings;
  settings.headerTimeout = 300ms;
  settings.idleTimeout = 10s;
  start(settings);
  auto raw = client();
  ASSERT_TRUE(raw->send("GET / HTTP/1.1\r\n"));
  // A header line every 50 ms keeps the connection busy, but the header never ends.
  std::optional<testing::Reply> r;
  for (int i = 0; i < 100 && !r; ++i) {
    if (!raw->send("X-Slow: " + std::to_string(i) + "\r\n")) break;
    r = raw->reply(50ms);
  }
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 408);
  EXPECT_TRUE(raw->closedByServer());
  EXPECT_TRUE(requests_.empty());

  // A connection that sends nothing at all is also closed after the header time.
  auto silent = client();
  const auto s = silent->reply();
  ASSERT_TRUE(s);
  EXPECT_EQ(s->status, 408);
  EXPECT_TRUE(silent->closedByServer());
}

TEST_F(HttpServerLimitsNet, IdleConnectionsTimeOut) {
  Settings settings;
  settings.headerTimeout = 10s;
  settings.idleTimeout = 300ms;
  start(settings);
  // Between requests: closed without a word.
  auto raw = client();
  ASSERT_TRUE(raw->send("GET /1 HTTP/1.1\r\n\r\n"));
  ASSERT_TRUE(raw->reply());
  EXPECT_TRUE(raw->closedByServer());
  EXPECT_EQ(raw->received(), "");
  // Inside a body that stops coming: 408.
  auto stalled = client();
  ASSERT_TRUE(stalled->send("POST / HTTP/1.1\r\nContent-Length: 10\r\n\r\nabc"));
  const auto r = stalled->reply();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 408);
  EXPECT_TRUE(stalled->closedByServer());
  EXPECT_EQ(requests_.size(), 1u);
}

// Two hundred connections that have sent half a request line each fill the table; the next
// client gets in, because the one that has waited longest is closed to make room.
TEST_F(HttpServerLimitsNet, FullTableClosesTheLongestWaitingUnfinishedConnection) {
  Settings settings;
  settings.maxUnfinishedPerAddress = 0;  // all of them come from 127.0.0.1 here
  settings.busyHeaderTimeout = settings.headerTimeout;
  start(settings);
  ASSERT_EQ(server_->settings().maxConnections, 200u);
  std::vector<std::unique_ptr<RawClient>> clients;
  for (int i = 0; i < 200; ++i) {
    clients.push_back(client());
    ASSERT_TRUE(clients.back()->connected());
    ASSERT_TRUE(clients.back()->send("GET /scr"));
    // One after the other, so that the order of waiting is the order of connecting.
    ASSERT_TRUE(testing::pumpUntil([&] { return server_->connectionCount() == clients.size(); }));
  }
  std::vector<std::unique_ptr<RawClient>> late;  // kept open: each holds its slot
  for (const char* path : {"/late", "/later"}) {
    SCOPED_TRACE(path);
    late.push_back(client());
    ASSERT_TRUE(late.back()->send(std::string("GET ") + path + " HTTP/1.1\r\n\r\n"));
    const auto ok = late.back()->reply();
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->status, 200);
    EXPECT_EQ(ok->body, std::string("hello ") + path);
    EXPECT_EQ(server_->connectionCount(), 200u);
  }
  // The first two waited longest; the third and the last still complete their requests.
  EXPECT_TRUE(clients[0]->closedByServer());
  EXPECT_TRUE(clients[1]->closedByServer());
  for (RawClient* c : {clients[2].get(), clients.back().get()}) {
    ASSERT_TRUE(c->send("eenshot.jpg HTTP/1.1\r\n\r\n"));
    const auto ok = c->reply();
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->body, "hello /screenshot.jpg");
  }
}

// A connection whose request is being served, or waits for the handler's turn, is never closed
// to make room: with nothing else to close, the newcomer is the one refused, with 503.
TEST_F(HttpServerLimitsNet, ConnectionsBeingServedAreNeverClosedToMakeRoom) {
  Settings settings;
  settings.maxConnections = 3;
  std::vector<std::unique_ptr<RawClient>> waiting;
  std::optional<testing::Reply> refusedReply;
  bool refusedClosed = false;
  bool held = false;
  server_ = std::make_unique<Server>(
      [&](const Request& request, Answer& answer) {
        requests_.push_back(request);
        answer.body = "hello " + request.path;
        if (request.path != "/hold" || held) return;
        held = true;
        // While this request is served, two more complete theirs and wait for their turn.
        for (int i = 0; i < 2; ++i) {
          waiting.push_back(std::make_unique<RawClient>(server_->port()));
          waiting.back()->send("GET /waiting HTTP/1.1\r\n\r\n");
        }
        testing::pumpUntil([&] { return server_->connectionCount() == 3; });
        testing::pumpUntil([] { return false; }, 200ms);  // their requests are read meanwhile
        auto refused = std::make_unique<RawClient>(server_->port());
        refusedReply = refused->reply();
        refusedClosed = refused->closedByServer();
      },
      settings);
  ASSERT_TRUE(server_->start(0, "127.0.0.1")) << server_->lastError();
  auto first = client();
  ASSERT_TRUE(first->send("GET /hold HTTP/1.1\r\n\r\n"));
  const auto r = first->reply();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->body, "hello /hold");
  ASSERT_TRUE(refusedReply);
  EXPECT_EQ(refusedReply->status, 503);
  EXPECT_EQ(refusedReply->header("Content-Type"), "text/plain; charset=utf-8");
  EXPECT_TRUE(refusedClosed);
  ASSERT_EQ(waiting.size(), 2u);
  for (const auto& c : waiting) {
    const auto ok = c->reply();
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->body, "hello /waiting");
  }
}

// A burst of slow clients accepted in one round together with a normal client: the normal
// client's request, sent with its connection, is taken at acceptance, so the slow ones that
// follow it in the same round cannot push it out to make room.
TEST_F(HttpServerLimitsNet, ARequestThatCameWithItsConnectionIsNotPushedOutByTheBurstBehindIt) {
  Settings settings;
  settings.maxConnections = 5;
  settings.maxUnfinishedPerAddress = 0;
  start(settings);
  // Connected and written without letting the server run, so that it accepts them all later
  // in one go, in this order.
  const auto connectNow = [this](const std::string& bytes) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(server_->port());
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    return fd;
  };
  std::vector<int> slow;
  for (int i = 0; i < 5; ++i) slow.push_back(connectNow("GET /s"));
  ASSERT_TRUE(testing::pumpUntil([&] { return server_->connectionCount() == 5; }));
  const int normal = connectNow("GET /normal HTTP/1.1\r\nConnection: close\r\n\r\n");
  for (int i = 0; i < 10; ++i) slow.push_back(connectNow("GET /s"));
  std::string answer;
  bool ended = false;
  testing::pumpUntil([&] {
    char buffer[4096];
    const ssize_t n = ::recv(normal, buffer, sizeof buffer, 0);
    if (n > 0) answer.append(buffer, static_cast<size_t>(n));
    ended = n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
    return ended;
  });
  EXPECT_TRUE(ended);
  EXPECT_EQ(answer.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << answer;
  EXPECT_NE(answer.find("hello /normal"), std::string::npos) << answer;
  ::close(normal);
  for (const int fd : slow) ::close(fd);
}

// One address cannot hold more than its share of unfinished requests: its own longest waiting
// one goes, and the connections of other addresses stay.
TEST_F(HttpServerLimitsNet, UnfinishedRequestsAreCappedPerAddress) {
  Settings settings;
  settings.maxUnfinishedPerAddress = 3;
  start(settings);
  EXPECT_EQ(Settings{}.maxUnfinishedPerAddress, 20u);
  std::vector<std::unique_ptr<RawClient>> others;
  for (const char* from : {"127.0.0.2", "127.0.0.2", "127.0.0.3"}) {
    others.push_back(std::make_unique<RawClient>(server_->port(), from));
    ASSERT_TRUE(others.back()->connected()) << from;
    ASSERT_TRUE(others.back()->send("GET /oth"));
  }
  std::vector<std::unique_ptr<RawClient>> mine;
  for (int i = 0; i < 5; ++i) {
    mine.push_back(client());
    ASSERT_TRUE(mine.back()->send("GET /sl"));
    ASSERT_TRUE(
        testing::pumpUntil([&] { return server_->connectionCount() == std::min(3 + mine.size(), 6ul); }));
  }
  // The two that waited longest of 127.0.0.1 went; the other three of it are open.
  EXPECT_TRUE(mine[0]->closedByServer());
  EXPECT_TRUE(mine[1]->closedByServer());
  EXPECT_EQ(server_->connectionCount(), 6u);
  // A served request does not count while it is answered; every open one still completes.
  for (size_t i = 2; i < mine.size(); ++i) {
    ASSERT_TRUE(mine[i]->send("ow HTTP/1.1\r\nConnection: close\r\n\r\n"));
    const auto ok = mine[i]->reply();
    ASSERT_TRUE(ok) << i;
    EXPECT_EQ(ok->body, "hello /slow");
  }
  for (const auto& c : others) {
    ASSERT_TRUE(c->send("er HTTP/1.1\r\n\r\n"));
    const auto ok = c->reply();
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->body, "hello /other");
  }
}

// While more than half of the slots hold unfinished requests, the header time-out is the
// short one, counted from each request's start, also for the requests already waiting.
TEST_F(HttpServerLimitsNet, HeaderTimeOutShortensWhileHalfTheSlotsAreUnfinished) {
  Settings settings;
  settings.maxConnections = 10;
  settings.maxUnfinishedPerAddress = 0;
  settings.headerTimeout = 60s;
  settings.busyHeaderTimeout = 300ms;
  start(settings);
  EXPECT_EQ(Settings{}.busyHeaderTimeout, 2s);
  std::vector<std::unique_ptr<RawClient>> clients;
  const auto add = [&] {
    clients.push_back(client());
    ASSERT_TRUE(clients.back()->send("GET /h"));
    ASSERT_TRUE(testing::pumpUntil([&] { return server_->connectionCount() == clients.size(); }));
  };
  for (int i = 0; i < 5; ++i) add();
  // Half of the slots: the long time-out still holds.
  testing::pumpUntil([] { return false; }, 500ms);
  EXPECT_EQ(server_->connectionCount(), 5u);
  for (const auto& c : clients) EXPECT_FALSE(c->reply(1ms)) << c->received();

  add();  // six of ten
  for (const auto& c : clients) {
    const auto r = c->reply(5s);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 408);
    EXPECT_TRUE(c->closedByServer());
  }
  EXPECT_TRUE(requests_.empty());

  // Once the pressure is gone a new request has the long time-out again.
  clients.clear();
  ASSERT_TRUE(testing::pumpUntil([&] { return server_->connectionCount() == 0; }));
  auto calm = client();
  ASSERT_TRUE(calm->send("GET /c"));
  EXPECT_FALSE(calm->reply(500ms));
  ASSERT_TRUE(calm->send("alm HTTP/1.1\r\n\r\n"));
  const auto ok = calm->reply();
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->body, "hello /calm");
}

// 2,000 connections opened at once and dropped without a request: the server still answers,
// and once the burst is gone its resident size is within 50 MB of where it was, because a
// connection holds no read buffer before its client sends (with a 64 KB buffer each, the
// burst left this process some 250 MB larger under the sanitizers).
TEST_F(HttpServerLimitsNet, ABurstOfDroppedConnectionsLeavesTheMemoryAsItWas) {
  constexpr size_t kBurst = 2000;
  constexpr long kAllowedGrowthKilobytes = 50 * 1024;
  ASSERT_TRUE(testing::allowDescriptors(kBurst + 512)) << "too few descriptors for the burst";
  start();
  {
    auto first = client();
    ASSERT_TRUE(first->send("GET /first HTTP/1.1\r\nConnection: close\r\n\r\n"));
    ASSERT_TRUE(first->reply());
  }
  ASSERT_TRUE(testing::pumpUntil([&] { return server_->connectionCount() == 0; }));
  const long before = testing::residentKilobytes();
  ASSERT_GT(before, 0);

  std::vector<int> burst = testing::openConnections(server_->port(), kBurst);
  ASSERT_EQ(burst.size(), kBurst);
  testing::dropConnections(burst);

  // The kernel hands connections over in order: once this one is answered, every connection
  // of the burst has been taken and seen closed.
  auto after = client();
  ASSERT_TRUE(after->send("GET /after HTTP/1.1\r\nConnection: close\r\n\r\n"));
  const auto r = after->reply(30s);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->body, "hello /after");
  after.reset();
  ASSERT_TRUE(testing::pumpUntil([&] { return server_->connectionCount() == 0; }, 30s));
  long now = 0;
  EXPECT_TRUE(testing::pumpUntil(
      [&] {
        now = testing::residentKilobytes();
        return now - before < kAllowedGrowthKilobytes;
      },
      10s))
      << "resident " << before << " kB before the burst, " << now << " kB after it";
}

}  // namespace
}  // namespace vix::httpserver
