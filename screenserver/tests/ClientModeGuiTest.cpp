// The client module with its dialogs answered by the scripted host, on 127.0.0.1 only: the
// status line with and without a server, the server question with its preset, the command
// words, the live view opened and closed and keeping its image, its timer held while it asks
// for the server, the live image's checks, and the send with its notices and message.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/forms/QtText.h"
#include "platform/httpserver/HttpServer.h"
#include "screenserver/app/cTools.h"
#include "screenserver/client/frm_AppClient.h"
#include "screenserver/tests/ClientFixture.h"
#include "screenserver/tests/UploadCapture.h"
#include "suite/core/CoreGraphics.h"
#include "suite/vixui/UIDialogs.h"
#include "testing/ServerShotSupport.h"
#include "testing/TestFiles.h"

using namespace vix;

using namespace vix::screenserver;
using namespace vix::testing;
using namespace std::chrono_literals;

namespace {

const Text kConnectedNone = u"Verbunden mit 127.0.0.1 | Keine Übertragung";
const Text kNotConnected = u"Nicht verbunden | Keine Übertragung";

// A single-colour RGB32 picture, so a check on any one pixel holds for the whole image and
// survives JPEG encoding.
QImage picture(int pWidth, int pHeight, QColor pColour) {
  QImage image(pWidth, pHeight, QImage::Format_RGB32);
  image.fill(pColour);
  return image;
}

// Encodes at quality 90, the same call the discovery test uses to compare the bytes the server
// stored.
std::string jpegOf(const QImage& pImage) {
  return core().graphics().jpegBytes(pImage, 90);
}

// pJpeg with the frame header's size replaced.
std::string announcing(std::string pJpeg, int pWidth, int pHeight) {
  // "\xFF\xC0" is the JPEG baseline frame marker; without it the empty result is returned, which
  // the live image check refuses anyway.
  const size_t sof = pJpeg.find("\xFF\xC0");
  if (sof == std::string::npos) return {};
  // After the marker come two length bytes and one precision byte, so offsets 5 to 8 hold height
  // then width, big-endian: 16385 is written as 0x40 and 0x01.
  pJpeg[sof + 5] = static_cast<char>(pHeight >> 8);
  pJpeg[sof + 6] = static_cast<char>(pHeight & 255);
  pJpeg[sof + 7] = static_cast<char>(pWidth >> 8);
  pJpeg[sof + 8] = static_cast<char>(pWidth & 255);
  return pJpeg;
}

// A web server on 127.0.0.1 that answers every request with what the test sets.
class LiveServer {
 public:
  // The handler counts each request and copies status and body at the moment of the request, so a
  // test can change them between two ticks.
  LiveServer()
      : server_([this](const httpserver::Request& pRequest, httpserver::Answer& prAnswer) {
          ++requests;
          lastPath = pRequest.path;
          prAnswer.status = status;
          prAnswer.body = body;
        }) {
    // Started with port 0; address() joins whatever port the server then reports.
    server_.start(0, "127.0.0.1");
  }
  Text address() const { return u"127.0.0.1:" + fromUtf8(std::to_string(server_.port())); }

  int status = 200;
  std::string body;
  int requests = 0;
  std::string lastPath;

 private:
  httpserver::Server server_;
};

class ClientModeGui : public ClientSandbox {};

}  // namespace

TEST_F(ClientModeGui, StatusWithAServer) {
  FakeDiscovery server("127.0.0.1", 0, "LUMSCREENSERVER|127.0.0.1|PC-HALLE|80|4950|1.0.36|");
  ASSERT_TRUE(server.bound());
  cClient& client = startClient(clientOptions(server.port()));
  EXPECT_EQ(client.LOCALIP, u"127.0.0.1");
  EXPECT_TRUE(settle([&] { return client.infoText() == kConnectedNone; })) << toUtf8(client.infoText());
  EXPECT_EQ(server.questions, 1);
  EXPECT_EQ(client.SERVERIP(), u"127.0.0.1");
  EXPECT_EQ(infos_.back(), kConnectedNone);
  EXPECT_TRUE(host_.log().empty()) << "no question while a server is known";
}

TEST_F(ClientModeGui, ServerPortOtherThan80JoinsTheAddress) {
  FakeDiscovery server("127.0.0.1", 0, "LUMSCREENSERVER|127.0.0.1|PC|8080|4950|1.0.36|");
  cClient& client = startClient(clientOptions(server.port()));
  EXPECT_TRUE(settle([&] { return !client.infoText().empty() && client.infoText() != kNotConnected; }));
  EXPECT_EQ(client.SERVERIP(), u"127.0.0.1:8080");
  EXPECT_EQ(client.infoText(), u"Verbunden mit 127.0.0.1:8080 | Keine Übertragung");
}

TEST_F(ClientModeGui, LaterAnswerWins) {
  FakeDiscovery first("127.0.0.1", 0, "LUMSCREENSERVER|127.0.0.1|A|80|4950|1.0.36|");
  ASSERT_TRUE(first.bound());
  FakeDiscovery second("127.0.0.2", first.port(), "LUMSCREENSERVER|127.0.0.2|B|80|4950|1.0.36|");
  ASSERT_TRUE(second.bound());
  cClient& client = startClient(clientOptions(first.port()));
  EXPECT_TRUE(settle([&] { return client.infoText() == u"Verbunden mit 127.0.0.2 | Keine Übertragung"; }))
      << toUtf8(client.infoText());
  EXPECT_EQ(first.questions, 1);
  EXPECT_EQ(second.questions, 1);
}

TEST_F(ClientModeGui, AnswersThatAreNotTaken) {
  // Forged address, wrong tag, no "|": nothing is taken while the scan waits.
  FakeDiscovery forged("127.0.0.1", 0, "LUMSCREENSERVER|10.9.9.9|X|80|4950|1.0.36|");
  FakeDiscovery other("127.0.0.3", forged.port(), "LUMSCREENSERVER|127.0.0.1|X|80|4950|1.0.36|");
  ASSERT_TRUE(forged.bound() && other.bound());
  ClientOptions options = clientOptions(forged.port());
  // A short answer window lets the test wait past it, so the socket is closed when the late answer
  // arrives.
  options.answerWindow = 200ms;
  cClient& client = startClient(options);
  settle([&] { return forged.questions == 1 && other.questions == 1; });
  waitFor(100ms);
  EXPECT_EQ(client.infoText(), kNotConnected);

  // A true answer after the window has passed is no answer either.
  waitFor(300ms);
  EXPECT_FALSE(client.listening());
  forged.tell("LUMSCREENSERVER|127.0.0.1|X|80|4950|1.0.36|", client.udpPort());
  waitFor(200ms);
  EXPECT_EQ(client.infoText(), kNotConnected);
}

TEST_F(ClientModeGui, PresetAcceptedUnchangedScansAgain) {
  FakeDiscovery silent("127.0.0.1", 0, "");
  cClient& client = startClient(clientOptions(silent.port()));
  EXPECT_EQ(client.infoText(), kNotConnected);
  EXPECT_EQ(infos_, std::vector<Text>{kNotConnected});
  settle([&] { return silent.questions == 1; });

  // host_.add scripts the next dialog; SERVERIP() asks for an address only while none is known,
  // and OK on the untouched preset leaves it empty and starts a new scan.
  host_.add("frm_UIInput click but_OK");
  EXPECT_EQ(client.SERVERIP(), u"");
  ASSERT_EQ(host_.log().size(), 1u);
  EXPECT_EQ(host_.log()[0].form, "frm_UIInput");
  EXPECT_EQ(host_.log()[0].caption, "Server eingeben:");
  EXPECT_TRUE(host_.log()[0].labels.contains(
      "Es wurde noch kein Server im Netzwerk erkannt. Geben Sie daher bitte die Adresse des Servers ein:"));
  EXPECT_TRUE(settle([&] { return silent.questions == 2; })) << "a new scan";
  EXPECT_EQ(client.infoText(), kNotConnected);

  // Cancelled: no address, another scan.
  host_.add("frm_UIInput click but_Cancel");
  EXPECT_EQ(client.SERVERIP(), u"");
  EXPECT_TRUE(settle([&] { return silent.questions == 3; }));
}

TEST_F(ClientModeGui, TypedAddressIsCleaned) {
  FakeDiscovery silent("127.0.0.1", 0, "");
  cClient& client = startClient(clientOptions(silent.port()));
  host_.add("frm_UIInput type txt_Input http://myserver:8080/send?x; click but_OK");
  EXPECT_EQ(client.SERVERIP(), u"MYSERVER:8080");
  EXPECT_EQ(client.infoText(), u"Verbunden mit MYSERVER:8080 | Keine Übertragung");
  EXPECT_EQ(silent.questions, 1) << "no new scan";
  EXPECT_EQ(client.SERVERIP(), u"MYSERVER:8080");
  EXPECT_EQ(host_.log().size(), 1u) << "asked once";
}

// execute() returns false for words the client does not handle, including lower-case "send" and an
// empty word, and none of them opens a dialog.
TEST_F(ClientModeGui, CommandWords) {
  FakeDiscovery silent("127.0.0.1", 0, "");
  startClient(clientOptions(silent.port()));
  EXPECT_FALSE(execute(u"CLIENT:SETTINGS"));
  EXPECT_FALSE(execute(u"CLIENT:send"));
  EXPECT_FALSE(execute(u"CLIENT:"));
  EXPECT_TRUE(host_.log().empty());
}

// Each CLIENT:SOURCE toggles the live view: opening makes an frm_AppClient with its poll timer
// running and "Live-Bild" in the status, closing destroys it, and onSource records each state.
TEST_F(ClientModeGui, SourceTwice) {
  LiveServer web;
  FakeDiscovery silent("127.0.0.1", 0, "");
  cClient& client = startClient(clientOptions(silent.port()));
  // The web server's own address is typed, so a server is known before the live view opens.
  host_.add(QStringLiteral("frm_UIInput type txt_Input %1; click but_OK").arg(toQString(web.address())));
  ASSERT_EQ(client.SERVERIP(), web.address());
  const Text connected = u"Verbunden mit " + web.address();

  EXPECT_TRUE(execute(u"CLIENT:SOURCE"));
  EXPECT_TRUE(client.ACTIVE);
  ASSERT_NE(client.liveView(), nullptr);
  EXPECT_EQ(client.liveView()->formName(), "frm_AppClient");
  EXPECT_TRUE(client.liveView()->tmr_Poll->isEnabled());
  EXPECT_EQ(client.infoText(), connected + u" | Live-Bild");
  EXPECT_EQ(sources_, std::vector<bool>{true});

  EXPECT_TRUE(execute(u"CLIENT:SOURCE"));
  EXPECT_FALSE(client.ACTIVE);
  EXPECT_EQ(client.liveView(), nullptr);
  EXPECT_EQ(client.infoText(), connected + u" | Keine Übertragung");
  EXPECT_EQ(sources_, (std::vector<bool>{true, false}));

  // Opened again: a new window, loaded again.
  EXPECT_TRUE(execute(u"CLIENT:SOURCE"));
  EXPECT_TRUE(client.ACTIVE);
  EXPECT_NE(client.liveView(), nullptr);
  EXPECT_EQ(sources_, (std::vector<bool>{true, false, true}));
}

// Cancelling the address question leaves no server, so the window is closed at once and ACTIVE
// stays false.
TEST_F(ClientModeGui, SourceWithoutAServerClosesAtOnce) {
  FakeDiscovery silent("127.0.0.1", 0, "");
  cClient& client = startClient(clientOptions(silent.port()));
  host_.add("frm_UIInput click but_Cancel");
  EXPECT_TRUE(execute(u"CLIENT:SOURCE"));
  EXPECT_FALSE(client.ACTIVE);
  EXPECT_EQ(client.liveView(), nullptr);
  EXPECT_EQ(client.infoText(), kNotConnected);
}

TEST_F(ClientModeGui, LiveViewKeepsItsLastImage) {
  LiveServer web;
  web.body = jpegOf(picture(64, 48, Qt::red));
  FakeDiscovery silent("127.0.0.1", 0, "");
  cClient& client = startClient(clientOptions(silent.port()));
  host_.add(QStringLiteral("frm_UIInput type txt_Input %1; click but_OK").arg(toQString(web.address())));
  ASSERT_TRUE(execute(u"CLIENT:SOURCE"));
  frm_AppClient* live = client.liveView();
  ASSERT_NE(live, nullptr);
  // The first image comes with the window's own timer.
  ASSERT_TRUE(waitFor(std::chrono::seconds(10), [&] { return !live->shown().isNull(); }));
  EXPECT_EQ(web.lastPath, "/screenserver/screenshot.jpg");
  ASSERT_EQ(live->shown().size(), QSize(64, 48));
  EXPECT_TRUE(live->tmr_Poll->isEnabled());
  ASSERT_NE(live->canvas(), nullptr);
  ASSERT_NE(live->canvas()->target(), nullptr);
  const QImage drawn = live->canvas()->target()->copy();
  // The centre pixel is checked with loose thresholds because the JPEG round trip shifts colours
  // slightly.
  const QRgb centre = drawn.pixel(drawn.width() / 2, drawn.height() / 2);
  EXPECT_GT(qRed(centre), 200);
  EXPECT_LT(qGreen(centre), 60);

  // The not-found page, an answer without "JFIF" and nothing at all leave it as it was.
  const auto answers = {std::pair<int, std::string>{404, "<html>404 Not Found</html>"},
                        std::pair<int, std::string>{200, "no picture here"},
                        std::pair<int, std::string>{200, ""}};
  // Calling the tick directly fetches once per answer; each bad answer costs a request but leaves
  // the shown image, the canvas and the timer as they were.
  for (const auto& [status, body] : answers) {
    web.status = status;
    web.body = body;
    const int before = web.requests;
    live->tmr_Poll_Timer();
    EXPECT_EQ(web.requests, before + 1);
    EXPECT_EQ(live->shown().size(), QSize(64, 48));
    EXPECT_EQ(live->canvas()->target()->copy(), drawn);
    EXPECT_TRUE(live->tmr_Poll->isEnabled()) << "the timer keeps running";
  }
}

TEST_F(ClientModeGui, NoTickWhileTheLiveViewAsksForTheServer) {
  LiveServer web;
  web.body = jpegOf(picture(64, 48, Qt::red));
  FakeDiscovery silent("127.0.0.1", 0, "");
  cClient& client = startClient(clientOptions(silent.port()));
  // The question stays open longer than the timer's interval, as a person's answer does.
  const QString typed = toQString(web.address());
  // The scripted handler holds the dialog for one and a half timer intervals before typing, so a
  // running timer would have ticked at least once; no request proves the tick was held.
  host_.add("frm_UIInput", [typed](forms::Form& pForm) {
    waitFor(std::chrono::milliseconds(frm_AppClient::kInterval * 3 / 2));
    auto& input = static_cast<UIInput&>(pForm);
    input.txt_Input->scriptType(typed);
    input.but_OK->scriptClick();
  });
  ASSERT_TRUE(execute(u"CLIENT:SOURCE"));
  ASSERT_NE(client.liveView(), nullptr) << "the typed address keeps the window open";
  EXPECT_EQ(host_.log().size(), 1u) << "asked once";
  EXPECT_EQ(web.requests, 0) << "nothing fetched before the address was known";
  EXPECT_EQ(client.SERVERIP(), web.address());
  EXPECT_TRUE(client.liveView()->tmr_Poll->isEnabled());
}

// A real 32 by 16 JPEG passes; each refused case yields a null image.
TEST_F(ClientModeGui, LiveImageChecks) {
  const std::string small = jpegOf(picture(32, 16, Qt::blue));
  EXPECT_EQ(frm_AppClient::liveImage(small).size(), QSize(32, 16));
  struct Case {
    const char* name;
    std::string data;
  };
  // 97 filler bytes put "JFIF" at offsets 97 to 100, one byte past the first 100; 16385 is one
  // above 16384; 12000 by 9000 is 108 million pixels, over the limit, though each side is under
  // 16385.
  const Case refused[] = {
      {"empty", ""},
      {"no JFIF", "\xFF\xD8\xFF\xDB not a jfif"},
      {"JFIF after the first 100 bytes", std::string(97, 'x') + "JFIF" + small},
      {"65535 x 65535 announced", announcing(small, 65535, 65535)},
      {"16385 wide", announcing(small, 16385, 16)},
      {"more than 100 million pixels", announcing(small, 12000, 9000)},
      {"cut off after the header", small.substr(0, small.size() / 3)},
      {"JFIF text but no picture", "JFIF" + std::string(200, '\0')},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(frm_AppClient::liveImage(c.data).isNull());
  }
  // "JFIF" within the first 100 bytes counts even when it ends at byte 100.
  const std::string late = std::string(96, '\0') + "JFIF";
  EXPECT_TRUE(frm_AppClient::liveImage(late).isNull()) << "no picture, but no crash";
}

// Only an answer body of exactly "OK" counts as sent; lower case, an error text and "OK" followed
// by a line end all show the failure message.
TEST_F(ClientModeGui, SendAnswersAndNotices) {
  struct Case {
    const char* name;
    std::string answer;
    bool ok;
  };
  const Case cases[] = {
      {"OK", "HTTP/1.0 200 OK\r\n\r\nOK", true},
      {"lower case ok", "HTTP/1.0 200 OK\r\n\r\nok", false},
      {"error text", "HTTP/1.0 400 Bad\r\n\r\nERR:Kein Bild empfangen", false},
      {"OK with a line end", "HTTP/1.0 200 OK\r\n\r\nOK\r\n", false},
  };
  const QImage shot = picture(80, 60, Qt::green);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UploadCapture capture(c.answer);
    // The answer's fourth field is the capture's port, so the joined server address sends the
    // upload to the capture.
    FakeDiscovery server("127.0.0.1", 0,
                         "LUMSCREENSERVER|127.0.0.1|PC|" + std::to_string(capture.port()) + "|4950|1.0.36|");
    cClient& client = startClient(clientOptions(server.port()));
    ASSERT_TRUE(settle([&] { return client.infoText() != kNotConnected && !client.infoText().empty(); }));
    // Notices from discovery are cleared, so only those of this send are compared.
    notices_.clear();
    const size_t shown = host_.log().size();
    // The message dialog is scripted before SEND, so it is answered when it appears during the
    // send.
    if (!c.ok) host_.add("frm_UIMessage click but_OK");
    client.SEND(shot);
    ASSERT_EQ(capture.requests().size(), 1u);
    const std::string body = UploadCapture::body(capture.requests()[0]);
    EXPECT_NE(body.find("filename=\"lum-screenshot-sender.jpg\""), std::string::npos);
    // The image bytes start after the part header's blank line; decoding them checks that the sent
    // picture has the shot's size.
    const size_t start = body.find("\r\n\r\n") + 4;
    const QImage sent = frm_AppClient::liveImage(body.substr(start, body.size() - start - 12));
    EXPECT_EQ(sent.size(), shot.size());
    // Every send shows and hides notice kind 1 around the upload; only a successful one adds kind
    // 2.
    std::vector<std::tuple<int32_t, bool, int32_t>> expected{{1, true, 30}, {1, false, -1}};
    if (c.ok) expected.emplace_back(2, true, -1);
    EXPECT_EQ(notices_, expected);
    if (c.ok) {
      EXPECT_EQ(host_.log().size(), shown);
    } else {
      ASSERT_EQ(host_.log().size(), shown + 1);
      EXPECT_EQ(host_.log().back().form, "frm_UIMessage");
      EXPECT_TRUE(host_.log().back().labels.contains("Bildschirm konnte nicht gesendet werden!"));
      EXPECT_EQ(host_.log().back().caption, "");
    }
    client_.reset();
  }
}

// An empty image fails before any notice, and the failure message still appears.
TEST_F(ClientModeGui, SendWithoutAPictureIsAFailedSend) {
  FakeDiscovery server("127.0.0.1", 0, "LUMSCREENSERVER|127.0.0.1|PC|9|4950|1.0.36|");
  cClient& client = startClient(clientOptions(server.port()));
  settle([&] { return client.infoText() != kNotConnected; });
  host_.add("frm_UIMessage click but_OK");
  client.SEND(QImage());
  EXPECT_TRUE(notices_.empty());
  ASSERT_EQ(host_.log().size(), 1u);
  EXPECT_EQ(host_.log()[0].form, "frm_UIMessage");
}

TEST_F(ClientModeGui, SendAndSaveCommandsCaptureWithTheMarker) {
  UploadCapture capture;
  FakeDiscovery server("127.0.0.1", 0,
                       "LUMSCREENSERVER|127.0.0.1|PC|" + std::to_string(capture.port()) + "|4950|1.0.36|");
  // The fake screen is blue with the mouse at (100, 50), on one 200 by 100 monitor, so the sent
  // picture has the monitor's size.
  FakeScreen::State screen;
  screen.colour = qRgb(0, 0, 200);
  screen.mouseX = 100;
  screen.mouseY = 50;
  cTools tools(std::make_unique<FakeScreen>(screen));
  tools.monitors = [] { return CoreMonitors({std::make_shared<CoreMonitor>(u"ONE", 0, 0, 200, 100, true)}); };
  ScratchFolder pictures("vix-client-save");
  tools.baseFolder = winpath::toWindows(pictures.path()) + u"\\";
  int saved = 0;
  tools.notice = [&] { ++saved; };
  ClientOptions options = clientOptions(server.port());
  options.tools = &tools;
  cClient& client = startClient(options);
  ASSERT_TRUE(settle([&] { return client.infoText() != kNotConnected && !client.infoText().empty(); }));

  EXPECT_TRUE(execute(u"CLIENT:SEND"));
  ASSERT_EQ(capture.requests().size(), 1u);
  const std::string body = UploadCapture::body(capture.requests()[0]);
  const size_t start = body.find("\r\n\r\n") + 4;
  const QImage sent = frm_AppClient::liveImage(body.substr(start, body.size() - start - 12));
  ASSERT_EQ(sent.size(), QSize(200, 100));
  // The red ring of the marker 20 pixels left of the mouse; blue elsewhere.
  EXPECT_GT(qRed(sent.pixel(80, 50)), 150);
  EXPECT_GT(qBlue(sent.pixel(5, 5)), 150);
  EXPECT_EQ(std::get<0>(notices_.back()), 2);

  // SAVE writes one .jpg under baseFolder and calls the notice once; two captures in all show that
  // each command takes its own screenshot.
  EXPECT_TRUE(execute(u"CLIENT:SAVE"));
  EXPECT_EQ(saved, 1);
  int files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(pictures.path()))
    if (entry.is_regular_file() && entry.path().extension() == ".jpg") ++files;
  EXPECT_EQ(files, 1);
  EXPECT_EQ(screen.captures, 2);
  EXPECT_EQ(capture.requests().size(), 1u) << "saving sends nothing";
}

// With the question cancelled there is no address, so SEND returns before capturing, and no notice
// is shown.
TEST_F(ClientModeGui, SendWithoutAnAddressTakesNoScreenshot) {
  FakeDiscovery silent("127.0.0.1", 0, "");
  FakeScreen::State screen;
  cTools tools(std::make_unique<FakeScreen>(screen));
  ClientOptions options = clientOptions(silent.port());
  options.tools = &tools;
  startClient(options);
  host_.add("frm_UIInput click but_Cancel");
  EXPECT_TRUE(execute(u"CLIENT:SEND"));
  EXPECT_EQ(screen.captures, 0);
  EXPECT_TRUE(notices_.empty());
  EXPECT_EQ(host_.log().size(), 1u) << "only the question";
}
