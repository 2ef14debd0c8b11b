/*
 * Checks twips-to-pixel conversion at fifteen twips per pixel on both axes, with halves rounded to
 * even.
 */
#include "platform/forms/Twips.h"

#include <gtest/gtest.h>

using namespace vix::forms;

TEST(Twips, FifteenToAPixelRoundedHalfToEven) {
  struct Case {
    double twips;
    int pixels;
  };
  // 22.5 twips is 1.5 pixels and rounds to 2; 37.5 is 2.5 and also gives 2.
  for (const Case& c :
       {Case{0, 0}, Case{15, 1}, Case{22.5, 2}, Case{37.5, 2}, Case{5925, 395}, Case{-22.5, -2}})
    EXPECT_EQ(pixelsFromTwips(c.twips), c.pixels) << c.twips;
  EXPECT_EQ(twipsFromPixels(395), 5925);
  EXPECT_EQ(twipsPerPixelX(), 15);
  EXPECT_EQ(twipsPerPixelY(), 15);
}
