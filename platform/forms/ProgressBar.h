// A progress bar with the common control's rules: minimum, maximum and position are
// single-precision numbers; the minimum must stay below the maximum and the position within
// both, or the setting fails with "invalid property value" (380) and changes nothing.
//
// Use: bar->setMax(10.0f); bar->setValue(10.0f) shows a full bar; setValue(11.0f) throws.
#pragma once

#include <QProgressBar>

namespace vix::forms {

class ProgressBar : public QProgressBar {
  Q_OBJECT

 public:
  explicit ProgressBar(QWidget* parent = nullptr);

  float min() const { return min_; }
  float max() const { return max_; }
  float value() const { return value_; }
  // A position outside the new range moves to its nearer end, as the control does.
  void setMin(float value);
  void setMax(float value);
  void setValue(float value);

 private:
  void display();

  float min_ = 0;
  float max_ = 100;
  float value_ = 0;
};

}  // namespace vix::forms
