// The upload's pieces without a network: the address split, the query's fields, the body
// byte for byte, the cleaning of a typed server address, and the "ERR:" results that come
// before anything is sent (missing file, bad port, too many fields).
#include <gtest/gtest.h>

#include <fstream>

#include "corelib/cls_PropertyList.h"
#include "platform/winpath/WinPath.h"
#include "screenserver/shot/mdl_HTTP.h"
#include "testing/TestFiles.h"

using namespace vix;

using namespace vix::screenserver;
using vix::testing::ScratchFolder;

namespace {

// One row of the split table: the input URL, the expected host, port, path and query, and whether
// split leaves its error text empty.
struct SplitCase {
  const char16_t* url;
  const char16_t* host;
  int32_t port;
  const char16_t* path;
  const char16_t* query;
  bool usable;
};

}  // namespace

TEST(Upload, AddressSplit) {
  const SplitCase cases[] = {
      {u"http://10.0.0.5/send", u"10.0.0.5", 80, u"/send", u"", true},
      {u"http://10.0.0.5:8080/send", u"10.0.0.5", 8080, u"/send", u"", true},
      {u"http://10.0.0.5/send?a=1&b=2", u"10.0.0.5", 80, u"/send", u"a=1&b=2", true},
      {u"http://10.0.0.5", u"10.0.0.5", 80, u"", u"", true},
      // Without "://" no "/" stands before the host, so the path stays empty.
      {u"10.0.0.5/send", u"10.0.0.5", 80, u"", u"", true},
      {u"http://MYSERVER:8080/send", u"MYSERVER", 8080, u"/send", u"", true},
      {u"http://h:65535/x", u"h", 65535, u"/x", u"", true},
      {u"http://h:1/x", u"h", 1, u"/x", u"", true},
      // The port is the leading digits after the first ":".
      {u"http://h:81abc/x", u"h", 81, u"/x", u"", true},
      {u"http://h:32768/x", u"h", 32768, u"/x", u"", true},
      {u"http://h:65536/x", u"h", 65536, u"/x", u"", false},
      {u"http://h:0/x", u"h", 0, u"/x", u"", false},
      {u"http://h:/x", u"h", 0, u"/x", u"", false},
      {u"http://h:99999999999999999999/x", u"h", 65536, u"/x", u"", false},
      {u"http://user@h/x", u"user@h", 80, u"/x", u"", false},
      {u"http://a b/x", u"a b", 80, u"/x", u"", false},
      {u"http:///x", u"", 80, u"", u"", false},
      {u"http://h/a/b?c", u"h", 80, u"/a/b", u"c", true},
  };
  for (const SplitCase& c : cases) {
    // Labels every failure with its URL, so the failing row can be found among the loop's cases.
    SCOPED_TRACE(toUtf8(c.url));
    const mdl_HTTP::Address a = mdl_HTTP::split(c.url);
    EXPECT_EQ(a.host, Text(c.host));
    EXPECT_EQ(a.port, c.port);
    EXPECT_EQ(a.path, Text(c.path));
    EXPECT_EQ(a.query, Text(c.query));
    // Unusable rows still expect their parsed fields, so usability is checked only through the
    // error text.
    EXPECT_EQ(a.error.empty(), c.usable);
  }
}

TEST(Upload, QueryToFields) {
  using Fields = std::vector<std::pair<Text, Text>>;
  // Pieces split at "&", then at the first "=" only. A piece without "=" gets an empty value, and
  // an empty piece still gives one empty pair: "a=&&=v" gives three pairs, and "" gives one.
  EXPECT_EQ(mdl_HTTP::queryFields(u"a=1&b=2"), (Fields{{u"a", u"1"}, {u"b", u"2"}}));
  EXPECT_EQ(mdl_HTTP::queryFields(u"a"), (Fields{{u"a", u""}}));
  EXPECT_EQ(mdl_HTTP::queryFields(u"a=b=c"), (Fields{{u"a", u"b=c"}}));
  EXPECT_EQ(mdl_HTTP::queryFields(u"a=&&=v"), (Fields{{u"a", u""}, {u"", u""}, {u"", u"v"}}));
  EXPECT_EQ(mdl_HTTP::queryFields(u""), (Fields{{u"", u""}}));
}

TEST(Upload, BodyByteForByte) {
  // The explicit length 8 keeps the leading NUL in the string; the NUL, 0xFF and CRLF must come
  // through unchanged.
  const std::string file("\x00\xFF\r\nJPEG", 8);
  // Only the name after the last "\" goes into filename. The raw bytes follow the blank line, then
  // CRLF and the closing boundary.
  EXPECT_EQ(
      mdl_HTTP::body({}, &file, u"C:\\Temp\\lum-screenshot-sender.jpg", u"dat_File"),
      std::string(
          "--AaB03x\r\n"
          "Content-Disposition: form-data; name=\"dat_File\"; filename=\"lum-screenshot-sender.jpg\"\r\n"
          "Content-Transfer-Encoding: binary\r\n"
          "Content-Type: application/octet-stream\r\n"
          "\r\n") +
          file + "\r\n--AaB03x--");
  // Each field is its own part, placed before any file part. "ö" is expected as the single byte
  // 0xF6, not as UTF-8.
  EXPECT_EQ(mdl_HTTP::body({{u"a", u"1"}, {u"b", u"zwei Wörter"}}, nullptr, {}, u"dat_File"),
            "--AaB03x\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n1\r\n"
            "--AaB03x\r\nContent-Disposition: form-data; name=\"b\"\r\n\r\nzwei W\xF6rter\r\n"
            "--AaB03x--");
  // With neither fields nor a file, only the closing boundary remains.
  EXPECT_EQ(mdl_HTTP::body({}, nullptr, {}, u"dat_File"), "--AaB03x--");
}

TEST(Upload, PieceLimit) {
  // 497 fields, the file part's three pieces and the closing boundary fill the 501 places.
  std::vector<std::pair<Text, Text>> fields(497, {u"f", u"v"});
  const std::string file = "x";
  // 497 + 3 + 1 = 501 pieces is exactly the limit; the extra field makes 502, which throws
  // VixError.
  EXPECT_NO_THROW(mdl_HTTP::body(fields, &file, u"x.jpg", u"dat_File"));
  fields.emplace_back(u"g", u"w");
  EXPECT_THROW(mdl_HTTP::body(fields, &file, u"x.jpg", u"dat_File"), VixError);
  // Without the file's three pieces the 498 fields need only 499 places.
  EXPECT_NO_THROW(mdl_HTTP::body(fields, nullptr, {}, u"dat_File"));

  // Through the upload: an "ERR:" result, and nothing is sent (the port would refuse).
  cls_PropertyList many;
  // 501 fields plus the file's three pieces and the closing boundary make 505 pieces, over the
  // limit.
  for (int i = 0; i < 501; ++i) many.add(u"f" + fromUtf8(std::to_string(i)), Variant(u"v"));
  const std::string answer =
      mdl_HTTP::uploadData(u"http://127.0.0.1:9/send", "x", u"x.jpg", u"dat_File", &many);
  // rfind at position 0 checks that the answer starts with "ERR:".
  EXPECT_EQ(answer.rfind("ERR:", 0), 0u) << answer;
  EXPECT_NE(answer, "ERR:");
}

TEST(Upload, ErrorsBeforeSending) {
  ScratchFolder folder("vix-upload");
  // The file is never created; UPLOAD is given the Windows form of its path.
  const Text missing = winpath::toWindows(folder.at("missing.jpg"));
  EXPECT_EQ(mdl_HTTP::UPLOAD(u"http://127.0.0.1:9/send", missing, u"dat_File"),
            "ERR:Dateianhang nicht gefunden!");

  // A real four-byte file exists, so only the URL can cause the errors below.
  std::ofstream(folder.at("shot.jpg"), std::ios::binary) << "JPEG";
  const Text shot = winpath::toWindows(folder.at("shot.jpg"));
  // By the split rules, each URL is unusable: port 0, port 65536, an empty port, a port with no
  // digits, and a user part.
  for (const char16_t* url :
       {u"http://127.0.0.1:0/send", u"http://127.0.0.1:65536/send", u"http://127.0.0.1:/send",
        u"http://127.0.0.1:x/send", u"http://me@127.0.0.1/send"}) {
    SCOPED_TRACE(toUtf8(url));
    const std::string answer = mdl_HTTP::UPLOAD(url, shot, u"dat_File");
    EXPECT_EQ(answer.rfind("ERR:", 0), 0u) << answer;
    EXPECT_GT(answer.size(), 4u) << "the reason is given";
  }
}

TEST(Upload, ServerAddressCleaning) {
  const std::pair<const char16_t*, const char16_t*> cases[] = {
      {u"http://10.0.0.5/send", u"10.0.0.5"},
      {u"myserver:8080", u"MYSERVER:8080"},
      {u"  10.0.0.5  ", u"10.0.0.5"},
      {u"10.0. 0.5", u"10.0.0.5"},
      {u"10.0.0.5;rm -rf", u"10.0.0.5RMRF"},
      {u"https://pc-halle:81/a/b?c", u"PCHALLE:81"},
      {u"ftp://a://b", u"A:"},
      {u"user@host", u"USERHOST"},
      {u"", u""},
      {u"/send", u""},
      {u"Überall.de", u"BERALL.DE"},
  };
  for (const auto& [typed, cleaned] : cases) {
    SCOPED_TRACE(toUtf8(typed));
    EXPECT_EQ(mdl_HTTP::serverAddress(typed), Text(cleaned));
  }
}
