// Stores the pictures that clients send to "/send" on a thread of its own, so that the
// server's thread, which also serves the live image and runs the capture, never waits for the
// disk, not even in the kernel's write-back throttling of a busy one. Each picture is written
// under a temporary name beside its target and renamed over it: a viewer reads the old picture
// or the new one, never half of one. Nothing is flushed, since the pictures are emptied at
// every start. The pictures are stored one after the other in the order given, so the last
// upload of an address is the one that stays; each result comes back on the program's thread.
#pragma once

#include <QObject>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace vix::screenserver {

class UploadStore {
 public:
  // Empty when the picture is stored; otherwise why not, in English.
  using Done = std::function<void(const std::string& error)>;

  UploadStore();
  // Waits for the picture being written and drops those still waiting; no result comes.
  ~UploadStore();
  UploadStore(const UploadStore&) = delete;
  UploadStore& operator=(const UploadStore&) = delete;

  // `target` is a native path; its missing folders are made. `done` runs on this thread
  // (the program's), from its event loop, once the picture is stored or has failed.
  void store(std::string target, std::string bytes, Done done);
  // Pictures given and not yet reported.
  size_t pending() const { return waiting_.size(); }

 private:
  struct Job {
    uint64_t id;
    std::string target;
    std::string bytes;
  };
  void run();
  static std::string write(const Job& job);
  void finish(uint64_t id, const std::string& error);

  // The program's thread only.
  QObject receiver_;
  std::map<uint64_t, Done> waiting_;
  uint64_t nextId_ = 1;

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> jobs_;
  bool stopping_ = false;
  std::thread worker_;
};

}  // namespace vix::screenserver
