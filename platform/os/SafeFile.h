// Safe file creation and replacement: a new file made exclusively without following a link,
// and a file that takes its target's name only once it is whole ("write beside, then rename").
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vix::os {

// Owns one open file descriptor.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { reset(); }

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  int release();
  void reset(int fd = -1);

 private:
  int fd_ = -1;
};

// The runtime's error for a failed file-system call (53, 58, 61, 70, 75, 76); raised with
// the failing path in the description.
int fileErrorNumber(int errnum);
[[noreturn]] void raiseFileError(int errnum, const std::string& nativePath);
// The errno of the last file error raised on this thread, for a caller that shows the system's
// own words (strerror) rather than the runtime's number.
int lastFileErrno();

// Creates `nativePath` for writing with O_CREAT|O_EXCL|O_NOFOLLOW. An empty result when
// something of that name exists already (the caller picks another name); every other
// failure raises its file error.
UniqueFd createExclusive(const std::string& nativePath, mode_t mode = 0600);

// Writes all bytes, retrying short writes; raises the file error on failure.
void writeAll(int fd, std::string_view bytes, const std::string& nativePathForErrors);

// How a ReplacingFile writes and commits; the defaults make a durable replacement.
struct ReplaceOptions {
  enum class Sync { none, file, fileAndFolder };

  // Mode of a new temporary (before the umask). One that will take the mode of the plain file it
  // replaces (keepTargetMode) is the owner's alone until the commit gives it that mode.
  mode_t newFileMode = 0666;
  // The temporary's native path from the target and a random number; empty: the suite's hidden
  // name beside the target (temporaryBeside), within the name limit whatever the target's name.
  std::function<std::string(const std::string& target, uint64_t random)> temporaryName;
  // For a target that does not exist yet: the file is written as an anonymous file of its folder,
  // which nothing can see and which vanishes with a killed process, and is linked to its name
  // at the commit (which fails, and replaces nothing, if the name has appeared meanwhile).
  // Where the file system has no anonymous files, a named temporary is used.
  bool anonymous = false;
  // A named temporary is locked (flock) from its creation until it has the target's name or is
  // gone, also after closeFile(), so that a leftover of a killed run can be told from a write
  // under way.
  bool lockTemporary = true;
  // Before its first temporary in a folder, the process clears the leftovers of killed writers
  // there (sweepTemporariesOnce); off for a writer that sweeps the folders itself.
  bool sweepFolder = true;
  // The commit gives the file the mode of the plain file it replaces; `mode` wins over it.
  bool keepTargetMode = true;
  std::optional<mode_t> mode;
  // The commit sets the file's access and modification times.
  std::optional<timespec> times;
  // With `times`: the access time instead of it.
  std::optional<timespec> accessed;
  // Last touches of the open file at the commit (extended attributes, say), after its mode and
  // times are set and before it is flushed.
  std::function<void(int fd)> finish;
  // The commit raises 75 unless the file holds exactly this many bytes.
  std::optional<int64_t> expectedSize;
  // What the commit flushes: nothing, the file, or the file and then the folder's rename.
  Sync sync = Sync::fileAndFolder;
  // A large file that the commit flushes is flushed in steps while write() writes it, on a
  // thread of its own, so that the writer never waits for the disk and the flush of the commit
  // waits only for the last part.
  bool writebackSteps = true;
  // False: the commit gives the file its name only if nothing has that name yet (58 otherwise),
  // and never replaces anything.
  bool replaceExisting = true;
  // Errors name this text instead of the native paths concerned (empty: the paths).
  std::string nameInErrors;
};

class StepFlusher;

// A file that replaces `target` only on commit(): the bytes go to a new temporary file in
// the same folder, which commit() finishes as the options say and renames over the target.
// Destroyed without commit, the temporary is removed and the target is untouched. A symbolic
// link as target is replaced by the new file, not written through.
class ReplacingFile {
 public:
  explicit ReplacingFile(std::string target, mode_t newFileMode = 0666);
  ReplacingFile(std::string target, ReplaceOptions options);
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;
  ~ReplacingFile();

  // -1 once closeFile() has let the descriptor go.
  int fd() const { return fd_.get(); }
  // Empty for an anonymous temporary.
  const std::string& temporaryPath() const { return temporary_; }
  void write(std::string_view bytes);
  // Lets the descriptor of a named temporary go, for a writer that opens the temporary by its
  // path; the commit then works on the path (and flushes nothing of the file itself).
  void closeFile();
  // Finishes the file as the commit does (size check, mode, times, last touches, flush) without
  // giving it the target's name yet, so that a later commit only names it. Called after the last
  // write; the commit does it itself when nobody has, or when bytes were written since.
  void prepare();
  void commit();

 private:
  [[noreturn]] void fail(int errnum, const std::string& nativePath) const;
  // Locks the temporary just made; false when a sweep took it first.
  bool lockNewTemporary();
  void endSteps();
  // Ends the step flusher, then closes the descriptor; a failed close raises the file error.
  void closeDescriptor(const std::string& nativePathForErrors);

  std::string target_;
  ReplaceOptions options_;
  std::string temporary_;
  UniqueFd fd_;
  UniqueFd lock_;  // holds the temporary's lock from its creation until the rename
  bool anonymous_ = false;
  bool committed_ = false;
  bool prepared_ = false;
  off_t written_ = 0;  // bytes written through write()
  off_t stepped_ = 0;  // of these, the ones a step flush was asked for
  std::unique_ptr<StepFlusher> steps_;
  int stepError_ = 0;  // the first error of a step flush, which the commit reports
};

// Replaces (or creates) `target` with exactly `bytes`, as ReplacingFile does.
void replaceFile(const std::string& target, std::string_view bytes);

}  // namespace vix::os
