#include "testing/http/LoopbackHttpServer.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <vector>

#include "testing/RunProcess.h"
#include "testing/UpdateServerFixture.h"
#include "testing/http/UpdateRoutes.h"

using namespace vix::testing;
namespace fs = std::filesystem;

namespace {

// A raw client: what it sends goes out as given, what comes back is read until the server
// closes or 5 seconds pass.
class SocketClient {
 public:
  explicit SocketClient(int pPort) {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(pPort));
    connected_ = fd_ >= 0 && connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~SocketClient() {
    if (fd_ >= 0) close(fd_);
  }
  bool connected() const { return connected_; }
  void send(const std::string& pData) {
    ASSERT_EQ(::send(fd_, pData.data(), pData.size(), MSG_NOSIGNAL), static_cast<ssize_t>(pData.size()));
  }
  // Everything until the connection ends; pClosed tells whether it did within the time.
  std::string receiveAll(bool* pClosed = nullptr, std::chrono::milliseconds pWait = std::chrono::seconds(5)) {
    std::string got;
    const auto until = std::chrono::steady_clock::now() + pWait;
    for (;;) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
      pollfd p{fd_, POLLIN, 0};
      if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
      char block[4096];
      const ssize_t n = recv(fd_, block, sizeof block, 0);
      if (n <= 0) {
        if (pClosed) *pClosed = true;
        return got;
      }
      got.append(block, static_cast<size_t>(n));
    }
    if (pClosed) *pClosed = false;
    return got;
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
};

std::string statusLine(const std::string& pReply) {
  return pReply.substr(0, pReply.find("\r\n"));
}

std::string bodyOf(const std::string& pReply) {
  const size_t end = pReply.find("\r\n\r\n");
  return end == std::string::npos ? std::string() : pReply.substr(end + 4);
}

// One request on its own connection, closed by the client's "Connection: close".
std::string get(int pPort, const std::string& pTarget) {
  SocketClient client(pPort);
  client.send("GET " + pTarget + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
  return client.receiveAll();
}

class LoopbackHttpServerNet : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("vix-loopback-" + std::to_string(getpid()));
    fs::create_directories(folder_ / "www");
    fs::create_directories(folder_ / "root/Update/Apps");
    std::ofstream(folder_ / "www/body.bin", std::ios::binary) << "the body";
    std::ofstream(folder_ / "secret.txt", std::ios::binary) << "outside";
    std::ofstream(folder_ / "root/Update/Apps/Notes.exe", std::ios::binary) << "notes";
    fs::create_symlink(folder_ / "secret.txt", folder_ / "root/Update/leak.txt");
  }
  void TearDown() override { fs::remove_all(folder_); }
  fs::path folder_;
};

TEST(LoopbackHttpServerTargets, SplitsDecodesAndReadsQueries) {
  EXPECT_EQ(splitTarget("/a/b?x=1").path, "/a/b");
  EXPECT_EQ(splitTarget("/a/b?x=1").query, "x=1");
  EXPECT_EQ(splitTarget("http://host:8/a?q#frag").path, "/a");
  EXPECT_EQ(splitTarget("//host/a").path, "/a");
  EXPECT_EQ(percentDecoded("a%20b%2Fc+d"), "a b/c+d");
  EXPECT_EQ(percentDecoded("a+b", true), "a b");
  EXPECT_EQ(percentDecoded("%zz%4"), "%zz%4");
  EXPECT_EQ(percentDecoded("%FF"), "\xEF\xBF\xBD");  // no UTF-8: the replacement character
  const auto values = queryValues("to=%2Ffiles&n=1&n=2&blank=&bare&=v");
  EXPECT_EQ(values.at("to"), std::vector<std::string>{"/files"});
  EXPECT_EQ(values.at("n"), (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(values.count("blank"), 0u);
  EXPECT_EQ(values.count("bare"), 0u);
  EXPECT_EQ(values.at(""), std::vector<std::string>{"v"});
}

// Names that would leave the folder or are no plain name are not found, whatever their spelling.
TEST_F(LoopbackHttpServerNet, FilesRouteServesPlainNamesOnly) {
  LoopbackHttpServer server((folder_ / "www").string());
  const std::string found = get(server.port(), "/files/body.bin");
  EXPECT_EQ(statusLine(found), "HTTP/1.1 200 OK");
  EXPECT_EQ(bodyOf(found), "the body");
  for (const char* target : {"/files/..%2Fsecret.txt", "/files/%2e%2e", "/files/", "/files/.",
                             "/files/body.bin%00x", "/files/missing", "/elsewhere"}) {
    SCOPED_TRACE(target);
    EXPECT_EQ(statusLine(get(server.port(), target)), "HTTP/1.1 404 Not Found");
  }
}

// Names are found without regard to case, but never outside the root, not even through a link.
TEST_F(LoopbackHttpServerNet, UpdateRoutesStayBelowTheRoot) {
  UpdateRoutes routes((folder_ / "root").string());
  LoopbackHttpServer server(routes.handler());
  EXPECT_EQ(bodyOf(get(server.port(), "/UPDATE/apps/notes.EXE")), "notes");
  for (const char* target : {"/Update/../secret.txt", "/Update/leak.txt", "/Update/Apps%5CNotes.exe",
                             "/Update/Apps", "/Update/Apps/Notes.exe%00"}) {
    SCOPED_TRACE(target);
    EXPECT_EQ(statusLine(get(server.port(), target)), "HTTP/1.1 404 Not Found");
  }
  ASSERT_EQ(routes.requests().size(), 6u);
  EXPECT_EQ(routes.requests()[0].line, "GET /UPDATE/apps/notes.EXE HTTP/1.1");
  EXPECT_EQ(routes.requests()[0].headers[1], (std::pair<std::string, std::string>("Connection", "close")));
  EXPECT_THROW(routes.setControl("{\"rules\": "), std::invalid_argument);
}

// Requests on one connection are answered in order; bytes that cannot start a request (a TLS
// handshake on the plain port) get "400" at once, not after the client's timeout.
TEST_F(LoopbackHttpServerNet, KeepsConnectionsAndRefusesGarbageAtOnce) {
  LoopbackHttpServer server((folder_ / "www").string());
  {
    SocketClient client(server.port());
    client.send("GET /hops?n=0 HTTP/1.1\r\n\r\nGET /files/body.bin HTTP/1.1\r\nConnection: close\r\n\r\n");
    bool closed = false;
    const std::string both = client.receiveAll(&closed);
    EXPECT_TRUE(closed);
    EXPECT_NE(both.find("arrived"), std::string::npos);
    EXPECT_EQ(both.substr(both.size() - 8), "the body");
  }
  for (const std::string& garbage : {std::string("\x16\x03\x01\x02\x00\x01", 6), std::string("GET /\r\n"),
                                     std::string("POST /files/body.bin HTTP/1.1\r\n\r\n")}) {
    SocketClient client(server.port());
    client.send(garbage);
    bool closed = false;
    const std::string reply = client.receiveAll(&closed);
    EXPECT_TRUE(closed);
    EXPECT_EQ(statusLine(reply).substr(0, 12), garbage[0] == 'P' ? "HTTP/1.1 501" : "HTTP/1.1 400");
  }
}

// The server ends at once with a stalled answer, an idle connection and a half-sent request.
TEST_F(LoopbackHttpServerNet, StopsWithOpenConnectionsWithoutWaiting) {
  auto server = std::make_unique<LoopbackHttpServer>((folder_ / "www").string());
  SocketClient stalled(server->port()), idle(server->port()), half(server->port());
  stalled.send("GET /stall?size=100 HTTP/1.1\r\n\r\n");
  half.send("GET /files/body.bin HTTP/1.1\r\nHost:");
  const std::string start = stalled.receiveAll(nullptr, std::chrono::milliseconds(300));
  EXPECT_EQ(bodyOf(start), "0123456789");
  auto stopping = std::async(std::launch::async, [&server] { server.reset(); });
  ASSERT_EQ(stopping.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  bool closed = false;
  stalled.receiveAll(&closed);
  EXPECT_TRUE(closed);
}

}  // namespace

namespace {

// curl over HTTPS trusting pCa; its output, or "curl failed: ..." (bounded).
std::string secureFetch(const std::string& pUrl, const std::string& pCa) {
  const ProcessResult fetched = runProcess(
      "/usr/bin/curl", {"-sS", "--max-time", "60", "--cacert", pCa, pUrl}, {}, std::chrono::seconds(90));
  return fetched.status == 0 ? fetched.out : "curl failed: " + fetched.err;
}

}  // namespace

// Every connection is served on its own: clients that stop in the middle of their TLS
// handshake, or never begin it, hold up no one else's.
TEST_F(LoopbackHttpServerNet, AStalledOrAbortedHandshakeHoldsUpNoOtherConnection) {
  fs::create_directories(folder_ / "root/update");
  std::ofstream(folder_ / "root/update/hello.txt", std::ios::binary) << "hello";
  UpdateServer server((folder_ / "root").string(), UpdateServer::Scheme::https);
  // The start of a ClientHello record that announces more than it sends.
  const std::string partialHello("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03", 11);
  std::vector<std::unique_ptr<SocketClient>> stalled;
  for (int i = 0; i < 3; ++i) {
    stalled.push_back(std::make_unique<SocketClient>(server.port()));  // says nothing
    stalled.push_back(std::make_unique<SocketClient>(server.port()));
    stalled.back()->send(partialHello);
    // Gives up in the middle of its hello.
    SocketClient aborted(server.port());
    aborted.send(partialHello);
  }
  for (const auto& client : stalled) ASSERT_TRUE(client->connected());
  // A client that refuses the certificate, as one without the authority does.
  EXPECT_EQ(runProcess("/usr/bin/curl", {"-sS", "--max-time", "60", server.url("/update/hello.txt")}, {},
                       std::chrono::seconds(90))
                .status,
            60);
  EXPECT_EQ(secureFetch(server.url("/update/hello.txt"), server.caFile()), "hello");
  EXPECT_EQ(secureFetch(server.url("/update/hello.txt"), server.caFile()), "hello");
}
