// What the request bodies being received may hold together, over every connection of one
// server, and the part of it that one request's body holds, so that many clients each within
// their own body limit cannot together fill the memory.
#pragma once

#include <cstdint>

namespace vix::httpserver {

class BodyBudget {
 public:
  explicit BodyBudget(int64_t limit) : limit_(limit) {}
  BodyBudget(const BodyBudget&) = delete;
  BodyBudget& operator=(const BodyBudget&) = delete;

  // A lower limit than what is held refuses every further take until enough is given back.
  void setLimit(int64_t limit) { limit_ = limit; }
  int64_t limit() const { return limit_; }
  int64_t held() const { return held_; }
  // Takes `bytes` more; false, and nothing taken, when they would pass the limit.
  bool take(int64_t bytes);
  void give(int64_t bytes);

 private:
  int64_t limit_;
  int64_t held_ = 0;
};

// One request body's part of the budget; it is given back whole by release() and when the
// share ends, so a closed connection never keeps any.
class BodyShare {
 public:
  explicit BodyShare(BodyBudget& budget) : budget_(budget) {}
  ~BodyShare() { release(); }
  BodyShare(const BodyShare&) = delete;
  BodyShare& operator=(const BodyShare&) = delete;

  // Grows the share to cover `bytes` in all; false, and the share as it was, when the budget
  // cannot give the difference.
  bool cover(int64_t bytes);
  void release();
  int64_t size() const { return size_; }

 private:
  BodyBudget& budget_;
  int64_t size_ = 0;
};

}  // namespace vix::httpserver
