/*
 * The HTTP server is tested over loopback sockets with a raw client. Each test starts a Server on
 * a port the system picks, writes hand-built request bytes, and checks both the replies as parsed
 * by the client and the Request objects the handler recorded. The fixture's handler records every
 * request and answers "hello <path>" unless a test sets answer_. The server runs on the test's
 * thread, so it serves while the test waits for a reply.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "platform/httpserver/HttpServer.h"
#include "testing/RawClient.h"

namespace vix::httpserver {
namespace {

using testing::RawClient;
using testing::Reply;
using namespace std::chrono_literals;
using namespace std::string_literals;

// A server on 127.0.0.1 with an ephemeral port that records every request; the answer is
// "hello <path>" unless a test sets its own.
class ServerTest : public ::testing::Test {
 protected:
  // Server::start fails when no Qt application exists, so each test makes sure there is one first.
  void SetUp() override { testing::ensureQtApplication(); }

  void start(Settings settings = {}) {
    server_ = std::make_unique<Server>(
        [this](const Request& request, Answer& answer) {
          requests_.push_back(request);
          // A test's own answer_ replaces the default answer wholly; the request is recorded first
          // either way.
          if (answer_) return answer_(request, answer);
          answer.mimeType = "text/plain";
          answer.extraHeaders.push_back("Cache-Control: no-store");
          answer.body = "hello " + request.path;
        },
        settings);
    ASSERT_TRUE(server_->start(0, "127.0.0.1")) << server_->lastError();
    ASSERT_NE(server_->port(), 0);
  }

  // Each call opens a new connection; requests sent through one client share its keep-alive
  // connection.
  std::unique_ptr<RawClient> client() { return std::make_unique<RawClient>(server_->port()); }

  // Empty when the request cannot be sent, so callers check the result with ASSERT_TRUE either
  // way.
  std::optional<Reply> ask(RawClient& c, const std::string& request) {
    if (!c.send(request)) return std::nullopt;
    return c.reply();
  }

  std::unique_ptr<Server> server_;
  std::vector<Request> requests_;
  std::function<void(const Request&, Answer&)> answer_;
};

class HttpServerNet : public ServerTest {};

TEST_F(HttpServerNet, GetHandsTheRequestOverAndSendsTheAnswer) {
  start();
  auto c = client();
  // The target keeps its escapes, the query is cut off at "?", and the X-Test value loses its
  // surrounding blanks but keeps the inner one.
  const auto r = ask(*c, "GET /a%20b.htm?x=1&y=%41 HTTP/1.1\r\nHost: here\r\nX-Test:  v w  \r\n\r\n");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(r->head.substr(0, 15), "HTTP/1.1 200 OK");
  EXPECT_EQ(r->header("Content-Type"), "text/plain");
  EXPECT_EQ(r->header("Cache-Control"), "no-store");
  // 16 bytes: "hello " (6) plus "/a%20b.htm" (10).
  EXPECT_EQ(r->header("Content-Length"), "16");
  EXPECT_EQ(r->body, "hello /a%20b.htm");
  ASSERT_EQ(requests_.size(), 1u);
  const Request& q = requests_[0];
  EXPECT_EQ(q.method, "GET");
  EXPECT_EQ(q.path, "/a%20b.htm");
  EXPECT_EQ(q.query, "x=1&y=%41");
  EXPECT_EQ(q.clientAddress, "127.0.0.1");
  // Lookup ignores case, while the stored headers keep the name as sent ("Host").
  ASSERT_NE(q.header("x-test"), nullptr);
  EXPECT_EQ(*q.header("x-test"), "v w");
  EXPECT_EQ(*q.header("HOST"), "here");
  EXPECT_EQ(q.headers.front().first, "Host");
  EXPECT_TRUE(q.fields.empty());
  EXPECT_TRUE(q.body.empty());
}

TEST_F(HttpServerNet, PathsAsSent) {
  start();
  const struct {
    const char* target;
    const char* path;
    const char* query;
  } cases[] = {
      {"/send", "/send", ""},
      {"/send?x=1", "/send", "x=1"},
      {"/screenserver/screenshot.jpg", "/screenserver/screenshot.jpg", ""},
      {"/", "/", ""},
      {"/%2e%2e/..%5cwin.ini", "/%2e%2e/..%5cwin.ini", ""},
      {"/a?b?c", "/a", "b?c"},
      {"http://example.invalid/p/q?r", "/p/q", "r"},
  };
  // All cases share one connection; an absolute target keeps only its path, the first "?" splits,
  // and escapes such as %2e%2e stay for the handler to decode.
  auto c = client();
  for (const auto& k : cases) {
    SCOPED_TRACE(k.target);
    // Cleared for each case, so index 0 is this case's request.
    requests_.clear();
    const auto r = ask(*c, std::string("GET ") + k.target + " HTTP/1.1\r\nHost: h\r\n\r\n");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    ASSERT_EQ(requests_.size(), 1u);
    EXPECT_EQ(requests_[0].path, k.path);
    EXPECT_EQ(requests_[0].query, k.query);
  }
}

TEST_F(HttpServerNet, AnswerStatusTypeAndDefaults) {
  start();
  answer_ = [](const Request& request, Answer& answer) {
    if (request.path == "/missing") {
      answer.status = 404;
      answer.mimeType = "text/html";
      answer.body = "<html><body>File x not found</body></html>";
    } else if (request.path == "/throws") {
      throw std::runtime_error("handler fault");
    }
    // Otherwise left as preset: the live image's type and an empty body.
  };
  auto c = client();
  const auto missing = ask(*c, "GET /missing HTTP/1.1\r\n\r\n");
  ASSERT_TRUE(missing);
  // 22 characters: "HTTP/1.1 404 Not Found".
  EXPECT_EQ(missing->head.substr(0, 22), "HTTP/1.1 404 Not Found");
  EXPECT_EQ(missing->header("Content-Type"), "text/html");
  const auto preset = ask(*c, "GET /plain HTTP/1.1\r\n\r\n");
  ASSERT_TRUE(preset);
  EXPECT_EQ(preset->status, 200);
  // The handler left the preset type, so the default image/jpeg goes out with an empty body.
  EXPECT_EQ(preset->header("Content-Type"), "image/jpeg");
  EXPECT_EQ(preset->header("Content-Length"), "0");
  const auto failed = ask(*c, "GET /throws HTTP/1.1\r\n\r\n");
  ASSERT_TRUE(failed);
  // The thrown exception becomes the server's own 500, a plain text answer.
  EXPECT_EQ(failed->status, 500);
  EXPECT_EQ(failed->header("Content-Type"), "text/plain; charset=utf-8");
  // The server goes on after a handler fault.
  const auto after = ask(*c, "GET /plain HTTP/1.1\r\n\r\n");
  ASSERT_TRUE(after);
  EXPECT_EQ(after->status, 200);
}

TEST_F(HttpServerNet, HeadSendsTheHeadOnly) {
  start();
  auto c = client();
  // HEAD and GET in one send: the GET's reply only parses correctly when the HEAD answer carried
  // no body bytes.
  ASSERT_TRUE(c->send("HEAD /x HTTP/1.1\r\n\r\nGET /y HTTP/1.1\r\n\r\n"));
  const auto head = c->reply(10s, true);
  ASSERT_TRUE(head);
  // 8 is the length of "hello /x", the body a GET would have had, though none was sent.
  EXPECT_EQ(head->header("Content-Length"), "8");
  const auto get = c->reply();
  ASSERT_TRUE(get);
  EXPECT_EQ(get->body, "hello /y");
  EXPECT_EQ(requests_[0].method, "HEAD");
}

TEST_F(HttpServerNet, PostBodies) {
  start();
  answer_ = [](const Request&, Answer& answer) { answer.body = "OK"; };
  const struct {
    const char* what;
    std::string request;
    std::string body;
    Fields fields;
  } cases[] = {
      {"plain body",
       "POST /p HTTP/1.1\r\nContent-Type: application/octet-stream\r\nContent-Length: 5\r\n\r\na\0b\r\n"s,
       std::string("a\0b\r\n", 5),
       {}},
      {"no type", "POST /p HTTP/1.1\r\nContent-Length: 3\r\n\r\nxyz", "xyz", {}},
      {"chunked",
       "POST /p HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n2\r\nde\r\n0\r\n\r\n",
       "abcde",
       {}},
      {"url-encoded form",
       "POST /p HTTP/1.1\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: "
       "12\r\n\r\na=1&b=x+y%21",
       "",
       {{"a", "1"}, {"b", "x y!"}}},
  };
  // A plain body keeps its NUL and CR LF (5 bytes through the ""s literal); chunked pieces are
  // joined into "abcde"; a URL-encoded body goes into the fields and leaves body empty.
  auto c = client();
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    requests_.clear();
    const auto r = ask(*c, k.request);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->body, "OK");
    ASSERT_EQ(requests_.size(), 1u);
    EXPECT_EQ(requests_[0].method, "POST");
    EXPECT_EQ(requests_[0].body, k.body);
    EXPECT_EQ(requests_[0].fields, k.fields);
  }
}

TEST_F(HttpServerNet, KeepAliveOrCloseByVersionAndHeader) {
  start();
  const struct {
    const char* version;
    const char* header;
    bool keepsOpen;
    const char* connection;  // the answer's Connection header
  } cases[] = {
      {"HTTP/1.1", "", true, ""},
      {"HTTP/1.1", "Connection: keep-alive\r\n", true, ""},
      {"HTTP/1.1", "Connection: close\r\n", false, "close"},
      {"HTTP/1.0", "", false, "close"},
      {"HTTP/1.0", "Connection: keep-alive\r\n", true, "keep-alive"},
      {"HTTP/1.0", "Connection: close\r\n", false, "close"},
  };
  // HTTP/1.1 stays open unless told to close; HTTP/1.0 closes unless asked to keep alive, and then
  // the answer says "keep-alive" back; a closing answer says "close".
  for (const auto& k : cases) {
    SCOPED_TRACE(std::string(k.version) + " " + k.header);
    // A fresh client for each case, since the closing cases end their connection.
    auto c = client();
    const auto first = ask(*c, std::string("GET /1 ") + k.version + "\r\n" + k.header + "\r\n");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->body, "hello /1");
    EXPECT_EQ(first->header("Connection"), k.connection);
    if (k.keepsOpen) {
      const auto second = ask(*c, std::string("GET /2 ") + k.version + "\r\n" + k.header + "\r\n");
      ASSERT_TRUE(second);
      EXPECT_EQ(second->body, "hello /2");
    } else {
      EXPECT_TRUE(c->closedByServer());
      // Nothing beyond the first answer arrived before the close.
      EXPECT_EQ(c->received(), "");
    }
  }
}

TEST_F(HttpServerNet, PipelinedRequestsAreAnsweredInOrder) {
  start();
  auto c = client();
  // "body" is followed at once by the next request, so only Content-Length tells where it ends;
  // the request after "Connection: close" must never reach the handler.
  ASSERT_TRUE(
      c->send("GET /1 HTTP/1.1\r\n\r\n"
              "POST /2 HTTP/1.1\r\nContent-Length: 4\r\n\r\nbody"
              "GET /3 HTTP/1.1\r\n\r\n"
              "GET /4 HTTP/1.1\r\nConnection: close\r\n\r\n"
              "GET /never HTTP/1.1\r\n\r\n"));
  for (const char* body : {"hello /1", "hello /2", "hello /3", "hello /4"}) {
    const auto r = c->reply();
    ASSERT_TRUE(r) << body;
    EXPECT_EQ(r->body, body);
  }
  // After /4 the server closes, and exactly four requests were recorded.
  EXPECT_TRUE(c->closedByServer());
  ASSERT_EQ(requests_.size(), 4u);
  EXPECT_EQ(requests_[1].body, "body");
}

TEST_F(HttpServerNet, ExpectContinueIsAnswered) {
  start();
  auto c = client();
  // Headers only: the body is held back until the interim 100 has come.
  ASSERT_TRUE(c->send("POST /up HTTP/1.1\r\nContent-Length: 3\r\nExpect: 100-continue\r\n\r\n"));
  const auto interim = c->reply();
  ASSERT_TRUE(interim);
  EXPECT_EQ(interim->status, 100);
  ASSERT_TRUE(c->send("abc"));
  const auto r = c->reply();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(requests_.at(0).body, "abc");
}

// Only a body still to come is asked for, and once however often the client asks.
TEST_F(HttpServerNet, ExpectContinueOnceAndOnlyForABody) {
  start();
  const struct {
    const char* what;
    std::string request;
    std::vector<int> statuses;
  } cases[] = {
      {"twice asked",
       "POST /up HTTP/1.1\r\nExpect: 100-continue\r\nExpect: 100-continue\r\nContent-Length: 2\r\n\r\n",
       {100, 200}},
      {"chunked",
       "POST /up HTTP/1.1\r\nExpect: 100-continue\r\nTransfer-Encoding: chunked\r\n\r\n",
       {100, 200}},
      {"no body", "GET /up HTTP/1.1\r\nExpect: 100-continue\r\n\r\n", {200}},
      {"empty body", "POST /up HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: 0\r\n\r\n", {200}},
  };
  // "twice asked" gets a single 100 although Expect comes twice; the GET and the empty POST have
  // no body to come and get none.
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    auto c = client();
    ASSERT_TRUE(c->send(k.request));
    for (const int status : k.statuses) {
      const auto r = c->reply();
      ASSERT_TRUE(r);
      EXPECT_EQ(r->status, status);
      if (status == 100) {
        // The body goes out only after the 100, chunked or plain to match the request.
        ASSERT_TRUE(c->send(k.request.find("chunked") != std::string::npos ? "2\r\nab\r\n0\r\n\r\n" : "ab"));
      }
    }
    // Nothing more comes: the next answer is the one to the next request.
    const auto next = ask(*c, "GET /next HTTP/1.1\r\n\r\n");
    ASSERT_TRUE(next);
    EXPECT_EQ(next->body, "hello /next");
  }
}

// The methods of HTTP reach the handler, which decides what a path takes; others are not
// implemented and never reach it.
TEST_F(HttpServerNet, MethodsOfHttpReachTheHandlerOthersAre501) {
  start();
  const struct {
    std::string request;
    const char* method;  // as the handler sees it; nullptr: answered 501 without it
  } cases[] = {
      {"GET /m HTTP/1.1\r\n\r\n", "GET"},
      {"POST /m HTTP/1.1\r\nContent-Length: 1\r\n\r\nx", "POST"},
      {"PUT /m HTTP/1.1\r\nContent-Length: 1\r\n\r\nx", "PUT"},
      {"DELETE /m HTTP/1.1\r\n\r\n", "DELETE"},
      {"OPTIONS * HTTP/1.1\r\n\r\n", "OPTIONS"},
      {"TRACE /m HTTP/1.1\r\n\r\n", "TRACE"},
      {"PATCH /m HTTP/1.1\r\nContent-Length: 1\r\n\r\nx", "PATCH"},
      {"CONNECT example.org:443 HTTP/1.1\r\nHost: example.org:443\r\n\r\n", "CONNECT"},
      {"PROPFIND /m HTTP/1.1\r\nContent-Length: 5\r\n\r\n<a/>\n", nullptr},
      {"MKCOL /m HTTP/1.1\r\n\r\n", nullptr},
      {"LOCK /m HTTP/1.1\r\n\r\n", nullptr},
      {"SUBSCRIBE /m HTTP/1.1\r\n\r\n", nullptr},
      {"PURGE /m HTTP/1.1\r\n\r\n", nullptr},
      {"BREW /m HTTP/1.1\r\n\r\n", nullptr},
      {"get /m HTTP/1.1\r\n\r\n", nullptr},
  };
  // Lower-case "get" counts as an unknown method as well, as do WebDAV's and made-up names;
  // PROPFIND is refused from its head, its announced body aside.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.request.substr(0, c.request.find(' ')));
    requests_.clear();
    // A fresh client for each case, since a 501 closes its connection.
    auto raw = client();
    const auto r = ask(*raw, c.request);
    ASSERT_TRUE(r);
    if (c.method) {
      EXPECT_EQ(r->status, 200);
      ASSERT_EQ(requests_.size(), 1u);
      EXPECT_EQ(requests_[0].method, c.method);
    } else {
      EXPECT_EQ(r->status, 501);
      EXPECT_EQ(r->header("Connection"), "close");
      EXPECT_TRUE(raw->closedByServer());
      EXPECT_TRUE(requests_.empty());
    }
  }
}

TEST_F(HttpServerNet, MalformedRequestIs400AndClosed) {
  start();
  // No valid request line, a header line without a colon, and a Content-Length that is no number:
  // each gets 400 and the close.
  for (const char* request : {"GARBAGE\r\n\r\n", "GET / HTTP/1.1\r\nBad Header\r\n\r\n",
                              "POST / HTTP/1.1\r\nContent-Length: x\r\n\r\n"}) {
    SCOPED_TRACE(request);
    auto c = client();
    const auto r = ask(*c, request);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 400);
    EXPECT_EQ(r->header("Connection"), "close");
    EXPECT_TRUE(c->closedByServer());
  }
  // None of them reached the handler.
  EXPECT_TRUE(requests_.empty());
}

TEST_F(HttpServerNet, LargeAnswerToASlowReaderDoesNotStallOthers) {
  start();
  // 16 MB whose bytes depend on the offset and on its 4 KB block, so a piece lost, doubled or out
  // of order fails the comparison.
  std::string big(16 << 20, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 7 + i / 4096) & 0xff);
  answer_ = [&](const Request& request, Answer& answer) {
    answer.body = request.path == "/big" ? big : "small";
  };
  auto slow = client();
  ASSERT_TRUE(slow->send("GET /big HTTP/1.1\r\n\r\n"));
  // Wait until /big is handled, so its answer is queued before the other client starts.
  testing::pumpUntil([&] { return requests_.size() == 1; });
  auto other = client();
  for (int i = 0; i < 5; ++i) {
    const auto r = ask(*other, "GET /small HTTP/1.1\r\n\r\n");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->body, "small");
  }
  // The slow client has read nothing, so its answer still sits in the server's queue while the
  // five small ones pass.
  EXPECT_TRUE(slow->received().empty());
  // A generous wait, for 16 MB through loopback.
  const auto r = slow->reply(30s);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->body.size(), big.size());
  EXPECT_TRUE(r->body == big);
}

TEST_F(HttpServerNet, OwnAddressAndPort) {
  start();
  EXPECT_TRUE(server_->listening());
  // The server listens on one address, so address() gives that one rather than the machine's.
  EXPECT_EQ(server_->address(), "127.0.0.1");
  server_->stop();
  EXPECT_FALSE(server_->listening());
  EXPECT_EQ(server_->port(), 0);
  EXPECT_EQ(server_->address(), "");
}

TEST_F(HttpServerNet, PortInUseIsReported) {
  start();
  const uint16_t port = server_->port();
  Server second([](const Request&, Answer&) {});
  EXPECT_FALSE(second.start(port, "127.0.0.1"));
  EXPECT_FALSE(second.listening());
  EXPECT_EQ(second.port(), 0);
  // lastError names the port and the socket's own reason, which for a taken port says "in use".
  EXPECT_NE(second.lastError().find("port " + std::to_string(port)), std::string::npos) << second.lastError();
  EXPECT_NE(second.lastError().find("in use"), std::string::npos) << second.lastError();
  // The first server is untouched.
  auto c = client();
  const auto r = ask(*c, "GET /still HTTP/1.1\r\n\r\n");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->body, "hello /still");
}

TEST_F(HttpServerNet, AddressesOtherThanIPv4AreRefused) {
  Server server([](const Request&, Answer&) {});
  // IPv6 loopback, a host name, an octet over 255 and no address at all fail before any listen.
  for (const char* address : {"::1", "localhost", "127.0.0.256", "x"}) {
    SCOPED_TRACE(address);
    // The same Server for each address; every failed start sets lastError anew.
    EXPECT_FALSE(server.start(0, address));
    EXPECT_NE(server.lastError().find("not an IPv4 address"), std::string::npos) << server.lastError();
  }
}

TEST_F(HttpServerNet, StopClosesConnectionsAndRestartWorks) {
  start();
  const uint16_t port = server_->port();
  auto c = client();
  ASSERT_TRUE(ask(*c, "GET / HTTP/1.1\r\n\r\n"));
  server_->stop();
  EXPECT_TRUE(c->closedByServer());
  // After stop() nothing listens on the port, so a new connection fails.
  EXPECT_FALSE(RawClient(port).connected());
  // The same port can be bound again after stop().
  ASSERT_TRUE(server_->start(port, "127.0.0.1")) << server_->lastError();
  auto again = client();
  const auto r = ask(*again, "GET /again HTTP/1.1\r\n\r\n");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->body, "hello /again");
}

// A handler that lets events run sees no second request until it has returned.
TEST_F(HttpServerNet, OneRequestAtATimeWhenTheHandlerPumps) {
  start();
  // depth counts handler calls in progress; a deepest of 1 proves that no call ran inside another.
  int depth = 0, deepest = 0;
  answer_ = [&](const Request& request, Answer& answer) {
    ++depth;
    deepest = std::max(deepest, depth);
    // waitFor lets events run for 300 ms, while /fast has arrived and must not be handled yet.
    if (request.path == "/slow") waitFor(300ms);
    answer.body = request.path;
    --depth;
  };
  auto a = client();
  auto b = client();
  // Both requests are on their way before the server sees either.
  const std::string slow = "GET /slow HTTP/1.1\r\n\r\n", fast = "GET /fast HTTP/1.1\r\n\r\n";
  // Raw sends, so both requests are written before the test lets the event loop run.
  ASSERT_EQ(::send(a->fd(), slow.data(), slow.size(), 0), static_cast<ssize_t>(slow.size()));
  ASSERT_EQ(::send(b->fd(), fast.data(), fast.size(), 0), static_cast<ssize_t>(fast.size()));
  const auto ra = a->reply();
  const auto rb = b->reply();
  ASSERT_TRUE(ra && rb);
  EXPECT_EQ(ra->body, "/slow");
  EXPECT_EQ(rb->body, "/fast");
  EXPECT_EQ(deepest, 1);
}

// A client that shuts its sending side after the request, as simple HTTP/1.0 tools do.
TEST_F(HttpServerNet, HalfClosedClientStillGetsItsAnswer) {
  start();
  auto c = client();
  ASSERT_TRUE(c->send("GET /half HTTP/1.0\r\n\r\n"));
  ::shutdown(c->fd(), SHUT_WR);
  // The answer still arrives after the client has shut its sending side.
  const auto r = c->reply();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->body, "hello /half");
}

// A deferred answer leaves the server free for everybody else: the waiting connection keeps its
// body's share of the budget and its place (no idle cut, its pipelined request waits), gets the
// answer once it is given, and then goes on with the next request.
TEST_F(HttpServerNet, ADeferredAnswerGoesOutWhenGivenWhileOthersAreServed) {
  // A budget of exactly 100 bytes, so the deferred POST's body fills it; the idle time-out of 200
  // ms is shorter than the 500 ms wait below.
  Settings settings;
  settings.bodyBudgetBytes = 100;
  settings.idleTimeout = 200ms;
  start(settings);
  std::vector<PendingAnswer> later;
  answer_ = [&](const Request& request, Answer& answer) {
    if (request.path == "/later") {
      later.push_back(answer.later());
      return;
    }
    if (request.path == "/given-at-once") {
      // Given before the handler returns: the answer goes out as a plain one.
      PendingAnswer handle = answer.later();
      handle.give(Answer{201, "text/plain", {}, "at once", {}});
      return;
    }
    answer.body = "hello " + request.path;
  };
  auto a = client();
  // The GET after the body is pipelined and must stay unread while the answer is deferred.
  ASSERT_TRUE(a->send("POST /later HTTP/1.1\r\nContent-Length: 100\r\n\r\n" + std::string(100, 'b') +
                      "GET /after HTTP/1.1\r\n\r\n"));
  // Wait until the handler has taken the handle and returned.
  ASSERT_TRUE(testing::pumpUntil([&] { return later.size() == 1; }));
  EXPECT_TRUE(later[0].open());

  auto b = client();
  const auto page = ask(*b, "GET /page HTTP/1.1\r\n\r\n");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->body, "hello /page");
  // The waiting body still holds the budget.
  const auto refused = ask(*b, "POST /x HTTP/1.1\r\nContent-Length: 1\r\n\r\nx");
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 503);
  // Longer than the idle time, and nothing of the next request is taken meanwhile.
  EXPECT_FALSE(a->reply(500ms));
  // Only /later and /page reached the handler; the refused POST and /after did not.
  EXPECT_EQ(requests_.size(), 2u);

  // The fields in order: status, MIME type, extra header lines, body, slot.
  later[0].give(Answer{200, "text/plain", {"X-Stored: yes"}, "stored", {}});
  EXPECT_FALSE(later[0].open());
  const auto stored = a->reply();
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->status, 200);
  EXPECT_EQ(stored->header("X-Stored"), "yes");
  EXPECT_EQ(stored->body, "stored");
  // With the answer given, the pipelined /after is read and answered.
  const auto after = a->reply();
  ASSERT_TRUE(after);
  EXPECT_EQ(after->body, "hello /after");

  auto c = client();
  const auto atOnce = ask(*c, "GET /given-at-once HTTP/1.1\r\n\r\n");
  ASSERT_TRUE(atOnce);
  EXPECT_EQ(atOnce->status, 201);
  EXPECT_EQ(atOnce->body, "at once");
  // The budget was released once the deferred answer went out, so a full 100-byte body fits again.
  const auto budget = ask(*c, "POST /x HTTP/1.1\r\nContent-Length: 100\r\n\r\n" + std::string(100, 'c'));
  ASSERT_TRUE(budget);
  EXPECT_EQ(budget->status, 200);
}

// A handle that goes without an answer answers 500; one whose client has gone gives nothing.
TEST_F(HttpServerNet, ADroppedOrOrphanedDeferredAnswer) {
  start();
  std::vector<PendingAnswer> later;
  answer_ = [&](const Request&, Answer& answer) { later.push_back(answer.later()); };
  auto a = client();
  ASSERT_TRUE(a->send("GET /dropped HTTP/1.1\r\n\r\n"));
  ASSERT_TRUE(testing::pumpUntil([&] { return later.size() == 1; }));
  // Dropping the handle without give() sends the client a 500.
  later.clear();
  const auto r = a->reply();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 500);

  auto gone = client();
  ASSERT_TRUE(gone->send("GET /orphan HTTP/1.1\r\n\r\n"));
  ASSERT_TRUE(testing::pumpUntil([&] { return later.size() == 1; }));
  // stop() closes the waiting connection; the handle stays open, but what it gives goes nowhere.
  server_->stop();
  EXPECT_TRUE(later[0].open());
  later[0].give(Answer{200, "text/plain", {}, "late", {}});
  EXPECT_FALSE(later[0].open());
  // The client got no bytes before the close.
  EXPECT_TRUE(gone->closedByServer());
  EXPECT_EQ(gone->received(), "");
  // And after the server itself has gone.
  ASSERT_TRUE(server_->start(0, "127.0.0.1"));
  auto last = client();
  ASSERT_TRUE(last->send("GET /last HTTP/1.1\r\n\r\n"));
  ASSERT_TRUE(testing::pumpUntil([&] { return later.size() == 2; }));
  // The server is destroyed while a handle is still open, and the handle is dropped only
  // afterwards.
  server_.reset();
  later.clear();
}

}  // namespace
}  // namespace vix::httpserver
