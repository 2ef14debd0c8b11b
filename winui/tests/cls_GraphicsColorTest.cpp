/*
 * Checks cls_GraphicsColor's colour arithmetic: brightening, darkening, mixing, resolving system
 * colours, splitting into channels and cycling through a fixed set of colours. Colours are packed
 * with red in the low byte, and the top bit marks a system colour whose index sits in the low
 * bits. The results show round-half-to-even rounding, clamping of each channel to 0..255, and
 * error 6 when an intermediate value overflows. Shift keeps state per object, so calls on one
 * object depend on their order.
 */
#include "winui/cls_Graphics.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>

#include "testing/TestFiles.h"

using namespace vix;
using vix::testing::errorNumberOf;

namespace {

constexpr int32_t rgb(int32_t r, int32_t g, int32_t b) {
  // Red in bits 0-7, green in 8-15 and blue in 16-23, e.g. rgb(1, 2, 3) is 0x030201.
  return r | (g << 8) | (b << 16);
}
constexpr int32_t grey(int32_t v) {
  return rgb(v, v, v);
}
constexpr int32_t kSystem = static_cast<int32_t>(0x80000000u);

}  // namespace

TEST(GraphicsColor, EdgeCases) {
  cls_Graphics graphics;
  cls_GraphicsColor& c = graphics.Color();
  // Color() hands back the same object on every call.
  EXPECT_EQ(&c, &graphics.Color()) << "one part per container";
  struct Case {
    const char* what;
    std::function<int32_t()> call;
    int32_t expected;  // a colour, or the error number when `error` is set
    bool error = false;
  };
  // Worked rows: BRIGHTER by 20 scales 100 to 120 and 200 to 240, while a zero channel becomes
  // 2.55 * 20 = 51; an intermediate of 1 * 32767 still clamps to 255, but 32768 raises error 6.
  // DARKER by 20 gives 100 * 0.8 = 80. MIX at 150 moves past the second colour: 200 * 1.5 = 300,
  // clamped to 255, and 10 * 1.5 = 15.
  const Case cases[] = {
      {"brighter 100,0,200 by 20", [&] { return c.BRIGHTER(rgb(100, 0, 200)); }, rgb(120, 51, 240)},
      {"brighter grey 200 by 50: 300 is 255", [&] { return c.BRIGHTER(grey(200), 50); }, grey(255)},
      {"brighter black by 1: 2.55 rounds to 3", [&] { return c.BRIGHTER(0, 1); }, grey(3)},
      {"brighter 5 by 10: 5.5 rounds to the even 6", [&] { return c.BRIGHTER(grey(5), 10); }, grey(6)},
      {"brighter 25 by 10: 27.5 rounds to the even 28", [&] { return c.BRIGHTER(grey(25), 10); }, grey(28)},
      {"brighter by -150: negative becomes 0", [&] { return c.BRIGHTER(rgb(100, 0, 0), -150); }, 0},
      {"brighter to exactly 32767 is still a channel", [&] { return c.BRIGHTER(grey(1), 3276600); },
       grey(255)},
      {"brighter to 32768 overflows", [&] { return c.BRIGHTER(grey(1), 3276700); }, 6, true},
      {"brighter beyond 32767 overflows", [&] { return c.BRIGHTER(grey(200), 20000); }, 6, true},
      {"brighter by NaN overflows", [&] { return c.BRIGHTER(grey(1), std::nan("")); }, 6, true},
      {"darker grey 5 by 50: 2.5 rounds to the even 2", [&] { return c.DARKER(grey(5), 50); }, grey(2)},
      {"darker grey 7 by 50: 3.5 rounds to the even 4", [&] { return c.DARKER(grey(7), 50); }, grey(4)},
      {"darker by 150 gives black", [&] { return c.DARKER(rgb(255, 128, 1), 150); }, 0},
      {"darker by default 20", [&] { return c.DARKER(rgb(100, 200, 50)); }, rgb(80, 160, 40)},
      {"darker by -500 saturates", [&] { return c.DARKER(grey(100), -500); }, grey(255)},
      {"mix black and white at 50: 127.5 rounds to 128", [&] { return c.MIX(0, 50, grey(255)); }, grey(128)},
      {"mix at 0 is the first", [&] { return c.MIX(rgb(1, 2, 3), 0, rgb(200, 100, 50)); }, rgb(1, 2, 3)},
      {"mix at 100 is the second", [&] { return c.MIX(rgb(1, 2, 3), 100, rgb(200, 100, 50)); },
       rgb(200, 100, 50)},
      {"mix at 150 beyond the second", [&] { return c.MIX(0, 150, rgb(100, 200, 10)); }, rgb(150, 255, 15)},
      {"mix at -50: negative channels become 0", [&] { return c.MIX(grey(10), -50, grey(110)); }, 0},
      {"mix product beyond 32 bits overflows", [&] { return c.MIX(0, 2147483647, grey(255)); }, 6, true},
      {"mix of system colours", [&] { return c.MIX(kSystem | 5, 50, kSystem | 8); }, grey(128)},
      {"real of a plain colour", [&] { return c.REAL(rgb(1, 2, 3)); }, rgb(1, 2, 3)},
      {"real drops the bits above blue", [&] { return c.REAL(0x01123456); }, 0x123456},
      {"real of button face", [&] { return c.REAL(kSystem | 15); }, rgb(212, 208, 200)},
      {"real of the desktop", [&] { return c.REAL(kSystem | 1); }, rgb(58, 110, 165)},
      {"real of the menu bar, the last index", [&] { return c.REAL(kSystem | 30); }, rgb(212, 208, 200)},
      {"real of an unknown index is black", [&] { return c.REAL(kSystem | 31); }, 0},
      {"brighter of a system colour", [&] { return c.BRIGHTER(kSystem | 16, 50); }, grey(192)},
  };
  for (const Case& k : cases) {
    if (k.error) {
      EXPECT_EQ(errorNumberOf([&] { k.call(); }), k.expected) << k.what;
    } else {
      // Starts at -1 so a call that never returns cannot pass as a real colour.
      int32_t got = -1;
      EXPECT_EQ(errorNumberOf([&] { got = k.call(); }), 0) << k.what;
      EXPECT_EQ(got, k.expected) << k.what;
    }
  }
}

TEST(GraphicsColor, SplitResolvesSystemColours) {
  cls_GraphicsColor c;
  int32_t r = -1, g = -1, b = -1;
  c.SPLIT(rgb(10, 20, 30), r, g, b);
  EXPECT_EQ((std::array{r, g, b}), (std::array{10, 20, 30}));
  // System colours are split into the channels of their resolved colour, not of the index bits.
  c.SPLIT(kSystem | 24, r, g, b);  // tooltip background
  EXPECT_EQ((std::array{r, g, b}), (std::array{255, 255, 225}));
  c.SPLIT(kSystem | 2, r, g, b);  // active caption
  EXPECT_EQ((std::array{r, g, b}), (std::array{10, 36, 106}));
}

TEST(GraphicsColor, ShiftCyclesThroughFourColours) {
  cls_GraphicsColor c;
  const int32_t lightBlue = 0xFF0000, lightRed = 0x0000FF, green = 0x008000, black = 0;
  EXPECT_EQ(c.Shift(), lightBlue);
  EXPECT_EQ(c.Shift(), lightRed);
  EXPECT_EQ(c.Shift(), green);
  EXPECT_EQ(c.Shift(), black);
  EXPECT_EQ(c.Shift(), lightBlue);
  // A colour outside the cycle restarts it at the first colour, while a colour inside it gives the
  // next one, so green leads to black.
  EXPECT_EQ(c.Shift(rgb(1, 2, 3)), lightBlue) << "outside the cycle";
  EXPECT_EQ(c.Shift(green), black);
  EXPECT_EQ(c.Shift(), lightBlue) << "goes on from the colour returned last";
  cls_GraphicsColor other;
  EXPECT_EQ(other.Shift(), lightBlue) << "state per object";
}
