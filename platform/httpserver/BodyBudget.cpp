/*
 * Keeps a shared byte budget for request bodies, and each request's share of it, which is grown by
 * cover and given back by release.
 */
#include "platform/httpserver/BodyBudget.h"

namespace vix::httpserver {

bool BodyBudget::take(int64_t bytes) {
  // Comparing against limit_ - held_ keeps held_ + bytes from overflowing.
  if (bytes < 0 || bytes > limit_ - held_) return false;
  held_ += bytes;
  return true;
}

void BodyBudget::give(int64_t bytes) {
  // Giving back more than is held clamps held_ at zero.
  held_ = bytes > held_ ? 0 : held_ - bytes;
}

bool BodyShare::cover(int64_t bytes) {
  if (bytes <= size_) return true;
  if (!budget_.take(bytes - size_)) return false;
  size_ = bytes;
  return true;
}

void BodyShare::release() {
  budget_.give(size_);
  size_ = 0;
}

}  // namespace vix::httpserver
