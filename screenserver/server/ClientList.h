// The screenshot server's list of client addresses: one entry per address (dots written as
// "_"), in the order first seen, each with the date and time of that client's latest request.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/runtime/Text.h"

namespace vix::screenserver {

class ClientList {
 public:
  // Sets the entry's time, adding the entry when it is new (names compare exactly).
  void set(const Text& pName, double pWhen);
  int32_t count() const { return static_cast<int32_t>(entries_.size()); }
  // The entries in the order they were added.
  const std::vector<std::pair<Text, double>>& entries() const { return entries_; }
  // The time of the entry; 0 when there is none.
  double value(const Text& pName) const;

 private:
  std::vector<std::pair<Text, double>> entries_;
};

}  // namespace vix::screenserver
