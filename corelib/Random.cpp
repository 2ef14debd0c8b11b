#include "corelib/Random.h"

#include <cmath>
#include <random>
#include <utility>

namespace vix {

namespace {

// Seeded once per process from the system's entropy; the sequence is never persisted.
double defaultDraw() {
  static std::mt19937_64 engine{std::random_device{}()};
  // generate_canonical may round up to 1 in some library versions; the range is half-open.
  const double u = std::generate_canonical<double, 53>(engine);
  return u < 1.0 ? u : std::nextafter(1.0, 0.0);
}

std::function<double()>& currentSource() {
  static std::function<double()> source = defaultDraw;
  return source;
}

}  // namespace

double randomNumber() {
  return currentSource()();
}

RandomSourceOverride::RandomSourceOverride(std::function<double()> pSource)
    : previous_(std::exchange(currentSource(), std::move(pSource))) {}

RandomSourceOverride::~RandomSourceOverride() {
  currentSource() = std::move(previous_);
}

}  // namespace vix
