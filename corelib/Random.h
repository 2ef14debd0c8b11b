// The program's one shared pseudo-random generator: uniform numbers in [0, 1) for the
// members that draw at random. Tests replace the source for a scope to fix the draws.
#pragma once

#include <functional>

namespace vix {

// The next uniform number in [0, 1) from the current source.
double randomNumber();

// While an override lives, randomNumber() takes its numbers from the given source; the previous
// source comes back when it ends. Sources are not required to stay inside [0, 1):
// callers clamp what they draw.
class RandomSourceOverride {
 public:
  explicit RandomSourceOverride(std::function<double()> pSource);
  ~RandomSourceOverride();
  RandomSourceOverride(const RandomSourceOverride&) = delete;
  RandomSourceOverride& operator=(const RandomSourceOverride&) = delete;

 private:
  std::function<double()> previous_;
};

}  // namespace vix
