#include "winui/cls_GIFPlayer.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <chrono>
#include <fstream>
#include <memory>

#include "platform/forms/Application.h"
#include "platform/forms/PictureBox.h"
#include "platform/runtime/Pump.h"
#include "platform/winpath/WinPath.h"
#include "testing/TestFiles.h"
#include "testing/TestGif.h"

using namespace vix;
using namespace vix::testing;

namespace {

// Colour index i of the test files' table shows as kShown[i].
const QRgb kShown[] = {qRgb(0, 0, 0), qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(255, 255, 255)};

// A player connected to a picture box; the timer never ticks on its own here because no
// events run, so each test ticks it by hand and reads what the player asked of it.
class GIFPlayerGui : public ::testing::Test {
 protected:
  void SetUp() override {
    forms::startOffscreen();
    box_ = std::make_unique<forms::PictureBox>();
    box_->resize(7, 3);
    box_->setBackColor(QColor(10, 20, 30));
  }
  // A file of frames in one colour each (index i: kShown[i]).
  Text gif(const std::string& name, const std::vector<int>& delays, std::optional<int> loop,
           std::vector<uint8_t> colours = {}) {
    GifPlan plan;
    plan.width = 4;
    plan.height = 2;
    plan.colors = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
    for (size_t i = 0; i < delays.size(); ++i) {
      plan.frames.push_back(solidFrame(4, 2, colours.empty() ? uint8_t(i % 5) : colours[i], delays[i]));
    }
    plan.loopCount = loop;
    std::ofstream(scratch_.at(name), std::ios::binary) << writeGif(plan);
    return winpath::toWindows(scratch_.at(name));
  }
  QRgb shown() const { return box_->image().pixel(1, 1); }
  forms::Timer& timer() { return *player_.timerForm()->tmr_Timer; }
  bool ticking() { return timer().isEnabled() && timer().interval() > 0; }
  // The colours drawn by n ticks.
  std::vector<QRgb> tick(int n) {
    std::vector<QRgb> seen;
    for (int i = 0; i < n; ++i) {
      Q_EMIT timer().tick();
      seen.push_back(shown());
    }
    return seen;
  }

  ScratchFolder scratch_{"gifplayer"};
  std::unique_ptr<forms::PictureBox> box_;
  cls_GIFPlayer player_;
};

}  // namespace

TEST_F(GIFPlayerGui, ConnectMakesALoadedTimerForm) {
  EXPECT_EQ(player_.timerForm(), nullptr);
  player_.CONNECT(box_.get());
  ASSERT_NE(player_.timerForm(), nullptr);
  EXPECT_EQ(player_.timerForm()->formName(), "frm_Timer");
  EXPECT_FALSE(player_.timerForm()->isVisible());
  EXPECT_EQ(timer().interval(), 100);
  EXPECT_TRUE(timer().isEnabled());
  // A tick before anything is loaded draws nothing and stops the timer.
  const QRgb before = shown();
  tick(1);
  EXPECT_EQ(shown(), before);
  EXPECT_FALSE(timer().isEnabled());

  QLabel label;
  EXPECT_EQ(errorNumberOf([&] { player_.CONNECT(&label); }), 13);
  EXPECT_EQ(errorNumberOf([&] { player_.CONNECT(nullptr); }), 91);
}

TEST_F(GIFPlayerGui, LoadDrawsTheFirstFrameAndTakesItsSize) {
  player_.CONNECT(box_.get());
  EXPECT_TRUE(player_.LOAD(gif("a.gif", {10, 20, 30}, std::nullopt), false, true));
  EXPECT_EQ(box_->width(), 4);
  EXPECT_EQ(box_->height(), 2);
  EXPECT_EQ(shown(), kShown[0]);
  EXPECT_FALSE(timer().isEnabled()) << "no autoplay";
  EXPECT_TRUE(player_.LOOPING);
  player_.PLAY();
  EXPECT_EQ(timer().interval(), 100) << "the delay of the frame on show";
  EXPECT_TRUE(timer().isEnabled());
  box_->resize(9, 9);
  EXPECT_EQ(tick(1), std::vector<QRgb>{kShown[1]});
  EXPECT_EQ(box_->size(), QSize(4, 2)) << "the box takes the image's size at every frame";
  EXPECT_EQ(timer().interval(), 200);
}

TEST_F(GIFPlayerGui, SingleFramesAndZeroDelaysStay) {
  player_.CONNECT(box_.get());
  EXPECT_TRUE(player_.LOAD(gif("one.gif", {50}, 3, {2}), true, false));
  EXPECT_EQ(shown(), kShown[2]);
  EXPECT_FALSE(timer().isEnabled()) << "one frame never starts, autoplay or not";
  player_.PLAY();
  EXPECT_EQ(shown(), kShown[2]);
  EXPECT_EQ(timer().interval(), 0);
  EXPECT_FALSE(ticking());

  EXPECT_TRUE(player_.LOAD(gif("zero.gif", {0, 10}, std::nullopt), true, false));
  EXPECT_EQ(shown(), kShown[0]);
  EXPECT_EQ(timer().interval(), 0) << "a delay of 0 stays on its frame";
  EXPECT_FALSE(ticking());
}

TEST_F(GIFPlayerGui, LoopCountsAndLooping) {
  player_.CONNECT(box_.get());
  const QRgb r = kShown[0], g = kShown[1], b = kShown[2];
  // Loop count 2 without LOOPING: three full passes, then frame 0 and the timer stops.
  EXPECT_TRUE(player_.LOAD(gif("two.gif", {10, 10, 10}, 2), true, false));
  EXPECT_EQ(shown(), r);
  EXPECT_EQ(tick(8), (std::vector<QRgb>{g, b, r, g, b, r, g, b}));
  EXPECT_TRUE(ticking());
  EXPECT_EQ(tick(1), std::vector<QRgb>{r});
  EXPECT_FALSE(timer().isEnabled());
  // PLAY goes on from frame 1 with the passes refilled.
  player_.PLAY();
  EXPECT_EQ(shown(), g);
  EXPECT_TRUE(ticking());

  // With LOOPING it never ends.
  EXPECT_TRUE(player_.LOAD(gif("two.gif", {10, 10, 10}, 2), true, true));
  EXPECT_EQ(tick(30).back(), r);
  EXPECT_TRUE(ticking());

  // Without a loop count it repeats without end, and so does loop count 0.
  for (std::optional<int> loop : {std::optional<int>(), std::optional<int>(0)}) {
    EXPECT_TRUE(player_.LOAD(gif("endless.gif", {10, 10}, loop), true, false));
    EXPECT_EQ(tick(41).back(), g);
    EXPECT_TRUE(ticking());
  }
}

TEST_F(GIFPlayerGui, PauseStopAndPlay) {
  player_.CONNECT(box_.get());
  const QRgb r = kShown[0], g = kShown[1], b = kShown[2], w = kShown[3];
  EXPECT_TRUE(player_.LOAD(gif("four.gif", {10, 20, 30, 40}, std::nullopt), true, true));
  EXPECT_EQ(tick(1), std::vector<QRgb>{g});
  player_.PAUSE();
  EXPECT_FALSE(timer().isEnabled());
  EXPECT_EQ(shown(), g);
  player_.PLAY();  // the frame after the one on show
  EXPECT_EQ(shown(), b);
  EXPECT_EQ(timer().interval(), 300);
  player_.STOPPLAYBACK();
  EXPECT_EQ(shown(), r);
  EXPECT_FALSE(timer().isEnabled());
  player_.PLAY();
  EXPECT_EQ(shown(), r);
  EXPECT_EQ(tick(3), (std::vector<QRgb>{g, b, w}));
}

TEST_F(GIFPlayerGui, WhatCannotBeLoadedChangesNothing) {
  const Text good = gif("good.gif", {10, 10}, std::nullopt);
  // Before CONNECT only LOOPING is set.
  EXPECT_FALSE(player_.LOAD(good, true, true));
  EXPECT_TRUE(player_.LOOPING);
  EXPECT_EQ(box_->size(), QSize(7, 3));

  player_.CONNECT(box_.get());
  EXPECT_TRUE(player_.LOAD(good, false, false));
  const QImage before = box_->image().copy();
  EXPECT_FALSE(player_.LOAD(good + u".missing", true, true));
  EXPECT_FALSE(player_.LOOPING) << "a missing file leaves LOOPING too";
  EXPECT_EQ(box_->image(), before);

  // A file that promises a canvas of 65535 x 65535 is refused before anything is drawn.
  std::string huge = writeGif([] {
    GifPlan s;
    s.width = 1;
    s.height = 1;
    s.frames = {solidFrame(1, 1, 1, 0)};
    s.frames[0].control = false;
    return s;
  }());
  huge[6] = huge[7] = huge[8] = huge[9] = char(0xFF);
  std::ofstream(scratch_.at("huge.gif"), std::ios::binary) << huge;
  EXPECT_FALSE(player_.LOAD(winpath::toWindows(scratch_.at("huge.gif")), true, true));
  EXPECT_EQ(box_->image(), before);
  EXPECT_FALSE(timer().isEnabled());
  std::ofstream(scratch_.at("broken.gif"), std::ios::binary) << "GIF89a broken";
  EXPECT_FALSE(player_.LOAD(winpath::toWindows(scratch_.at("broken.gif")), true, true));
  EXPECT_EQ(box_->image(), before);
}

TEST_F(GIFPlayerGui, TransparentPixelsShowTheBackColour) {
  GifPlan plan;
  plan.width = 2;
  plan.height = 1;
  plan.frames = {solidFrame(2, 1, 1, 0)};
  plan.frames[0].pixels = {1, 0};
  plan.frames[0].transparent = 0;
  std::ofstream(scratch_.at("t.gif"), std::ios::binary) << writeGif(plan);
  player_.CONNECT(box_.get());
  EXPECT_TRUE(player_.LOAD(winpath::toWindows(scratch_.at("t.gif"))));
  EXPECT_EQ(box_->image().pixel(0, 0), qRgb(255, 0, 0));
  EXPECT_EQ(box_->image().pixel(1, 0), qRgb(10, 20, 30));
}

TEST_F(GIFPlayerGui, ASecondConnectEndsTheFirstTimer) {
  player_.CONNECT(box_.get());
  QPointer<frm_Timer> first = player_.timerForm();
  player_.CONNECT(box_.get());
  EXPECT_TRUE(first.isNull()) << "the first timer form is gone, so it cannot call back";
  EXPECT_NE(player_.timerForm(), nullptr);
}

TEST_F(GIFPlayerGui, TheTimerPlaysWhileEventsRun) {
  player_.CONNECT(box_.get());
  EXPECT_TRUE(player_.LOAD(gif("run.gif", {1, 1, 1}, 1), true, false));  // two passes of 10 ms frames
  // Bounded: the passes end, the timer stops and frame 0 is on show again.
  EXPECT_TRUE(waitFor(std::chrono::seconds(10), [&] { return !timer().isEnabled(); }));
  EXPECT_EQ(shown(), kShown[0]);
}
