/*
 * Unit tests of the form body parsers: the boundary taken from a Content-Type, multipart bodies,
 * URL-encoded bodies and the choice between them by type. Each table of cases runs in a loop, with
 * SCOPED_TRACE naming the case that fails.
 */
#include "platform/httpserver/FormData.h"

#include <gtest/gtest.h>

namespace vix::httpserver {
namespace {

// Each byte value 0 to 255 once, so a file part proves that NUL, CR, LF and high bytes come back
// unaltered.
std::string allBytes() {
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
  return bytes;
}

// The body the suite's upload builds: one file part, its bytes, CR LF and the closing line.
std::string suiteBody(const std::string& content, const std::string& after = "") {
  // The CR LF before the closing line belongs to the delimiter, so `content` must come back
  // exactly; `after` is whatever follows the closing delimiter.
  return "--AaB03x\r\n"
         "Content-Disposition: form-data; name=\"dat_File\"; filename=\"shot.jpg\"\r\n"
         "Content-Transfer-Encoding: binary\r\n"
         "Content-Type: application/octet-stream\r\n"
         "\r\n" +
         content + "\r\n--AaB03x--" + after;
}

TEST(FormDataTest, BoundaryFromContentType) {
  const struct {
    const char* type;
    std::optional<std::string> boundary;
  } cases[] = {
      {"multipart/form-data; boundary=AaB03x", "AaB03x"},
      {"multipart/form-data, boundary=AaB03x", "AaB03x"},
      {"Multipart/Form-Data;boundary=\"a b;c\"", "a b;c"},
      {"multipart/form-data; charset=utf-8, boundary=q1", "q1"},
      {"multipart/form-data ;  BOUNDARY = x-y ", "x-y"},
      {"multipart/form-data", std::nullopt},
      {"multipart/form-data; boundary=", std::nullopt},
      {"multipart/mixed; boundary=AaB03x", std::nullopt},
      {"text/plain; boundary=AaB03x", std::nullopt},
      {"", std::nullopt},
  };
  // The cases cover ";" and "," separators, type and parameter names in any case, a quoted
  // boundary keeping its blank and ";", and blanks around "="; a missing or empty boundary or
  // another type gives none.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    EXPECT_EQ(multipartBoundary(c.type), c.boundary);
  }
}

TEST(FormDataTest, MultipartBodies) {
  const std::string bytes = allBytes();
  // Each look-alike fails one rule: "--AaB03x-not-it" and "--AaB03xtail" are followed by neither
  // "--" nor CR LF, and the last "--AaB03x" does not follow CR LF, so all of it stays content.
  const std::string tricky = "a\r\n--AaB03x-not-it\r\n--AaB03xtail--AaB03x\r\nz";
  const struct {
    const char* what;
    std::string body;
    Fields fields;
  } cases[] = {
      {"the suite's upload with every byte value", suiteBody(bytes), {{"FILE.CONTENT", bytes}}},
      {"closing line followed by CR LF", suiteBody(bytes, "\r\n"), {{"FILE.CONTENT", bytes}}},
      {"closing line followed by an epilogue", suiteBody("x", "\r\nepilogue"), {{"FILE.CONTENT", "x"}}},
      {"delimiter look-alikes stay content", suiteBody(tricky), {{"FILE.CONTENT", tricky}}},
      {"empty file part", suiteBody(""), {{"FILE.CONTENT", ""}}},
      {"content of CR LF only", suiteBody("\r\n"), {{"FILE.CONTENT", "\r\n"}}},
      {"preamble and blanks after the delimiter",
       "preamble\r\n--AaB03x  \r\nContent-Disposition: form-data; name=f; "
       "filename=a\r\n\r\nabc\r\n--AaB03x--",
       {{"FILE.CONTENT", "abc"}}},
      {"text fields before the file, in order",
       "--AaB03x\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n1\r\n"
       "--AaB03x\r\ncontent-disposition: form-data; name=\"b\"\r\n\r\nx y\r\n" +
           suiteBody("img"),
       {{"a", "1"}, {"b", "x y"}, {"FILE.CONTENT", "img"}}},
      {"only the first file part",
       "--AaB03x\r\nContent-Disposition: form-data; name=\"f1\"; filename=\"1.jpg\"\r\n\r\none\r\n"
       "--AaB03x\r\nContent-Disposition: form-data; name=\"f2\"; filename=\"2.jpg\"\r\n\r\ntwo\r\n--AaB03x--",
       {{"FILE.CONTENT", "one"}}},
      {"a text field cannot pose as the file",
       "--AaB03x\r\nContent-Disposition: form-data; name=\"FILE.CONTENT\"\r\n\r\nfake\r\n--AaB03x--",
       {}},
      {"a part without headers is no field", "--AaB03x\r\n\r\nnothing\r\n--AaB03x--", {}},
      {"a cut-off part is dropped",
       "--AaB03x\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n1\r\n"
       "--AaB03x\r\nContent-Disposition: form-data; name=f; filename=x\r\n\r\nhalf of it",
       {{"a", "1"}}},
      {"headers never ended", "--AaB03x\r\nContent-Disposition: form-data; name=a", {}},
      {"no delimiter at all", "just bytes", {}},
      {"other boundary", "--Other\r\nContent-Disposition: form-data; name=a\r\n\r\n1\r\n--Other--", {}},
      {"empty body", "", {}},
  };
  // Each body is parsed with the boundary AaB03x, so the "other boundary" case finds no delimiter
  // and yields no field.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(parseMultipart(c.body, "AaB03x"), c.fields);
  }
}

TEST(FormDataTest, UrlEncodedBodies) {
  const struct {
    const char* body;
    Fields fields;
  } cases[] = {
      {"a=1&b=x+y%21", {{"a", "1"}, {"b", "x y!"}}},
      {"flag&&e=", {{"flag", ""}, {"e", ""}}},
      {"p=%zz%4&q=%41%42", {{"p", "%zz%4"}, {"q", "AB"}}},
      {"n%3D=v=w", {{"n=", "v=w"}}},
      {"", {}},
  };
  // "+" and %21 decode; the empty pair between "&&" is skipped; a name without "=" gets an empty
  // value; "%zz" and a cut-off "%4" stay as they are; only the first "=" splits, and the name is
  // decoded after the split, so "%3D" stays in it.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    EXPECT_EQ(parseUrlEncoded(c.body), c.fields);
  }
}

TEST(FormDataTest, BodyByContentType) {
  // One Fields collects across calls: each parse that succeeds appends, one that fails adds
  // nothing, which the size of 2 below confirms.
  Fields fields;
  EXPECT_TRUE(parseFormBody("multipart/form-data, boundary=AaB03x", suiteBody("jpg"), fields));
  EXPECT_TRUE(parseFormBody("application/x-www-form-urlencoded; charset=UTF-8", "k=v", fields));
  EXPECT_EQ(fields, (Fields{{"FILE.CONTENT", "jpg"}, {"k", "v"}}));
  EXPECT_FALSE(parseFormBody("application/octet-stream", "k=v", fields));
  // A multipart type without a boundary is no form, even when the body is a valid upload.
  EXPECT_FALSE(parseFormBody("multipart/form-data", suiteBody("jpg"), fields));
  EXPECT_EQ(fields.size(), 2u);

  // A URL-encoded body uploads no file and cannot pretend to.
  Fields typed;
  // Both "FILE.CONTENT" pairs, the valued and the empty one, are dropped and only a=1 is left.
  EXPECT_TRUE(
      parseFormBody("application/x-www-form-urlencoded", "FILE.CONTENT=fake&a=1&FILE.CONTENT=", typed));
  EXPECT_EQ(typed, (Fields{{"a", "1"}}));
}

}  // namespace
}  // namespace vix::httpserver
