// The change notice of the listing models: every party that shows or follows a model (the
// control that paints it, the form whose handler reacts) adds a listener, called in order.
#pragma once

#include <functional>
#include <vector>

namespace vix::winpath {

class Listeners {
 public:
  void add(std::function<void()> listener) { listeners_.push_back(std::move(listener)); }
  void notify() const {
    // A listener may add another; the copy keeps the walk valid.
    const std::vector<std::function<void()>> now = listeners_;
    for (const auto& listener : now) listener();
  }

 private:
  std::vector<std::function<void()>> listeners_;
};

}  // namespace vix::winpath
