// Shared pieces of the capture tests: a JPEG decoded to RGB, a screen of the test's own with
// a known picture and mouse, and the fields of one tick.
#pragma once

#include <turbojpeg.h>

#include <QImage>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "screenserver/shot/ServerShot.h"
#include "screenserver/shot/ShotScreen.h"

namespace vix::testing {
using namespace vix::screenserver;

struct Decoded {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> rgb;
  QRgb at(int x, int y) const {
    const size_t i = (size_t(y) * size_t(width) + size_t(x)) * 3;
    return qRgb(rgb[i], rgb[i + 1], rgb[i + 2]);
  }
};

inline Decoded decodeJpeg(const std::string& pJpeg) {
  Decoded d;
  tjhandle h = tjInitDecompress();
  int subsampling = 0, colorspace = 0;
  auto* data = reinterpret_cast<const unsigned char*>(pJpeg.data());
  if (tjDecompressHeader3(h, data, pJpeg.size(), &d.width, &d.height, &subsampling, &colorspace) == 0) {
    d.rgb.resize(size_t(d.width) * size_t(d.height) * 3);
    if (tjDecompress2(h, data, pJpeg.size(), d.rgb.data(), d.width, 0, d.height, TJPF_RGB, 0) != 0) d = {};
  }
  tjDestroy(h);
  return d;
}

// Within a JPEG's tolerance of the colour.
inline bool nearColour(QRgb pGot, QRgb pWant, int pTolerance = 24) {
  return std::abs(qRed(pGot) - qRed(pWant)) <= pTolerance &&
         std::abs(qGreen(pGot) - qGreen(pWant)) <= pTolerance &&
         std::abs(qBlue(pGot) - qBlue(pWant)) <= pTolerance;
}

inline bool isJfif(const std::string& pJpeg) {
  return pJpeg.size() > 11 && pJpeg.compare(0, 2, "\xFF\xD8") == 0 &&
         pJpeg.compare(6, 5, std::string("JFIF\0", 5)) == 0;
}

// A screen whose copies are one colour and whose mouse stands where the test puts it.
class FakeScreen : public screenserver::ShotScreen {
 public:
  struct State {
    int32_t desktop = 1;
    bool captureWorks = true;
    QRgb colour = qRgb(0, 160, 0);
    int32_t mouseX = -1000;
    int32_t mouseY = -1000;
    int captures = 0;
    QRect lastRect;
    std::function<void()> duringCapture;
    Text failure = u"Xwayland liefert nur ein schwarzes Bild";  // the reason of a failed copy
    Text notice;  // why the copies are single screenshots; empty for the chosen way
  };
  explicit FakeScreen(State& prState) : s_(prState) {}

  int32_t desktop() override { return s_.desktop; }
  bool capture(int pLeft, int pTop, int pWidth, int pHeight, QImage& prSurface) override {
    ++s_.captures;
    s_.lastRect = QRect(pLeft, pTop, pWidth, pHeight);
    if (s_.duringCapture) s_.duringCapture();
    if (!s_.captureWorks) return false;
    if (prSurface.size() != QSize(pWidth, pHeight)) prSurface = QImage(pWidth, pHeight, QImage::Format_RGB32);
    prSurface.fill(s_.colour);
    return true;
  }
  int32_t mouseX() override { return s_.mouseX; }
  int32_t mouseY() override { return s_.mouseY; }
  Text failure() const override { return s_.captureWorks ? Text() : s_.failure; }
  Text notice() const override { return s_.notice; }

 private:
  State& s_;
};

}  // namespace vix::testing
