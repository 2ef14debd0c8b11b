// The upload on the wire, against a raw listener on 127.0.0.1: the request line, the header
// lines and the body byte for byte, the answer returned unchanged whatever its status, the
// 64 KB bound on the answer, a refused connection, and a second upload started from inside
// the events that the first lets run.
#include <gtest/gtest.h>

#include <QTimer>
#include <fstream>

#include "corelib/cls_PropertyList.h"
#include "platform/forms/Application.h"
#include "platform/winpath/SupportLibrary.h"
#include "platform/winpath/WinPath.h"
#include "screenserver/shot/mdl_HTTP.h"
#include "screenserver/tests/UploadCapture.h"
#include "testing/TestFiles.h"

using namespace vix;

using namespace vix::screenserver;
using vix::testing::ScratchFolder;
using vix::testing::UploadCapture;

namespace {

// Every case that sends a file expects this file-part head, then the raw bytes, then the closing
// boundary.
const std::string kFilePart =
    "--AaB03x\r\n"
    "Content-Disposition: form-data; name=\"dat_File\"; filename=\"shot.jpg\"\r\n"
    "Content-Transfer-Encoding: binary\r\n"
    "Content-Type: application/octet-stream\r\n"
    "\r\n";

// The request's header lines other than the request line, in order.
std::vector<std::string> headerLines(const std::string& pRequest) {
  // Scanning starts after the first CRLF, which skips the request line. Each pass takes the text
  // up to the next CRLF or the end of the head, which leaves out the blank line. For example,
  // "POST / HTTP/1.0\r\nHost: h\r\nUser-Agent: u" gives "Host: h" and "User-Agent: u".
  std::vector<std::string> lines;
  const std::string head = UploadCapture::head(pRequest);
  size_t start = head.find("\r\n");
  while (start != std::string::npos) {
    start += 2;
    const size_t end = head.find("\r\n", start);
    lines.push_back(head.substr(start, end == std::string::npos ? std::string::npos : end - start));
    // After the last line this becomes npos, which ends the loop.
    start = end;
  }
  return lines;
}

std::string requestLine(const std::string& pRequest) {
  return pRequest.substr(0, pRequest.find("\r\n"));
}

class UploadNet : public ::testing::Test {
 protected:
  void SetUp() override { forms::startOffscreen(); }

  // Writes in binary mode and returns the Windows form of the path, which UPLOAD takes.
  Text file(const std::string& pName, const std::string& pBytes) {
    std::ofstream(folder_.at(pName), std::ios::binary) << pBytes;
    return winpath::toWindows(folder_.at(pName));
  }

  ScratchFolder folder_{"vix-uploadnet"};
};

}  // namespace

TEST_F(UploadNet, RequestByteForByte) {
  struct Case {
    const char* name;
    std::string path;  // after the port
    bool withFile;
    std::vector<std::pair<Text, Text>> fields;
    std::string requestPath;
    std::string body;
  };
  // The explicit length of 24 keeps the embedded zero byte and everything after it. The boundary
  // text inside shows that the payload is sent unchanged even when it holds the boundary.
  const std::string bytes("\xFF\xD8\xFF\xE0 JFIF\r\n--AaB03x--\0end", 24);
  // Query parameters become fields after the given ones and are dropped from the request path. A
  // missing path asks for "/". The non-ASCII value arrives as the single byte in the expected
  // body, not as UTF-8.
  const std::vector<Case> cases = {
      {"file only", "/send", true, {}, "/send", kFilePart + bytes + "\r\n--AaB03x--"},
      {"fields and file",
       "/send",
       true,
       {{u"name", u"Platz 4"}, {u"kind", u"ä"}},
       "/send",
       "--AaB03x\r\nContent-Disposition: form-data; name=\"name\"\r\n\r\nPlatz 4\r\n"
       "--AaB03x\r\nContent-Disposition: form-data; name=\"kind\"\r\n\r\n\xE4\r\n" +
           kFilePart + bytes + "\r\n--AaB03x--"},
      {"fields only",
       "/form",
       false,
       {{u"a", u"1"}},
       "/form",
       "--AaB03x\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n1\r\n--AaB03x--"},
      {"query to fields after the given ones",
       "/send?a=1&b=2",
       true,
       {{u"z", u"0"}},
       "/send",
       "--AaB03x\r\nContent-Disposition: form-data; name=\"z\"\r\n\r\n0\r\n"
       "--AaB03x\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n1\r\n"
       "--AaB03x\r\nContent-Disposition: form-data; name=\"b\"\r\n\r\n2\r\n" +
           kFilePart + bytes + "\r\n--AaB03x--"},
      {"no path asks for the root", "", true, {}, "/", kFilePart + bytes + "\r\n--AaB03x--"},
  };
  const Text shot = file("shot.jpg", bytes);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new listener per case, so each one sees exactly one request.
    UploadCapture capture;
    cls_PropertyList fields;
    for (const auto& [name, value] : c.fields) fields.add(name, Variant(value));
    const Text url = fromUtf8(capture.url(c.path));
    // An empty Text means no file part, and nullptr stands for an empty field list.
    const std::string answer =
        mdl_HTTP::UPLOAD(url, c.withFile ? shot : Text(), u"dat_File", c.fields.empty() ? nullptr : &fields);
    // "OK" is the body of UploadCapture's default answer; only the part after the head comes back.
    EXPECT_EQ(answer, "OK");
    const auto requests = capture.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requestLine(requests[0]), "POST " + c.requestPath + " HTTP/1.0");
    // Exactly four header lines, in this order, and Content-Length counts the body bytes.
    EXPECT_EQ(headerLines(requests[0]),
              (std::vector<std::string>{"Host: 127.0.0.1:" + std::to_string(capture.port()),
                                        "User-Agent: " + programName(),
                                        "Content-Type: multipart/form-data, boundary=AaB03x",
                                        "Content-Length: " + std::to_string(c.body.size())}));
    EXPECT_EQ(UploadCapture::body(requests[0]), c.body);
    // The caller's list does not gain the query's fields.
    EXPECT_EQ(fields.Count(), static_cast<int32_t>(c.fields.size()));
  }
}

TEST_F(UploadNet, EveryByteValueArrives) {
  std::string all;
  // Every byte value from 0 to 255, twice over: 512 bytes.
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  all += all;
  UploadCapture capture;
  // uploadData sends bytes from memory under the given file name. Because that name is shot.jpg,
  // the file head matches the path form below.
  EXPECT_EQ(mdl_HTTP::uploadData(fromUtf8(capture.url()), all, u"shot.jpg", u"dat_File"), "OK");
  ASSERT_EQ(capture.requests().size(), 1u);
  EXPECT_EQ(UploadCapture::body(capture.requests()[0]), kFilePart + all + "\r\n--AaB03x--");
  // The path form reads the same bytes from the file.
  UploadCapture second;
  EXPECT_EQ(mdl_HTTP::UPLOAD(fromUtf8(second.url()), file("shot.jpg", all), u"dat_File"), "OK");
  ASSERT_EQ(second.requests().size(), 1u);
  EXPECT_EQ(UploadCapture::body(second.requests()[0]), kFilePart + all + "\r\n--AaB03x--");
}

TEST_F(UploadNet, AnswerAsReceived) {
  struct Case {
    const char* name;
    std::string answer;
    std::string expected;
  };
  std::string binary("ok\0\xFF\r\n", 6);
  // A 70 KB answer, of which only the first 64 KB is returned.
  const std::string big(70 * 1024, 'x');
  // The status is never examined: for 200, 302, 404 and 500 alike, whatever follows the head comes
  // back unchanged.
  const Case cases[] = {
      {"status not looked at", "HTTP/1.0 500 Oops\r\n\r\nERR:kaputt", "ERR:kaputt"},
      {"not found page", "HTTP/1.0 404 Not Found\r\n\r\n<h1>404</h1>", "<h1>404</h1>"},
      {"bytes unchanged", "HTTP/1.0 200 OK\r\n\r\n" + binary, binary},
      {"empty answer", "HTTP/1.0 200 OK\r\n\r\n", ""},
      {"a redirect is not followed", "HTTP/1.0 302 Found\r\nLocation: http://127.0.0.1:9/\r\n\r\nmoved",
       "moved"},
      {"read up to 64 KB", "HTTP/1.0 200 OK\r\n\r\n" + big, big.substr(0, 64 * 1024)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UploadCapture capture(c.answer);
    EXPECT_EQ(mdl_HTTP::uploadData(fromUtf8(capture.url()), "x", u"a.jpg", u"dat_File"), c.expected);
    EXPECT_EQ(capture.requests().size(), 1u);
  }
}

TEST_F(UploadNet, RefusedConnection) {
  // A port that was just free: nobody listens there.
  int port = 0;
  {
    // The listener closes its socket when the block ends, so a connect to the same port right
    // after is refused.
    UploadCapture gone;
    port = gone.port();
  }
  const std::string answer = mdl_HTTP::uploadData(
      fromUtf8("http://127.0.0.1:" + std::to_string(port) + "/send"), "x", u"a.jpg", u"dat_File");
  // A failure comes back as text starting with "ERR:" and followed by some detail.
  EXPECT_EQ(answer.rfind("ERR:", 0), 0u) << answer;
  EXPECT_GT(answer.size(), 4u);
}

TEST_F(UploadNet, NestedUploadFromPumpedEvents) {
  // The first server answers late, so the timer fires while the first upload waits.
  UploadCapture slow("HTTP/1.0 200 OK\r\n\r\nfirst", 300);
  UploadCapture quick("HTTP/1.0 200 OK\r\n\r\nsecond");
  std::string inner;
  bool innerDone = false;
  // Fires at 50 ms, inside the 300 ms delay, only because uploadData lets queued events run while
  // it waits; the inner upload completes within that wait.
  QTimer::singleShot(50, [&] {
    inner = mdl_HTTP::uploadData(fromUtf8(quick.url()), "inner", u"b.jpg", u"dat_File");
    innerDone = true;
  });
  const std::string outer = mdl_HTTP::uploadData(fromUtf8(slow.url()), "outer", u"a.jpg", u"dat_File");
  // innerDone is already true when the outer call returns, which shows the timer ran inside it.
  EXPECT_TRUE(innerDone);
  EXPECT_EQ(inner, "second");
  EXPECT_EQ(outer, "first");
  ASSERT_EQ(slow.requests().size(), 1u);
  // The slow server received the outer body, so the nested upload did not disturb the outer
  // request.
  EXPECT_NE(UploadCapture::body(slow.requests()[0]).find("outer"), std::string::npos);
}
