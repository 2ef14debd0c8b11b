// The request path as the server reads it: decoded once, refused for hostile forms, matched
// against virtual folders at folder boundaries only, found strictly below its folder; the
// MIME table and the not-found page.
#include "screenserver/server/RequestPaths.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/winpath/WinPath.h"
#include "testing/TestFiles.h"

using namespace vix;

using namespace vix::screenserver;
using namespace vix::screenserver;

namespace {

// The handler's own steps before the tests: decode, "/" becomes "\".
Text handlerPath(std::string_view pRaw) {
  Text path = decodeRequestPath(pRaw);
  for (char16_t& c : path) {
    if (c == u'/') c = u'\\';
  }
  return path;
}

}  // namespace

TEST(ServerPath, DecodesOnce) {
  const struct {
    const char* raw;
    const char* decoded;
  } cases[] = {
      {"/a%20b.htm", "/a b.htm"},
      {"/%2e%2e/x", "/../x"},
      {"/%252e%252e/x", "/%2e%2e/x"},  // double encoding stays one level encoded
      {"/..%5cwin.ini", "/..\\win.ini"},
      {"/%C3%BCber.htm", "/über.htm"},
      {"/bad%zzescape%4", "/bad%zzescape%4"},
      {"/end%", "/end%"},
      {"/%41%62", "/Ab"},
      // The query is cut before decoding: an escaped "?" is part of the name.
      {"/index.htm%3fx", "/index.htm?x"},
      {"/index.htm%3Fx?y=%3f", "/index.htm?x"},
      {"/a%20b.htm?q=%2e%2e", "/a b.htm"},
      {"?x", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(toUtf8(decodeRequestPath(c.raw)), c.decoded) << c.raw;
  Text withNul = u"/a";
  withNul += char16_t(0);
  withNul += u"b";
  EXPECT_EQ(decodeRequestPath("/a%00b"), withNul);
}

TEST(ServerPath, MethodsByPath) {
  const struct {
    const char* raw;
    const char* method;
    bool allowed;
    const char* allow;
  } cases[] = {
      {"/send", "POST", true, "POST"},
      {"/send", "GET", false, "POST"},
      {"/send", "HEAD", false, "POST"},
      {"/send", "PUT", false, "POST"},
      {"/SEND", "POST", false, "GET, HEAD"},
      {"/send%3fx", "POST", false, "GET, HEAD"},
      {"/index.htm", "GET", true, "GET, HEAD"},
      {"/index.htm", "HEAD", true, "GET, HEAD"},
      {"/screenserver/screenshot.jpg", "GET", true, "GET, HEAD"},
      {"/index.htm", "POST", false, "GET, HEAD"},
      {"/index.htm", "OPTIONS", false, "GET, HEAD"},
      {"/index.htm", "DELETE", false, "GET, HEAD"},
      {"/index.htm", "get", false, "GET, HEAD"},
  };
  for (const auto& c : cases) {
    const Text path = handlerPath(c.raw);
    EXPECT_EQ(methodAllowed(c.method, path), c.allowed) << c.method << " " << c.raw;
    EXPECT_EQ(allowedMethods(path), c.allow) << c.raw;
  }
}

TEST(ServerPath, HostileFormsAreRefused) {
  const struct {
    const char* raw;
    bool allowed;
  } cases[] = {
      {"/", true},
      {"", true},
      {"/index.htm", true},
      {"/sub/", true},
      {"/sub/page.htm", true},
      {"/screenserver/screenshot.jpg", true},
      {"/a%20b/c%2ehtm", true},
      {"/%252e%252e/secret", true},          // a literal name "%2e%2e", looked up as such
      {"/<script>alert(1)</script>", true},  // a strange name, never found, escaped in the answer
      {"/../etc/passwd", false},
      {"/%2e%2e/etc/passwd", false},
      {"/%2E%2E%2Fetc%2Fpasswd", false},
      {"/..%5c..%5cwin.ini", false},
      {"/sub/..", false},
      {"/a..b", false},  // the server refuses any "..", as the suite always did
      {"/a%00b.htm", false},
      {"/a%0d%0ab.htm", false},
      {"/a%7fb", false},
      {"//etc/passwd", false},
      {"/a//b", false},
      {"/C:/Windows/win.ini", false},
      {"/C%3a%5cWindows", false},
      {"/sub/file.htm:stream", false},
      {"/%5c%5cserver%5cshare", false},
  };
  for (const auto& c : cases) EXPECT_EQ(requestPathAllowed(handlerPath(c.raw)), c.allowed) << c.raw;
}

TEST(ServerPath, VirtualFolderMatchesAtFolderBoundaryOnly) {
  const struct {
    const char16_t* path;
    bool matches;
  } cases[] = {
      {u"\\pictures\\a.jpg", true}, {u"\\pictures", true},
      {u"\\PICTURES\\a.jpg", true}, {u"\\picturesX\\a.jpg", false},
      {u"\\pictures.jpg", false},   {u"\\pic", false},
      {u"pictures\\a.jpg", false},  {u"\\other\\pictures\\a", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(virtualFolderMatches(c.path, u"\\pictures"), c.matches) << toUtf8(c.path);
  EXPECT_FALSE(virtualFolderMatches(u"\\x", u""));
}

TEST(ServerPath, JoinsWithOneSeparator) {
  EXPECT_EQ(joinPath(u"D:\\Pics", u"\\a.jpg"), u"D:\\Pics\\a.jpg");
  EXPECT_EQ(joinPath(u"D:\\Pics\\", u"\\a.jpg"), u"D:\\Pics\\a.jpg");
  EXPECT_EQ(joinPath(u"D:\\Pics\\", u"a.jpg"), u"D:\\Pics\\a.jpg");
  EXPECT_EQ(joinPath(u"D:\\Pics", u""), u"D:\\Pics");
  EXPECT_EQ(joinPath(u"D:\\web\\", u"sub\\"), u"D:\\web\\sub\\");
}

TEST(ServerPath, FilesAreFoundOnlyBelowTheirFolder) {
  vix::testing::ScratchFolder folder("vix-serverpath");
  namespace fs = std::filesystem;
  fs::create_directories(folder.at("web/Sub"));
  fs::create_directories(folder.at("outside"));
  std::ofstream(folder.at("web/Sub/Page.htm")) << "page";
  std::ofstream(folder.at("web/images.dir")) << "D:\\Pics";
  std::ofstream(folder.at("outside/secret.txt")) << "secret";
  fs::create_symlink(folder.at("outside/secret.txt"), folder.at("web/link.txt"));
  fs::create_symlink(folder.at("outside"), folder.at("web/out"));
  fs::create_symlink(folder.at("web/Sub/Page.htm"), folder.at("web/inner.htm"));
  fs::create_symlink(folder.at("web/images.dir"), folder.at("web/innocent.txt"));
  const Text web = winpath::toWindows(folder.at("web")) + u"\\";

  const struct {
    const char16_t* file;
    bool found;
  } cases[] = {
      {u"sub\\page.htm", true},  // names without regard to case
      {u"SUB\\PAGE.HTM", true},
      {u"inner.htm", true},         // a link that stays inside
      {u"link.txt", false},         // a link out of the root
      {u"out\\secret.txt", false},  // a folder link out of the root
      {u"images.dir", false},
      {u"IMAGES.DIR", false},
      {u"innocent.txt", false},  // a link onto a ".dir" file
      {u"Sub", false},           // a folder is no file
      {u"missing.htm", false},
  };
  for (const auto& c : cases) {
    const auto native = fileBelow(web + c.file, web);
    EXPECT_EQ(native.has_value(), c.found) << toUtf8(c.file);
  }
  EXPECT_EQ(fileBelow(web + u"sub\\page.htm", web).value_or(""),
            fs::canonical(folder.at("web/Sub/Page.htm")));
  // The root itself is no file below the root.
  EXPECT_FALSE(fileBelow(web, web));
}

TEST(ServerPath, MimeTypesByExtension) {
  const struct {
    const char16_t* file;
    const char* type;
  } cases[] = {
      {u"a.jpg", "image/jpeg"},   {u"a.JPEG", "image/jpeg"},    {u"a.gif", "image/gif"},
      {u"a.Png", "image/png"},    {u"a.htm", "text/html"},      {u"a.HTML", "text/html"},
      {u"style.css", "text/css"}, {u"x\\live.js", "text/js"},   {u"readme", "text/"},
      {u"Notes.TXT", "text/txt"}, {u"dir.v1\\readme", "text/"},
  };
  for (const auto& c : cases) EXPECT_EQ(mimeTypeOf(c.file), c.type) << toUtf8(c.file);
}

TEST(ServerPath, NotFoundPageEscapesThePath) {
  EXPECT_EQ(notFoundPage(u"Z:\\web\\a.htm"), "<html><body>File Z:\\web\\a.htm not found</body></html>");
  EXPECT_EQ(notFoundPage(u"\\<script>alert(\"x\")</script>&'"),
            "<html><body>File \\&lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt;&amp;&#39; not "
            "found</body></html>");
}
