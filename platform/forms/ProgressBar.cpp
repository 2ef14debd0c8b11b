/*
 * Holds the range and position as floats and shows the position on a Qt bar fixed to 0..kSteps, so
 * fractional ranges still display finely. Each setter checks its rule, stores the value, clamps
 * the position into the range and redraws through display().
 */
#include "platform/forms/ProgressBar.h"

#include <cmath>

#include "platform/runtime/Error.h"

namespace vix::forms {

namespace {
// Qt's bar counts in whole steps; this many steps show a fraction finely enough.
constexpr int kSteps = 10000;
}  // namespace

ProgressBar::ProgressBar(QWidget* parent) : QProgressBar(parent) {
  QProgressBar::setRange(0, kSteps);
  setTextVisible(false);
  display();
}

void ProgressBar::setMin(float value) {
  // A failing check raises before any member changes.
  if (!std::isfinite(value) || !(value < max_)) vix::raise(err::kInvalidPropertyValue);
  min_ = value;
  if (value_ < min_) value_ = min_;
  display();
}

void ProgressBar::setMax(float value) {
  if (!std::isfinite(value) || !(value > min_)) vix::raise(err::kInvalidPropertyValue);
  max_ = value;
  if (value_ > max_) value_ = max_;
  display();
}

void ProgressBar::setValue(float value) {
  // Written as a negation so that a NaN position fails the check too.
  if (!(value >= min_ && value <= max_)) vix::raise(err::kInvalidPropertyValue);
  value_ = value;
  display();
}

void ProgressBar::display() {
  // min_ < max_ always holds, so the divisor is positive; e.g. min 0, max 10 and value 2.5 give
  // share 0.25 and Qt step 2500.
  const double share = (static_cast<double>(value_) - min_) / (static_cast<double>(max_) - min_);
  QProgressBar::setValue(static_cast<int>(std::lround(share * kSteps)));
}

}  // namespace vix::forms
