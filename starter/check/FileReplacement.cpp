/*
 * Builds the replacement in the constructor. It opens the source, creates an os::ReplacingFile for
 * the target with the source's mode and times, streams the bytes through in reads of up to 64 KiB,
 * and prepares the file. commit hands over to the ReplacingFile, and copy wraps both steps,
 * turning a VixError into false.
 */
#include "starter/check/FileReplacement.h"

#include <cerrno>
#include <string_view>

#include "platform/os/CopyFile.h"
#include "platform/runtime/Error.h"

namespace vix::starter {

FileReplacement::FileReplacement(const std::string& pSource, const std::string& pTarget,
                                 mode_t pClearedBits) {
  const os::CopySource source = os::openCopySource(pSource, pSource);

  os::ReplaceOptions options;
  options.newFileMode = 0600;
  // With a source mode of 0777 and pClearedBits 0022, the copy gets 0755.
  options.mode = source.mode & ~pClearedBits;
  options.times = source.modified;
  options.accessed = source.accessed;
  options.sync = os::ReplaceOptions::Sync::file;
  options.writebackSteps = false;
  // A failure from here on takes the half-written copy with the object; the error goes on.
  copy_ = std::make_unique<os::ReplacingFile>(pTarget, std::move(options));
  // Any error raised from this point on leaves copy_ to be destroyed with the object, which takes
  // the unfinished copy away.
  char buffer[1 << 16];
  for (;;) {
    const ssize_t got = os::readSome(source.fd.get(), buffer, sizeof buffer);
    // A read of zero bytes is the end of the source.
    if (got == 0) break;
    if (got < 0) {
      // An interrupted read is simply retried; any other error raises with the source's path.
      if (errno == EINTR) continue;
      os::raiseFileError(errno, pSource);
    }
    copy_->write(std::string_view(buffer, static_cast<size_t>(got)));
  }
  copy_->prepare();
}

FileReplacement::~FileReplacement() = default;

void FileReplacement::commit() {
  copy_->commit();
}

bool FileReplacement::copy(const std::string& pSource, const std::string& pTarget, mode_t pClearedBits) {
  try {
    FileReplacement copy(pSource, pTarget, pClearedBits);
    copy.commit();
    return true;
  } catch (const VixError&) {
    return false;
  }
}

}  // namespace vix::starter
