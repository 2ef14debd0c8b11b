#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/httpserver/HttpServer.h"
#include "platform/httpserver/tests/RawClient.h"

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

TEST_F(HttpServerLimitsNet, TwoHundredConnectionsAndThe201st) {
  start();
  ASSERT_EQ(server_->settings().maxConnections, 200u);
  std::vector<std::unique_ptr<RawClient>> clients;
  for (int i = 0; i < 200; ++i) {
    clients.push_back(client());
    ASSERT_TRUE(clients.back()->connected());
  }
  ASSERT_TRUE(testing::pumpUntil([&] { return server_->connectionCount() == 200; }));
  auto refused = client();
  const auto r = refused->reply();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 503);
  EXPECT_TRUE(refused->closedByServer());
  EXPECT_EQ(server_->connectionCount(), 200u);
  // The admitted ones are served: the first and the last.
  for (RawClient* c : {clients.front().get(), clients.back().get()}) {
    ASSERT_TRUE(c->send("GET /in HTTP/1.1\r\n\r\n"));
    const auto ok = c->reply();
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->body, "hello /in");
  }
  // A place that comes free is taken again.
  clients.pop_back();
  ASSERT_TRUE(testing::pumpUntil([&] { return server_->connectionCount() == 199; }));
  auto late = client();
  ASSERT_TRUE(late->send("GET /late HTTP/1.1\r\n\r\n"));
  const auto ok = late->reply();
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->body, "hello /late");
}

}  // namespace
}  // namespace vix::httpserver
