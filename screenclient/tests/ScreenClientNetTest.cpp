// The client window's send through the real upload to a LumScreenServer process on a free
// port of 127.0.0.1, with a recording relay between them: the stored file is byte for byte
// the file part that went over the wire, which is the picture the window encoded.
#include <gtest/gtest.h>

#include <QApplication>

#include <memory>
#include <string>
#include <vector>

#include "platform/forms/Application.h"
#include "screenclient/frm_AppClient.h"
#include "screenclient/tests/RecordingRelay.h"
#include "screenclient/tests/RunningScreenServer.h"
#include "testing/ServerShotSupport.h"

namespace vix::screenclient {
namespace {

using namespace std::chrono_literals;

// Each test builds a real frm_AppClient offscreen whose screen, monitors and hooks are fakes
// recording into the fields below, so only the upload is real.
class ScreenClientNet : public ::testing::Test {
 protected:
  void SetUp() override { forms::startOffscreen(); }

  std::unique_ptr<frm_AppClient> make(const Text& pAddress) {
    AppClientContext context;
    // The fake screen is built from screen_, so a test sets screen_ before calling make.
    context.screen = std::make_shared<testing::FakeScreen>(screen_);
    context.monitors = [] {
      // A single 320 by 200 monitor at the origin, which is why the stored picture is expected to
      // decode to 320 by 200.
      return CoreMonitors({std::make_shared<CoreMonitor>(u"ONE", 0, 0, 320, 200, true)});
    };
    // A send that reached the server is expected to give one notice; a failed one gives none.
    context.notice = [this] { ++notices_; };
    // A failed send is expected to leave exactly one message here.
    context.message = [this](const Text& pText) { messages_.push_back(pText); };
    context.topmost = [](QWidget*, bool) {};
    context.end = [] {};
    auto form = std::make_unique<frm_AppClient>(pAddress, std::move(context));
    EXPECT_TRUE(form->start());
    return form;
  }

  testing::FakeScreen::State screen_;
  int notices_ = 0;
  std::vector<Text> messages_;
};

TEST_F(ScreenClientNet, TheServerStoresExactlyThePictureSent) {
  testing::RunningScreenServer server;
  ASSERT_TRUE(server.start());
  // The relay forwards to the server's port and records the request, so the form is pointed at the
  // relay, not the server.
  testing::RecordingRelay relay(server.port());
  screen_.colour = qRgb(200, 30, 90);
  screen_.mouseX = 160;
  screen_.mouseY = 100;
  auto form = make(u"http://127.0.0.1:" + fromUtf8(std::to_string(relay.port())) + u"/send");
  EXPECT_EQ(form->SERVERIP, u"127.0.0.1:" + fromUtf8(std::to_string(relay.port())));

  form->SCREENSHOT();
  EXPECT_EQ(notices_, 1);
  EXPECT_TRUE(messages_.empty());
  // Waits up to 5 s for the stored file to hold at least one byte before anything is compared.
  ASSERT_TRUE(testing::fileArrives(server.storedPicture(), 5s));

  const std::string request = relay.sent();
  // rfind from position 0 can only match at the start, so this checks that the request begins with
  // the POST line.
  EXPECT_EQ(request.rfind("POST /send HTTP/1.0\r\n", 0), 0u);
  EXPECT_NE(request.find(
                "Content-Disposition: form-data; name=\"dat_File\"; filename=\"lum-screenshot-sender.jpg\""),
            std::string::npos);
  const std::string part = testing::filePartOf(request);
  ASSERT_FALSE(part.empty());
  // The bytes on the wire, the JPEG the window encoded and the server's file must all be equal.
  EXPECT_EQ(part, form->lastJpeg());
  EXPECT_TRUE(part == testing::readFile(server.storedPicture()));
  const testing::Decoded stored = testing::decodeJpeg(testing::readFile(server.storedPicture()));
  EXPECT_EQ(stored.width, 320);
  EXPECT_EQ(stored.height, 200);
  EXPECT_EQ(server.stop(), 0);
}

TEST_F(ScreenClientNet, NoServerOnThePortIsAFailedSend) {
  // freePort binds a socket and closes it again, so nothing of this test listens on that port.
  const uint16_t nobody = testing::RecordingRelay::freePort();
  auto form = make(u"127.0.0.1:" + fromUtf8(std::to_string(nobody)));
  form->SCREENSHOT();
  EXPECT_EQ(notices_, 0);
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0], u"Bildschirm konnte nicht gesendet werden!");
  // After the failure the form is no longer busy, so another send could start.
  EXPECT_FALSE(form->busy());
}

}  // namespace
}  // namespace vix::screenclient
