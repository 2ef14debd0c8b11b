// The example suite's animated logo "Libs\Shared\resources\ani\vixlogo_grey.gif", our own
// artwork drawn at build time: the letters VIX inside a ring of dots whose light runs round,
// in grey tones on the splash window's grey (&H808080), 257 x 249 pixels like the window.
//
// The calm bands at the top and the bottom keep the splash window's text lines readable. The
// frames are drawn with QPainter and stored as a looping GIF with one grey colour table; each
// frame after the first holds only the rectangle that changed and is not disposed.
#pragma once

#include <QImage>
#include <string>

namespace vix::example {

inline constexpr int kLogoWidth = 257;
inline constexpr int kLogoHeight = 249;
inline constexpr int kLogoFrames = 36;
inline constexpr int kLogoDelay = 5;  // hundredths of a second per frame
inline constexpr int kLogoBackground = 0x80;

// Frame n (0 to kLogoFrames - 1) as a grey picture (Format_Grayscale8).
QImage drawLogoFrame(int pFrame);

// The whole animation as GIF bytes.
std::string encodeLogo();

// Writes the GIF atomically (temporary name, then renamed); raises the file error on failure.
void writeLogo(const std::string& pNativePath);

}  // namespace vix::example
