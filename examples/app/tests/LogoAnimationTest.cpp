#include "examples/app/LogoAnimation.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>

#include "winui/GifAnimation.h"

using namespace vix;
using namespace vix::example;

namespace {

// Every pixel of a decoded frame, checked against the drawn one.
void expectFrameIs(GifAnimation& pGif, int pIndex) {
  const QImage drawn = drawLogoFrame(pIndex);
  const std::vector<uint32_t>& canvas = pGif.frame(pIndex);
  int wrong = 0;
  for (int y = 0; y < kLogoHeight; ++y) {
    for (int x = 0; x < kLogoWidth; ++x) {
      const uint32_t level = drawn.constScanLine(y)[x];
      if (canvas[size_t(y * kLogoWidth + x)] != (0xFF000000u | level * 0x010101u)) ++wrong;
    }
  }
  EXPECT_EQ(wrong, 0) << "frame " << pIndex;
}

void expectLogo(const std::string& pBytes) {
  GifAnimation gif = GifAnimation::fromBytes(pBytes);
  EXPECT_EQ(gif.width(), kLogoWidth);
  EXPECT_EQ(gif.height(), kLogoHeight);
  ASSERT_EQ(gif.frameCount(), kLogoFrames);
  EXPECT_EQ(gif.loopCount(), std::optional<uint32_t>(0));  // loops without end
  EXPECT_EQ(gif.delays(), std::vector<int32_t>(kLogoFrames, kLogoDelay * 10));
  for (int n = 0; n < kLogoFrames; ++n) expectFrameIs(gif, n);
}

TEST(LogoAnimation, DecodesToTheDrawnFrames) {
  expectLogo(encodeLogo());
}

TEST(LogoAnimation, BuiltFileIsTheDrawnLogo) {
  std::ifstream in(VIX_EXAMPLE_LOGO, std::ios::binary);
  ASSERT_TRUE(in) << VIX_EXAMPLE_LOGO;
  expectLogo(std::string(std::istreambuf_iterator<char>(in), {}));
}

TEST(LogoAnimation, GreyOnTheSplashBackgroundWithCalmTextBands) {
  std::set<QImage::Format> formats;
  for (int n = 0; n < kLogoFrames; ++n) {
    const QImage frame = drawLogoFrame(n);
    formats.insert(frame.format());
    // The splash window's text lines lie above 38 and below 186 pixels.
    for (int y : {0, 20, 37, 187, 220, kLogoHeight - 1}) {
      for (int x = 0; x < kLogoWidth; ++x) ASSERT_EQ(frame.constScanLine(y)[x], kLogoBackground) << n;
    }
  }
  EXPECT_EQ(formats, std::set<QImage::Format>{QImage::Format_Grayscale8});
  EXPECT_NE(drawLogoFrame(0), drawLogoFrame(1));
  EXPECT_NE(drawLogoFrame(0), drawLogoFrame(kLogoFrames / 2));
}

}  // namespace
