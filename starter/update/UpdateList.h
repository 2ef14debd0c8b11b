// The update server's answer as the update check reads it: the key lines (download address,
// user name and password), the comments, and the file list of the list stamp and the
// tab-separated file lines; and the rule by which a file line's path may be used at all.
//
// A file line's path must stay below the suite root: a drive, a leading "\", a "/" (which the
// download would turn into "\"), a ".." part, an empty part (two backslashes in a row), a
// control character, a ":" or a name that ends in "." or a blank makes the line not needed.
//
// A file line may carry a fourth field, "sha256:" and the 64 lower-case hex digits of the
// file's content as installed; reading passes over it, so an installation without trusted keys
// reads such an answer as one of three fields. Fields after the fourth are passed over too.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/runtime/Text.h"

namespace vix::starter {

class UpdateList {
 public:
  // The fields of one file line; missing fields are empty.
  struct Line {
    Text stamp;
    Text path;
    Text size;
    Text digest;  // the fourth field as given
  };

  Text url;
  Text userName;
  Text password;
  // The list stamp first, then the file lines in answer order, then one empty entry. Lines
  // that are not to be fetched are emptied by the selection.
  std::vector<Text> files;
  int32_t needed = 0;
  int32_t fetched = 0;
  double totalSize = 0;
  // Set when the installation trusts update keys: a file line is needed only with its digest,
  // and a fetched file is installed only when its content has it.
  bool needsDigests = false;

  // Reads an answer split at CR LF: a line with "=" is a key line (key and value trimmed of
  // blanks, keys in any case, a later line wins), an empty line is passed over, a line that
  // begins with "#" is a comment, every other line joins the file list. The download address
  // then ends with "/".
  static UpdateList parse(const Text& pAnswer);
  // The list stamp: the first entry of the file list.
  const Text& stamp() const { return files.front(); }

  // Splits a file line at its TABs.
  static Line splitLine(const Text& pLine);
  // Why pPath may not be used; empty when it names a file below the suite root.
  static Text refusal(const Text& pPath);
  // The 64 hex digits of a "sha256:" field; empty when pField is not exactly that form.
  static std::string sha256Of(const Text& pField);
  // The largest file a line may name: the download refuses a larger body.
  static constexpr int64_t kMostFileSize = 2147483647;
  // A size field as the whole number of bytes the download is given (read as the runtime's
  // Val reads it, rounded half to even); nothing when it is negative or above kMostFileSize,
  // or beyond the range of a number at all, which makes the line a failed download.
  static std::optional<int64_t> fileSize(const Text& pSize);
};

}  // namespace vix::starter
