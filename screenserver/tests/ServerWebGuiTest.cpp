// The web folder build on a temporary program folder, and the request handler's answers
// (called as the web server calls it): the path table, hostile paths, virtual folders,
// uploads, the live image, the client list and the counters.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "platform/runtime/Locale.h"
#include "platform/runtime/Pump.h"
#include "screenserver/server/RequestPaths.h"
#include "screenserver/server/ServerStatus.h"
#include "screenserver/tests/ServerFixture.h"

using namespace vix;

using namespace vix::screenserver;
using namespace vix::testing;
namespace fs = std::filesystem;

namespace {

class ServerWebGui : public ServerSandbox {
 protected:
  // Builds the request the way the web server hands it over and presets the answer's MIME type, so
  // a test sees which answers the handler changes.
  httpserver::Answer ask(const std::string& pPath, const std::string& pMethod = "GET",
                         const httpserver::Fields& pFields = {}, const std::string& pClient = "10.0.0.7") {
    httpserver::Request request;
    request.method = pMethod;
    request.path = pPath;
    request.clientAddress = pClient;
    request.fields = pFields;
    httpserver::Answer answer;
    answer.mimeType = "image/jpeg";  // the component's preset
    server_->vServer_DATAREQUEST3(request, answer);
    // An upload is answered once it is stored, from the event loop.
    if (const auto slot = answer.slot; slot && slot->deferred) {
      // If the deferred answer does not arrive within 10 seconds, the expectation fails and the
      // undeferred answer is returned as it was.
      EXPECT_TRUE(waitFor(std::chrono::seconds(10), [&] { return slot->given.has_value(); }));
      if (slot->given) answer = std::move(*slot->given);
    }
    return answer;
  }
};

}  // namespace

TEST_F(ServerWebGui, BuildCopiesTemplatesFillsPlaceholdersAndReadsVirtualFolders) {
  fs::create_directories(root("pictures"));
  // Only the exact upper-case placeholder is filled; the lower-case one, unknown placeholders and
  // the raw bytes between them pass through unchanged.
  put("WebInit/a.htm", "<p>[[CLIENTTIME]] und [[CLIENTTIME]]</p> [[clienttime]] \x80\xc3\xbc [[OTHER]]");
  // The .JS file is filled despite its upper-case extension, while the .png and .css files below
  // are copied unfilled.
  put("WebInit/js/live.JS", "var t = [[CLIENTTIME]];");
  put("WebInit/js/pic.png", "[[CLIENTTIME]]");
  put("WebInit/style.css", "/* [[CLIENTTIME]] */");
  // The first two .dir files yield folders once their trailing CRLF and surrounding spaces are
  // cut; broken.dir, ending in a bare line feed, is the one reported missing.
  put("WebInit/pictures.dir", toUtf8(winpath::toWindows(root("pictures"))) + "\r\n");
  put("WebInit/native.dir", "  " + root("pictures") + "  ");
  put("WebInit/broken.dir", toUtf8(winpath::toWindows(root("pictures"))) + "\n");
  // A .dir file already in the web folder but not among the templates adds no virtual folder.
  put("web/sub/deep.dir", toUtf8(winpath::toWindows(root("pictures"))));
  put("web/old.txt", "kept");
  // An upload left from earlier is deleted by the build, while other files in the web folder
  // survive and templates overwrite their copies.
  put("web/ScreenServer/Clients/10_0_0_1.jpg", "old upload");
  put("web/a.htm", "replaced");
  // Queues the click that closes the message box the dead folder raises.
  host_.add("frm_UIMessage click but_OK");
  cServer& server = start();

  const std::string pictures = toUtf8(winpath::toWindows(root("pictures")));
  ASSERT_EQ(host_.log().size(), 1u);
  const QString message = host_.log()[0].labels.join("|");
  EXPECT_TRUE(message.startsWith(QString::fromStdString("Das virtuelle Verzeichnis " + pictures + "\n")))
      << message.toStdString();
  EXPECT_TRUE(message.endsWith(" (definiert in broken) existiert nicht!")) << message.toStdString();
  EXPECT_EQ(host_.log()[0].caption, "");

  // 2083 matches the clientTime table's value for bandwidth 30 with 40 clients.
  EXPECT_EQ(readFile(root("web/a.htm")), "<p>2083 und 2083</p> [[clienttime]] \x80\xc3\xbc [[OTHER]]");
  EXPECT_EQ(readFile(root("web/js/live.JS")), "var t = 2083;");
  EXPECT_EQ(readFile(root("web/js/pic.png")), "[[CLIENTTIME]]");
  EXPECT_EQ(readFile(root("web/style.css")), "/* [[CLIENTTIME]] */");
  EXPECT_EQ(readFile(root("WebInit/js/live.JS")), "var t = [[CLIENTTIME]];");  // the template stays
  EXPECT_EQ(readFile(root("web/old.txt")), "kept");
  EXPECT_FALSE(fs::exists(root("web/ScreenServer/Clients/10_0_0_1.jpg")));
  EXPECT_TRUE(fs::is_directory(root("web/ScreenServer/Clients")));

  CoreEntryList& dirs = probe().virtualDirs();
  ASSERT_EQ(dirs.count(), 2);
  // Entries are named with a leading backslash and sorted, index 1 holding native and index 2
  // pictures; both point at the same folder.
  EXPECT_EQ(dirs.item(1).name, u"\\native");
  EXPECT_EQ(toUtf8(dirs.item(1).value(1)), pictures);
  EXPECT_EQ(dirs.item(2).name, u"\\pictures");
  EXPECT_EQ(toUtf8(dirs.item(2).value(1)), pictures);

  // A later build takes the new refresh time; the dead folder is reported again.
  probe().clients() = 100;
  probe().bandwidth() = 100;
  host_.add("frm_UIMessage click but_OK");
  // Bandwidth 100 with 100 clients gives 1563, as in the clientTime table. The count staying 2
  // shows the rebuild replaces the entries rather than adding to them.
  server.WEBBUILD();
  EXPECT_EQ(readFile(root("web/js/live.JS")), "var t = 1563;");
  EXPECT_EQ(host_.log().size(), 2u);
  EXPECT_EQ(dirs.count(), 2);
}

TEST_F(ServerWebGui, MissingTemplateFolderKeepsTheWebRoot) {
  fs::remove_all(root("WebInit"));
  put("web/index.htm", "earlier");
  start();
  // Without the template folder, the build leaves the web folder as it was and shows no message.
  EXPECT_EQ(readFile(root("web/index.htm")), "earlier");
  EXPECT_TRUE(host_.log().empty());
}

TEST_F(ServerWebGui, PathTable) {
  fs::create_directories(root("pics/X"));
  put("pics/x.png", "PNG bytes");
  put("pics/X/a.jpg", "not for picturesX");
  put("outside.txt", "secret");
  put("WebInit/pictures.dir", toUtf8(winpath::toWindows(root("pics"))));
  put("WebInit/a.htm", "page a");
  put("WebInit/sub/index.htm", "sub index");
  put("WebInit/readme", "plain");
  put("WebInit/style.css", "css");
  put("WebInit/Mixed Case.HTM", "mixed");
  cServer& server = start();
  // The links are made after the build, inside the web folder. One points at a file and one at a
  // folder outside it, and both are refused below.
  fs::create_symlink(root("outside.txt"), root("web/evil.txt"));
  fs::create_symlink(root("pics"), root("web/linked"));
  server.vShotJPEG = "live image bytes";
  const std::string index = readFile(root("web/index.htm"));
  const std::string web = toUtf8(server.vWebRoot);

  const struct {
    const char* path;
    int status;
    const char* mime;
    std::string body;  // "" with status 404: the not-found page
  } cases[] = {
      {"", 200, "text/html", index},
      {"/", 200, "text/html", index},
      {"/index.htm", 200, "text/html", index},
      {"/INDEX.HTM", 200, "text/html", index},
      {"/a.htm", 200, "text/html", "page a"},
      {"/a.htm?x=1", 200, "text/html", "page a"},
      {"/a.htm%3Fx=1", 404, "text/html; charset=utf-8", ""},
      {"/index.htm%3fx", 404, "text/html; charset=utf-8", ""},
      {"/sub/", 200, "text/html", "sub index"},
      {"/sub", 200, "text/html", "sub index"},
      {"/SUB/index.htm", 200, "text/html", "sub index"},
      {"/readme", 200, "text/", "plain"},
      {"/style.css", 200, "text/css", "css"},
      {"/mixed%20case.htm", 200, "text/html", "mixed"},
      {"/pictures/x.png", 200, "image/png", "PNG bytes"},
      {"/Pictures/X.PNG", 200, "image/png", "PNG bytes"},
      {"/screenserver/screenshot.jpg", 200, "image/jpeg", "live image bytes"},
      {"/ScreenServer/Screenshot.JPG", 200, "image/jpeg", "live image bytes"},
      {"screenserver/screenshot.jpg", 200, "image/jpeg", "live image bytes"},
      {"/missing.htm", 404, "text/html; charset=utf-8", ""},
      {"/pictures", 404, "text/html; charset=utf-8",
       ""},  // the index rule holds outside the virtual folders only
      {"/picturesX/a.jpg", 404, "text/html; charset=utf-8", ""},
      {"/pictures.dir", 404, "text/html; charset=utf-8", ""},
      {"/../outside.txt", 404, "text/html; charset=utf-8", ""},
      {"/%2e%2e/outside.txt", 404, "text/html; charset=utf-8", ""},
      {"/..%5coutside.txt", 404, "text/html; charset=utf-8", ""},
      {"/%252e%252e/outside.txt", 404, "text/html; charset=utf-8", ""},
      {"/pictures/..%2f..%2foutside.txt", 404, "text/html; charset=utf-8", ""},
      {"/a.htm%00.jpg", 404, "text/html; charset=utf-8", ""},
      {"//a.htm", 404, "text/html; charset=utf-8", ""},
      {"/sub//index.htm", 404, "text/html; charset=utf-8", ""},
      {"/Z:/etc/passwd", 404, "text/html; charset=utf-8", ""},
      {"/evil.txt", 404, "text/html; charset=utf-8", ""},
      {"/linked/x.png", 404, "text/html; charset=utf-8", ""},
      {"/SEND", 404, "text/html; charset=utf-8", ""},
  };
  // The table expects a literal ? to end the path, while an encoded one is part of the name.
  // Matching ignores case, a folder serves its index.htm, and virtual folders match only on a
  // whole segment. Traversal in any encoding, .dir files, empty segments, drive letters and links
  // are refused, and GET on /SEND is an ordinary missing file.
  for (const auto& c : cases) {
    const httpserver::Answer a = ask(c.path);
    EXPECT_EQ(a.status, c.status) << c.path;
    EXPECT_EQ(a.mimeType, c.mime) << c.path;
    if (c.status == 200) {
      EXPECT_EQ(a.body, c.body) << c.path;
    } else {
      EXPECT_EQ(a.body.rfind("<html><body>File ", 0), 0u) << c.path;
      EXPECT_NE(a.body.find(" not found</body></html>"), std::string::npos) << c.path;
      // No refused answer may contain the text of the file outside the web folder.
      EXPECT_EQ(a.body.find("secret"), std::string::npos) << c.path;
    }
  }
  // The not-found page names the local path, written for HTML.
  EXPECT_EQ(ask("/missing.htm").body, screenserver::notFoundPage(server.vWebRoot + u"missing.htm"));
  // The requested name appears in the not-found page with its angle brackets escaped.
  const httpserver::Answer script = ask("/%3Cscript%3Ealert(1)%3C/script%3E");
  EXPECT_EQ(script.status, 404);
  EXPECT_EQ(script.body.find("<script>"), std::string::npos);
  EXPECT_NE(script.body.find("&lt;script&gt;"), std::string::npos);
  // Only the live image carries no-store.
  const httpserver::Answer live = ask("/screenserver/screenshot.jpg");
  ASSERT_EQ(live.extraHeaders.size(), 1u);
  EXPECT_EQ(live.extraHeaders[0], "Cache-Control: no-store");
  EXPECT_TRUE(ask("/a.htm").extraHeaders.empty());
  (void)web;
}

TEST_F(ServerWebGui, CountersAndClientList) {
  cServer& server = start();
  ServerProbe p = probe();
  server.vShotJPEG = std::string(1000, 'j');
  // Only the live image counts as an image, while bytes add up every answer's body, the not-found
  // page included.
  ask("/screenserver/screenshot.jpg", "GET", {}, "10.0.0.7");
  const size_t page = ask("/index.htm", "GET", {}, "192.168.1.20").body.size();
  const size_t missing = ask("/missing", "GET", {}, "192.168.1.20").body.size();
  EXPECT_EQ(p.imageCount(), 1);
  EXPECT_EQ(p.byteCount(), 1000 + static_cast<double>(page + missing));
  // Uploads are left out of the counters but recorded in the list.
  ask("/send", "POST", {{"FILE.CONTENT", "jpeg"}}, "127.0.0.3");
  EXPECT_EQ(p.imageCount(), 1);
  EXPECT_EQ(p.byteCount(), 1000 + static_cast<double>(page + missing));
  // Clients are listed in first-seen order, keyed by the address with underscores for dots, each
  // with the serial of the fixture's current local time.
  const auto& entries = p.clientList().entries();
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].first, u"10_0_0_7");
  EXPECT_EQ(entries[1].first, u"192_168_1_20");
  EXPECT_EQ(entries[2].first, u"127_0_0_3");
  EXPECT_EQ(entries[0].second, screenserver::localNowSerial());
  // Moving the fixture's clock on updates the known client's time without adding an entry.
  moment_.minute = 5;
  ask("/", "GET", {}, "10.0.0.7");
  EXPECT_EQ(p.clientList().count(), 3);
  EXPECT_EQ(p.clientList().value(u"10_0_0_7"), screenserver::localNowSerial());
}

TEST_F(ServerWebGui, UploadsAreStoredPerAddressOnlyWhenTheyHoldAnImage) {
  start();
  std::string bytes;
  // All 256 byte values, to check the upload is stored byte for byte.
  for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
  const std::string stored = root("web/ScreenServer/Clients/192_168_1_20.jpg");

  const httpserver::Answer first = ask("/send", "POST", {{"FILE.CONTENT", bytes}}, "192.168.1.20");
  EXPECT_EQ(first.body, "OK");
  EXPECT_EQ(first.status, 200);
  EXPECT_EQ(readFile(stored), bytes);
  // A second upload from the same address replaces the file.
  EXPECT_EQ(ask("/send", "POST", {{"FILE.CONTENT", "second"}}, "192.168.1.20").body, "OK");
  EXPECT_EQ(readFile(stored), "second");

  const struct {
    const char* method;
    httpserver::Fields fields;
  } refused[] = {
      {"POST", {}},
      {"POST", {{"FILE.CONTENT", ""}}},
      {"POST", {{"name", "a text field only"}}},
  };
  // No file field, an empty one, or only a text field: each is refused with an ERR text and a
  // status of at least 400, and the stored file is left as it was.
  for (const auto& r : refused) {
    const httpserver::Answer a = ask("/send", r.method, r.fields, "192.168.1.20");
    EXPECT_NE(a.body, "OK") << r.method;
    EXPECT_EQ(a.body.rfind("ERR:", 0), 0u);
    EXPECT_EQ(a.mimeType, "text/plain; charset=utf-8");
    EXPECT_GE(a.status, 400);
    EXPECT_EQ(readFile(stored), "second") << r.method;
  }
  // Another method than POST never reaches the upload, whatever it carries.
  for (const char* method : {"GET", "HEAD", "PUT", "PATCH"}) {
    const httpserver::Answer a =
        ask("/send", method, {{"FILE.CONTENT", "via another method"}}, "192.168.1.20");
    EXPECT_EQ(a.status, 405) << method;
    // The 405 answer carries an Allow header naming POST as the only accepted method.
    EXPECT_EQ(a.extraHeaders, std::vector<std::string>{"Allow: POST"}) << method;
    EXPECT_EQ(readFile(stored), "second") << method;
  }
  // Only the client folder receives uploads, never a temporary file left behind.
  size_t files = 0;
  for (const auto& entry : fs::directory_iterator(root("web/ScreenServer/Clients"))) {
    ++files;
    EXPECT_EQ(entry.path().filename(), "192_168_1_20.jpg");
  }
  EXPECT_EQ(files, 1u);
}
