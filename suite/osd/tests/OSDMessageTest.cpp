// The message frame between client and engine, and the notice kinds.
#include "suite/osd/OSDMessage.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace vix;

// Writes a message into a frame and reads it back, with text holding line breaks, semicolons and
// equals signs.
TEST(OSDMessage, FrameReadsBackEveryValue) {
  cls_PropertyList message;
  message.value(u"COMMAND", Variant(), Variant(Text(u"SHOW")));
  message.value(u"TEXT", Variant(), Variant(Text(u"Grüße\r\nzweite Zeile; mit = Zeichen")));
  message.value(u"SECONDS", Variant(), Variant(int32_t{30}));
  message.value(u"FLAG", Variant(), Variant(true));
  const std::string frame = osdFrame(message);
  ASSERT_FALSE(frame.empty());
  EXPECT_EQ(frame.back(), '\0');
  // find returns the first 0 byte; matching the last index proves the frame contains no other.
  EXPECT_EQ(frame.find('\0'), frame.size() - 1) << "one 0 byte, at the end";

  cls_PropertyList read;
  // osdReadFrame takes the frame without its terminating 0 byte.
  ASSERT_TRUE(osdReadFrame(std::string_view(frame).substr(0, frame.size() - 1), read));
  EXPECT_EQ(read.Count(), 4);
  // Looked up as "command" though written as "COMMAND": property names match regardless of case.
  EXPECT_EQ(osdTextOf(read, u"command"), u"SHOW");
  EXPECT_EQ(osdTextOf(read, u"TEXT"), u"Grüße\r\nzweite Zeile; mit = Zeichen");
  EXPECT_EQ(osdNumberOf(read, u"SECONDS"), 30);
  EXPECT_TRUE(read.value(u"FLAG", Variant()).toBool());
  EXPECT_EQ(osdTextOf(read, u"MISSING"), u"");
  EXPECT_EQ(osdNumberOf(read, u"MISSING"), std::nullopt);
  // osdNumberOf gives nullopt both for a missing name and for a text that does not parse as a
  // number.
  EXPECT_EQ(osdNumberOf(read, u"TEXT"), std::nullopt) << "a text that is no number";
}

TEST(OSDMessage, FramesThatAreNoMessage) {
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"empty", ""},
      {"no property line", "just words\r\nmore words"},
      {"broken UTF-8", std::string("TEXT = \"a\xff\xfe\";")},
      {"a 0 byte inside", std::string("TEXT = \"a\";\0COMMAND = \"SHOW\";", 29)},
  };
  for (const auto& c : cases) {
    cls_PropertyList read;
    EXPECT_FALSE(osdReadFrame(c.text, read)) << c.name;
  }
}

// Kind 1 stays until withdrawn, kind 2 goes after its default seconds; 0, 3 and -1 have no entry.
TEST(OSDMessage, NoticeKinds) {
  const OSDNoticeKind* sending = osdNoticeKind(1);
  ASSERT_NE(sending, nullptr);
  EXPECT_EQ(Text(sending->text), u"Bildschirm wird gesendet \u2026");
  EXPECT_EQ(sending->defaultSeconds, 0) << "on screen until it is withdrawn";
  const OSDNoticeKind* sent = osdNoticeKind(2);
  ASSERT_NE(sent, nullptr);
  EXPECT_EQ(Text(sent->text), u"Bildschirm gesendet");
  EXPECT_GT(sent->defaultSeconds, 0);
  for (int32_t other : {0, 3, -1}) EXPECT_EQ(osdNoticeKind(other), nullptr) << other;
}

TEST(OSDMessage, StreamIsCutIntoFramesWhateverThePieces) {
  using R = OSDFrameReader::Result;
  // kMaxFrame - 1 bytes plus the terminating 0 is the longest frame the reader accepts; one byte
  // more without a 0 is overlong.
  const std::string big(osdmessage::kMaxFrame - 1, 'x');
  struct Case {
    const char* what;
    std::vector<std::string> pieces;
    std::vector<std::string> frames;
    R last;
  };
  const Case cases[] = {
      {"one frame in one piece", {std::string("a=1\0", 4)}, {"a=1"}, R::more},
      {"a frame in three pieces", {"a", "=", std::string("1\0", 2)}, {"a=1"}, R::more},
      {"two frames and the start of a third",
       {std::string("a\0b\0c", 5), std::string("\0", 1)},
       {"a", "b", "c"},
       R::more},
      {"empty frames", {std::string("\0\0", 2)}, {"", ""}, R::more},
      {"no 0 byte yet", {"abc"}, {}, R::more},
      {"the longest frame", {big, std::string("\0", 1)}, {big}, R::more},
      {"one byte more", {big, "y"}, {}, R::overlong},
      {"too long after a good frame", {std::string("ok\0", 3) + big + "y"}, {"ok"}, R::overlong},
  };
  for (const Case& c : cases) {
    OSDFrameReader reader;
    std::vector<std::string> got;
    // Stays more when no piece is fed, and keeps the result of the last piece otherwise.
    R last = R::more;
    for (const std::string& piece : c.pieces) {
      last = reader.feed(piece, [&](const std::string& pFrame) {
        got.push_back(pFrame);
        return true;
      });
      // After overlong or stopped, no further piece is fed to the reader.
      if (last != R::more) break;
    }
    EXPECT_EQ(got, c.frames) << c.what;
    EXPECT_EQ(last, c.last) << c.what;
  }
}

TEST(OSDMessage, StreamStopsWhenTheHandlerSaysSo) {
  // The handler drops the reader, as the engine does when a message's events ended the
  // connection: nothing after the stop may touch it.
  auto reader = std::make_unique<OSDFrameReader>();
  std::vector<std::string> got;
  const auto result = reader->feed(std::string("a\0b\0", 4), [&](const std::string& pFrame) {
    got.push_back(pFrame);
    // The handler destroys the reader mid-feed and returns false; feed must then report stopped
    // without touching itself, so "b" is never delivered.
    reader.reset();
    return false;
  });
  EXPECT_EQ(result, OSDFrameReader::Result::stopped);
  EXPECT_EQ(got, std::vector<std::string>{"a"});
}
