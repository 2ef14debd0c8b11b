/*
 * Tests the HTTP server's multipart upload handling over real loopback connections. Each test
 * starts a server whose handler stores a copy of every request and answers "OK" when the request
 * carries the file-content field, or "no file" otherwise. The tests then check three things: the
 * reply, that exactly one request was stored, and the stored file bytes. Uploads come from
 * hand-written raw requests in several header forms and from a real curl run; requests with no
 * complete file part must get "no file".
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "platform/httpserver/HttpServer.h"
#include "platform/winpath/ProcessStart.h"
#include "testing/RawClient.h"

namespace vix::httpserver {
namespace {

using testing::RawClient;
using namespace std::chrono_literals;

// Every byte value, four times over, with delimiter-like runs between them.
std::string uploadBytes() {
  // Each round shifts the byte values by 37, so the four copies differ. The "\r\n--AaB03" runs
  // match the boundary except for its final 'x', so a parser that ends the part too early
  // truncates the file. The size is 4 × (256 + 9) + 2 = 1062 bytes.
  std::string bytes;
  for (int round = 0; round < 4; ++round) {
    // For example, in round 1, i = 0 gives 37 and i = 219 wraps to 0.
    for (int i = 0; i < 256; ++i) bytes += static_cast<char>((i + round * 37) & 0xff);
    bytes += "\r\n--AaB03";
  }
  return bytes + "\r\n";
}

class HttpServerUploadNet : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::ensureQtApplication();
    // The handler runs once per request, before the reply is sent. That is why the test reads
    // requests_ only after raw.reply() returns.
    server_ = std::make_unique<Server>([this](const Request& request, Answer& answer) {
      requests_.push_back(request);
      answer.body = request.field(kFileContent) ? "OK" : "no file";
    });
    // Port 0 leaves the choice of a free port to the system, and server_->port() reports the
    // chosen one to the clients.
    ASSERT_TRUE(server_->start(0, "127.0.0.1")) << server_->lastError();
  }

  std::unique_ptr<Server> server_;
  std::vector<Request> requests_;
};

TEST_F(HttpServerUploadNet, FilePartByteForByte) {
  const std::string bytes = uploadBytes();
  // The cases vary the separator before boundary (comma or semicolon), the HTTP version, quoting
  // of the boundary, and whether CR LF follows the closing delimiter.
  const struct {
    const char* what;
    const char* contentType;
    const char* version;
    const char* afterClosing;
  } cases[] = {
      {"comma as the suite's clients send it, no final CR LF", "multipart/form-data, boundary=AaB03x",
       "HTTP/1.0", ""},
      {"comma, final CR LF", "multipart/form-data, boundary=AaB03x", "HTTP/1.0", "\r\n"},
      {"semicolon, no final CR LF", "multipart/form-data; boundary=AaB03x", "HTTP/1.1", ""},
      {"semicolon, final CR LF", "multipart/form-data; boundary=AaB03x", "HTTP/1.1", "\r\n"},
      {"quoted boundary", "multipart/form-data; boundary=\"AaB03x\"", "HTTP/1.1", "\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Cleared for every case, so the size check below counts only this case's request.
    requests_.clear();
    const std::string body =
        "--AaB03x\r\n"
        "Content-Disposition: form-data; name=\"dat_File\"; filename=\"192_168_1_20.jpg\"\r\n"
        "Content-Transfer-Encoding: binary\r\n"
        "Content-Type: application/octet-stream\r\n"
        "\r\n" +
        bytes + "\r\n--AaB03x--" + c.afterClosing;
    RawClient raw(server_->port());
    ASSERT_TRUE(raw.send(std::string("POST /send ") + c.version +
                         "\r\nUser-Agent: LumScreenClient\r\nContent-Type: " + c.contentType +
                         "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body));
    const auto r = raw.reply();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->body, "OK");
    ASSERT_EQ(requests_.size(), 1u);
    const std::string* content = requests_[0].field(kFileContent);
    ASSERT_NE(content, nullptr);
    // The length and the content are checked apart. Using operator== inside EXPECT_TRUE keeps the
    // 1062 binary bytes out of a failure message.
    EXPECT_EQ(content->size(), bytes.size());
    EXPECT_TRUE(*content == bytes);
    EXPECT_TRUE(requests_[0].body.empty());
  }
}

TEST_F(HttpServerUploadNet, FilePartFromCurl) {
  // mkdtemp rewrites the XXXXXX in place, so the array then names the created folder.
  char folderTemplate[] = "/tmp/vix-httpserver-XXXXXX";
  ASSERT_NE(mkdtemp(folderTemplate), nullptr);
  const std::filesystem::path folder(folderTemplate);
  const std::string bytes = uploadBytes();
  // The temporary stream is flushed and closed at the end of this statement, so the file is
  // complete before curl reads it.
  std::ofstream(folder / "shot.jpg", std::ios::binary) << bytes;
  const std::string curl = findOnSearchPath("curl");
  if (curl.empty()) GTEST_SKIP() << "curl is not installed";
  const std::string url = "http://127.0.0.1:" + std::to_string(server_->port()) + "/send";
  // -F with "@" uploads the file as a part named dat_File. -o stores the reply body in "answer",
  // and --max-time bounds the run to 10 seconds.
  const pid_t pid =
      startProgram(curl, {u"-s", u"-S", u"--max-time", u"10", u"-o", fromUtf8((folder / "answer").string()),
                          u"-F", fromUtf8("dat_File=@" + (folder / "shot.jpg").string()), fromUtf8(url)});
  EXPECT_EQ(waitForExit(pid), 0);
  std::ifstream answer(folder / "answer", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(answer), {}), "OK");
  ASSERT_EQ(requests_.size(), 1u);
  EXPECT_EQ(requests_[0].method, "POST");
  EXPECT_EQ(requests_[0].path, "/send");
  ASSERT_NE(requests_[0].header("Content-Type"), nullptr);
  // curl chooses its own boundary, so only the prefix is checked: rfind at position 0 matches only
  // at the start.
  EXPECT_EQ(requests_[0].header("Content-Type")->rfind("multipart/form-data; boundary=", 0), 0u);
  const std::string* content = requests_[0].field(kFileContent);
  ASSERT_NE(content, nullptr);
  EXPECT_TRUE(*content == bytes);
  std::filesystem::remove_all(folder);
}

TEST_F(HttpServerUploadNet, RequestsWithoutAFilePart) {
  // The cases are: no Content-Type and no body; a text field with no file; and a file part whose
  // closing delimiter never arrives.
  const struct {
    const char* what;
    std::string contentType;
    std::string body;
  } cases[] = {
      {"no body", "", ""},
      {"text field only", "multipart/form-data, boundary=AaB03x",
       "--AaB03x\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n1\r\n--AaB03x--"},
      {"closing line missing", "multipart/form-data, boundary=AaB03x",
       "--AaB03x\r\nContent-Disposition: form-data; name=f; filename=x\r\n\r\ncut off"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    requests_.clear();
    RawClient raw(server_->port());
    // With no content type, the whole header line is left out rather than sent empty.
    const std::string type = c.contentType.empty() ? "" : "Content-Type: " + c.contentType + "\r\n";
    ASSERT_TRUE(raw.send("POST /send HTTP/1.1\r\n" + type +
                         "Content-Length: " + std::to_string(c.body.size()) + "\r\n\r\n" + c.body));
    const auto r = raw.reply();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->body, "no file");
  }
}

}  // namespace
}  // namespace vix::httpserver
