// Tiny GIF files for tests and benchmarks, written with the suite's GIF writer.
#pragma once

// The tests name disposal modes and extension codes by giflib's constants.
#include <gif_lib.h>

#include "winui/GifWriter.h"

namespace vix::testing {

using vix::GifFrameSpec;
using vix::GifPlan;
using vix::solidFrame;
using vix::writeGif;

}  // namespace vix::testing
