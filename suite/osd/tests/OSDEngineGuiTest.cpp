// The engine in this process: its socket, its notices and its activity time, fed by the
// client of this process or of a second one (vix_osd_send).
#include "suite/osd/OSDEngine.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QSignalSpy>

#include <cstring>
#include <fstream>
#include <memory>
#include <vector>

#include "platform/forms/QtText.h"
#include "suite/core/CoreApp.h"
#include "suite/osd/OSDClient.h"
#include "suite/osd/OSDMessage.h"
#include "suite/osd/OSDNotice.h"
#include "suite/osd/tests/OSDTestSupport.h"
#include "testing/GuiApp.h"

using namespace vix;
using namespace vix::testing;

namespace {

// Upper limit for every waitFor on engine events, so a broken engine fails the test instead of
// hanging it.
constexpr auto kBound = std::chrono::seconds(10);

// The core clock stands still at a value the test sets, for the life of the object.
class ClockScope {
 public:
  // setSource returns the previous source, which the destructor puts back so later tests see the
  // real clock again.
  ClockScope() {
    old_ = core().time().setSource([this] { return now; });
  }
  ~ClockScope() { core().time().setSource(old_); }
  double now = 1000.0;

 private:
  CoreTime::Source old_;
};

class OSDEngineFixture : public ::testing::Test {
 protected:
  // Runs before each test body; runtime_ and clock_ are members, so their scopes already hold
  // while the body runs.
  void SetUp() override { useGuiApp(); }
  RuntimeFolderScope runtime_;
  ClockScope clock_;
};

// Builds a SHOW message with text, notice kind and seconds, as the engine reads it off the socket.
std::unique_ptr<cls_PropertyList> show(const Text& pText, int32_t pKind, int32_t pSeconds) {
  auto list = std::make_unique<cls_PropertyList>();
  list->value(osdmessage::kCommand, Variant(), Variant(Text(osdmessage::kShow)));
  list->value(osdmessage::kText, Variant(), Variant(pText));
  list->value(osdmessage::kKind, Variant(), Variant(pKind));
  list->value(osdmessage::kSeconds, Variant(), Variant(pSeconds));
  return list;
}

// pCommand is passed through as given, so tests can check that both "hide" and "HIDE" are
// understood.
std::unique_ptr<cls_PropertyList> hide(const Text& pCommand, int32_t pKind) {
  auto list = std::make_unique<cls_PropertyList>();
  list->value(osdmessage::kCommand, Variant(), Variant(pCommand));
  list->value(osdmessage::kKind, Variant(), Variant(pKind));
  return list;
}

}  // namespace

class OSDEngineGui : public OSDEngineFixture {};

TEST_F(OSDEngineGui, SocketOnlyForTheUserAndGoneAfterStop) {
  OSDEngine engine;
  engine.start();
  EXPECT_TRUE(engine.running());
  struct stat info {};
  ASSERT_EQ(::lstat(runtime_.socket().c_str(), &info), 0);
  EXPECT_TRUE(S_ISSOCK(info.st_mode));
  // Only the owner may read and write the socket; 07777 also masks out the setuid, setgid and
  // sticky bits.
  EXPECT_EQ(info.st_mode & 07777, 0600u);
  engine.stop();
  EXPECT_FALSE(engine.running());
  // After stop, lstat must fail because the socket file has been removed.
  EXPECT_NE(::lstat(runtime_.socket().c_str(), &info), 0);
}

TEST_F(OSDEngineGui, OneEngineAtATimeAndAStaleSocketIsReplaced) {
  {
    OSDEngine first;
    first.start();
    OSDEngine second;
    // The second start raises error 70 while the first engine is still serving the socket.
    EXPECT_EQ(errorNumberOf([&] { second.start(); }), 70);
    EXPECT_TRUE(first.running()) << "the refused start leaves the running engine alone";
  }
  // A socket file nobody answers on, as a killed engine leaves it.
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, runtime_.socket().c_str(), sizeof address.sun_path - 1);
  const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
  // Binding creates the socket file; closing it at once leaves a file that accepts no connection.
  ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ::close(s);
  OSDEngine engine;
  engine.start();
  EXPECT_TRUE(engine.running());
  engine.stop();
  // Something else under the socket's name is never removed.
  std::ofstream(runtime_.socket()) << "not ours";
  // A regular file under the socket name makes start raise 76, and the readFile check below shows
  // the file is left untouched.
  EXPECT_EQ(errorNumberOf([&] { engine.start(); }), 76);
  EXPECT_EQ(readFile(runtime_.socket()), "not ours");
}

TEST_F(OSDEngineGui, ActivityStartsAtTheStartAndFollowsMessagesAndNoticeEnds) {
  OSDEngine engine;
  // Before start, lastActivity is 0; start stamps it with the clock, 5000 here.
  EXPECT_EQ(engine.lastActivity(), 0);
  clock_.now = 5000.0;
  engine.start();
  EXPECT_EQ(engine.lastActivity(), 5000.0);

  // The spy is connected before the client sends, so the single message cannot be missed.
  QSignalSpy received(&engine, &OSDEngine::messageReceived);
  clock_.now = 5100.0;
  OSDClient client;
  ASSERT_TRUE(client.send(*show(u"eins", 3, 0)));
  ASSERT_TRUE(waitFor(kBound, [&] { return received.count() == 1; }));
  // The clock was moved to 5100 before sending, so this proves the message, not the start, set the
  // time.
  EXPECT_EQ(engine.lastActivity(), 5100.0);
  ASSERT_NE(engine.notice(), nullptr);

  clock_.now = 5200.0;
  // Closing the notice directly, not through a message, still advances lastActivity to 5200.
  engine.notice()->close();
  EXPECT_EQ(engine.lastActivity(), 5200.0) << "the end of a notice is activity";
  client.close();
}

TEST_F(OSDEngineGui, NoticesReplaceOneAnotherAndHideWithdrawsOnlyItsKind) {
  OSDEngine engine;
  engine.start();
  QSignalSpy received(&engine, &OSDEngine::messageReceived);
  OSDClient client;
  // Takes the count before sending and waits for it to grow, so each call waits for its own
  // message and not an earlier one.
  auto sendAndWait = [&](std::unique_ptr<cls_PropertyList> pList) {
    const int before = received.count();
    ASSERT_TRUE(client.send(*pList));
    ASSERT_TRUE(waitFor(kBound, [&] { return received.count() > before; }));
  };

  sendAndWait(show(u"erste", 1, 0));
  // QPointer turns null once the notice object is destroyed, which the wait further down relies
  // on.
  QPointer<OSDNotice> first = engine.notice();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->text(), QStringLiteral("erste"));
  EXPECT_TRUE(first->isVisible());
  EXPECT_TRUE(first->windowFlags() & Qt::FramelessWindowHint);
  EXPECT_TRUE(first->windowFlags() & Qt::WindowStaysOnTopHint);

  sendAndWait(show(u"zweite", 2, 0));
  ASSERT_NE(engine.notice(), nullptr);
  EXPECT_EQ(engine.notice()->text(), QStringLiteral("zweite"));
  // Polled rather than checked at once, because the old notice may be destroyed after the new
  // message's signal.
  EXPECT_TRUE(waitFor(kBound, [&] { return first.isNull(); })) << "the first notice is gone";

  // Hiding kind 1 while kind 2 is on screen must leave the kind 2 notice in place.
  sendAndWait(hide(u"hide", 1));
  ASSERT_NE(engine.notice(), nullptr) << "kind 1 withdrawn, kind 2 on screen stays";

  // Same command in upper case; it withdraws the kind 2 notice, leaving none.
  sendAndWait(hide(u"HIDE", 2));
  EXPECT_EQ(engine.notice(), nullptr);
  client.close();
}

TEST_F(OSDEngineGui, NoticeClosesItselfAfterItsSeconds) {
  OSDEngine engine;
  engine.start();
  QSignalSpy shown(&engine, &OSDEngine::noticeShown);
  OSDClient client;
  // One second of display; the second wait sees the engine drop the notice by itself within
  // kBound.
  ASSERT_TRUE(client.send(*show(u"kurz", 2, 1)));
  ASSERT_TRUE(waitFor(kBound, [&] { return shown.count() == 1; }));
  EXPECT_TRUE(waitFor(kBound, [&] { return engine.notice() == nullptr; }));
  client.close();
}

// Any process of the user may send a notice: its seconds, in milliseconds, once wrapped round the
// timer's range (4294968 seconds came out as 1.7 seconds), or were an overflow.
TEST_F(OSDEngineGui, SecondsBeyondATimersReachKeepTheNoticeOnScreen) {
  // 2147484 is the smallest count of seconds whose milliseconds (2147484000) exceed INT32_MAX
  // (2147483647); the others lie further beyond.
  std::vector<std::unique_ptr<OSDNotice>> notices;
  for (const int32_t seconds : {2147484, 4294968, INT32_MAX}) {
    notices.push_back(std::make_unique<OSDNotice>(QStringLiteral("lange"), 1, seconds));
    notices.back()->showNotice();
  }
  // Runs events for 2.5 seconds, longer than the 1.7 seconds that the wrapped value once gave.
  waitFor(std::chrono::milliseconds(2500));
  for (const auto& notice : notices) EXPECT_TRUE(notice->isVisible());
}

// A frame longer than any message ends its connection; the engine goes on with the next one.
TEST_F(OSDEngineGui, OverlongFrameEndsOnlyItsConnection) {
  OSDEngine engine;
  engine.start();
  QSignalSpy received(&engine, &OSDEngine::messageReceived);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, runtime_.socket().c_str(), sizeof address.sun_path - 1);
  // Non-blocking, so a full buffer makes send return at once instead of stalling the loop.
  const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
  ASSERT_EQ(::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  const std::string chunk(64 * 1024, 'x');
  size_t written = 0;
  bool reset = false;
  waitFor(kBound, [&] {
    // MSG_NOSIGNAL turns a write to the closed connection into EPIPE rather than a SIGPIPE that
    // would end the test process.
    const ssize_t n = ::send(s, chunk.data(), chunk.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) written += static_cast<size_t>(n);
    if (n < 0 && (errno == EPIPE || errno == ECONNRESET)) reset = true;
    return reset;
  });
  EXPECT_TRUE(reset) << "written " << written;
  // The engine may only cut the connection after more than kMaxFrame bytes without a 0 byte have
  // arrived.
  EXPECT_GE(written, osdmessage::kMaxFrame);
  ::close(s);
  // The overlong data produced no message at all.
  EXPECT_EQ(received.count(), 0);

  OSDClient client;
  // A fresh connection after the dropped one is still served.
  ASSERT_TRUE(client.send(*show(u"danach", 1, 0)));
  EXPECT_TRUE(waitFor(kBound, [&] { return received.count() == 1; }));
  client.close();
}

// Client and engine in two processes.
class OSDTransportGui : public OSDEngineFixture {};

TEST_F(OSDTransportGui, NoticeShownAndWithdrawnFromAnotherProcess) {
  OSDEngine engine;
  engine.start();
  QSignalSpy shown(&engine, &OSDEngine::noticeShown);
  QSignalSpy received(&engine, &OSDEngine::messageReceived);
  QStringList texts;
  QObject::connect(&engine, &OSDEngine::noticeShown, [&](OSDNotice* pNotice) { texts << pNotice->text(); });
  // Two steps in one sender: kind 1 shown for 30 seconds, then kind 1 withdrawn; exit code 0 means
  // both reached the engine.
  EXPECT_EQ(runSender({"notice", "1", "1", "30", "notice", "1", "0", "-1"}), 0);
  ASSERT_TRUE(waitFor(kBound, [&] { return received.count() == 2; }));
  // Two messages arrived but only the first showed a notice; the second withdrew it.
  EXPECT_EQ(shown.count(), 1);
  // A notice step carries no text of its own; the shown text is the one the kind table gives for
  // kind 1.
  EXPECT_EQ(texts, QStringList{toQString(osdNoticeKind(1)->text)});
  EXPECT_EQ(engine.notice(), nullptr) << "withdrawn";
}

TEST_F(OSDTransportGui, MessageWithCommandFromAnotherProcess) {
  OSDEngine engine;
  engine.start();
  QStringList commands;
  QObject::connect(&engine, &OSDEngine::messageReceived,
                   [&](const QString& pCommand) { commands << pCommand; });
  // A PING message is received too, but only SHOW puts its text on screen.
  EXPECT_EQ(runSender({"send", "PING", "nichts", "send", "SHOW", "Hallo Welt"}), 0);
  ASSERT_TRUE(waitFor(kBound, [&] { return commands.size() == 2; }));
  EXPECT_EQ(commands, (QStringList{"PING", "SHOW"}));
  ASSERT_NE(engine.notice(), nullptr);
  EXPECT_EQ(engine.notice()->text(), QStringLiteral("Hallo Welt"));
}

TEST_F(OSDTransportGui, SenderWithoutEngineEndsWithItsMessagesDropped) {
  // No engine is started here, so both steps fail and the sender exits with 1, not 2 (bad step) or
  // -1 (killed).
  EXPECT_EQ(runSender({"notice", "2", "1", "-1", "send", "SHOW", "x"}), 1);
}
