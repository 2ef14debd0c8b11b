// The application database's two text files (the data file "VIX-DB 1" and its header file
// "VIX-DBH 1"), read into records; docs/appdb.md describes the format.
//
// Decisions of this reader:
// - The file is UTF-8; a byte-order mark before the magic line is allowed. Lines end in LF or
//   CR LF. A line that is not UTF-8, holds a control character other than the tab, is longer
//   than kMaxLineBytes, or is neither blank, a comment ("#" as its first character after blanks),
//   a section "[ID]" nor a "KEY=value" line makes the whole file fail with that line's number.
// - Ids and keys compare without regard to case (the suite's fixed case mapping); they keep
//   the case they were written in. A later section with an id already read, and a later line
//   with a key its record already holds, are checked and then ignored.
// - A record's key "ID" is its section's id; an "ID=" line in it is such a later duplicate.
// - Items "NAME.1", "NAME.2", ... (a number without leading zero after the last point) form the
//   group NAME; its count is the number of consecutive items from 1. A record cannot hold both a
//   value under NAME and items of the group NAME.
// - Bounds: kMaxFileBytes per file, kMaxRecords records, kMaxKeys keys per record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/runtime/Text.h"

namespace vix::ombr {

inline constexpr size_t kMaxFileBytes = 1024 * 1024;
inline constexpr size_t kMaxLineBytes = 4096;
inline constexpr size_t kMaxRecords = 5000;
inline constexpr size_t kMaxKeys = 500;

enum class FileKind { data, header };

struct AppDbRecord {
  std::string id;                      // as written, UTF-8
  std::map<Text, std::string> values;  // upper-cased key -> value (UTF-8), "ID" included
};

class AppDbFile {
 public:
  // Reads the text of one file. False with error() set when it does not follow the format;
  // the records read so far are dropped then.
  bool parse(std::string_view pBytes, FileKind pKind);
  // Reads the file at the native path, which must exist, be a regular file and stay within
  // kMaxFileBytes. pDisplayName names the file in error texts.
  bool load(const std::string& pNativePath, FileKind pKind, const std::string& pDisplayName);

  const std::vector<AppDbRecord>& records() const { return records_; }
  // 1-based position of the record with that id (any case), 0 when there is none.
  size_t find(std::string_view pId) const;
  // The value of a key (any case), nullptr when the record does not hold it.
  static const std::string* value(const AppDbRecord& pRecord, std::string_view pKey);
  // The number of consecutive items NAME.1, NAME.2, ...; -1 when the record holds no item of
  // the group.
  static int32_t groupCount(const AppDbRecord& pRecord, std::string_view pName);

  // "line 7: ..." (or a file-wide reason) of the last failure, UTF-8.
  const std::string& error() const { return error_; }

 private:
  bool hFail(size_t pLine, const std::string& pReason);
  bool hAddValue(AppDbRecord& prRecord, const Text& pKey, std::string pValue, size_t pLine);

  std::vector<AppDbRecord> records_;
  std::unordered_map<Text, size_t> index_;  // upper-cased id -> position from 1
  std::string error_;
};

}  // namespace vix::ombr
