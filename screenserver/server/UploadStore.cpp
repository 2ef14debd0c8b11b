/*
 * Keeps a queue of picture writes for one worker thread. store registers the callback under a new
 * id on the caller's thread and queues the job under the mutex. run takes the jobs one at a time
 * and writes them, and finish hands each result back through the receiver's event queue. waiting_
 * and nextId_ are touched only on the program's thread; jobs_ and stopping_ are touched only under
 * the mutex.
 */
#include "screenserver/server/UploadStore.h"

#include <exception>

#include "platform/os/FileStatus.h"
#include "platform/os/SafeFile.h"
#include "platform/runtime/Error.h"

namespace vix::screenserver {

// worker_ is the last member, so the mutex, the queue and the receiver exist before run starts on
// the new thread.
UploadStore::UploadStore() : worker_([this] { run(); }) {}

UploadStore::~UploadStore() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    // Queued jobs are dropped; only a write already under way completes before join returns.
    jobs_.clear();
  }
  wake_.notify_all();
  worker_.join();
}

void UploadStore::store(std::string target, std::string bytes, Done done) {
  const uint64_t id = nextId_++;
  // The callback is registered before the job is queued, so its id is known by the time finish
  // looks for it.
  waiting_.emplace(id, std::move(done));
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back({id, std::move(target), std::move(bytes)});
  }
  wake_.notify_one();
}

void UploadStore::run() {
  for (;;) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      // Stopping wins over jobs still in the queue.
      if (stopping_) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    const std::string error = write(job);
    // Delivered through the receiver's event queue; a receiver that has gone takes its queued
    // results along, which is why the worker ends before the receiver does.
    QMetaObject::invokeMethod(
        &receiver_, [this, id = job.id, error] { finish(id, error); }, Qt::QueuedConnection);
  }
}

std::string UploadStore::write(const Job& job) {
  try {
    const size_t slash = job.target.rfind('/');
    // A target without "/" gets the folder "."; a target like "/a.jpg" gets an empty folder and
    // makes none.
    const std::string folder = slash == std::string::npos ? std::string(".") : job.target.substr(0, slash);
    if (!folder.empty() && !os::makeFolders(folder)) return "The folder " + folder + " cannot be made";
    os::ReplaceOptions options;
    options.sync = os::ReplaceOptions::Sync::none;
    os::ReplacingFile file(job.target, options);
    file.write(job.bytes);
    file.commit();
    return {};
  } catch (const VixError& e) {
    return e.description();
  } catch (const std::exception& e) {
    return e.what();
  }
}

void UploadStore::finish(uint64_t id, const std::string& error) {
  const auto it = waiting_.find(id);
  if (it == waiting_.end()) return;
  Done done = std::move(it->second);
  // The entry is erased before the callback runs, so the callback may call store again.
  waiting_.erase(it);
  if (done) done(error);
}

}  // namespace vix::screenserver
