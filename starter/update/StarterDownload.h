// The download driver as the update check uses it: the download window's load test, one
// download with its attempts, the unloading of the window and the abort flag of the process.
// The program uses the real window; tests answer from a table.
#pragma once

#include <cstdint>
#include <string>

#include "platform/runtime/Text.h"

namespace vix::starter {

class StarterDownload {
 public:
  // What a download gives: a text for "DIRECT", true or false for a target file, or no
  // value when the user aborted or every attempt failed.
  struct Result {
    enum class Kind { nothing, text, boolean };
    Kind kind = Kind::nothing;
    Text content;
    bool wasStored = false;

    bool isTrue() const { return kind == Kind::boolean && wasStored; }
    static Result nothing() { return {}; }
    static Result text(Text pContent) { return {Kind::text, std::move(pContent), false}; }
    static Result stored(bool pStored) { return {Kind::boolean, {}, pStored}; }
  };

  virtual ~StarterDownload() = default;

  // Hides the download window (which loads it) and unloads it again; raises when it cannot
  // be loaded.
  virtual void loadTest() = 0;
  // One download, with the driver's arguments in the driver's order. pLocalFile is "DIRECT"
  // or the target file; pDate 0 means no time for the stored file.
  virtual Result download(const Text& pURL, const Text& pLocalFile, double pDate, int32_t pSize,
                          int32_t pFileCur, int32_t pFilesTotal, int32_t pSizeCur, int32_t pSizeTotal,
                          bool pHidden, const Text& pUserName, const Text& pPassword,
                          const Text& pLocalFilePlain) = 0;
  // Unloads the download window; errors are ignored.
  virtual void downloadClose() = 0;
  // The user aborted a download in this process (never cleared).
  virtual bool isAborted() = 0;
  // Whether the files that the next downloads store are checked against digests, so that a
  // driver may hash them while it writes them. This default does nothing: its storedDigest()
  // reads the stored file again.
  virtual void hashStoredFiles(bool /*pOn*/) {}
  // A quiet check's one bound in all begins (pOn, from now) or ends: while it runs, no download
  // goes on past it and none starts after it. This default bounds nothing.
  virtual void quietBound(bool /*pOn*/) {}
  // Whether a running quiet bound has passed.
  virtual bool quietTimeUp() { return false; }
  // The SHA-256 (64 lower-case hex digits) of what the last download stored in pLocalFile, after
  // unpacking; empty when the file cannot be read. This default reads the stored file again.
  virtual std::string storedDigest(const Text& pLocalFile);
};

}  // namespace vix::starter
