/*
 * Parses a line-based text database into records of upper-case keys and string values, and rejects
 * the whole file on the first error. The first line must be the magic for the file kind. "[id]"
 * lines open records, and "key = value" lines fill the current one. Duplicate sections and keys
 * keep the first and drop the rest. Every failure goes through hFail, which empties records_ and
 * index_ and stores a message, so a failed parse never leaves partial data. index_ maps the
 * upper-case id to the record's 1-based position.
 */
#include "suite/ombr/AppDbFile.h"

#include <cerrno>
#include <cstring>

#include "platform/os/FileRead.h"

namespace vix::ombr {

namespace {

// The UTF-8 byte order mark, skipped if the file starts with it.
constexpr std::string_view kBom = "\xEF\xBB\xBF";

bool isBlank(char pChar) {
  return pChar == ' ' || pChar == '\t';
}

std::string_view trimmed(std::string_view pText) {
  while (!pText.empty() && isBlank(pText.front())) pText.remove_prefix(1);
  while (!pText.empty() && isBlank(pText.back())) pText.remove_suffix(1);
  return pText;
}

// Any byte below 32 except tab, or DEL (127), counts as a control character. Bytes of 128 and
// above pass, since UTF-8 is checked before this.
bool hasControl(std::string_view pText) {
  for (char c : pText) {
    const auto u = static_cast<unsigned char>(c);
    if ((u < 32 && c != '\t') || u == 127) return true;
  }
  return false;
}

Text upperKey(std::string_view pText) {
  return upper(fromUtf8(pText));
}

// The group of an item key "NAME.n" (n from 1, no leading zero), or an empty text.
Text groupOf(const Text& pKey) {
  // "ITEM.12" gives "ITEM". "ITEM.0", "ITEM.01", "ITEM.", ".5" and "ITEM.1a" give empty text, so
  // they count as plain keys.
  const size_t dot = pKey.rfind(u'.');
  if (dot == Text::npos || dot == 0 || dot + 1 == pKey.size() || pKey[dot + 1] == u'0') return {};
  for (size_t i = dot + 1; i < pKey.size(); ++i) {
    if (pKey[i] < u'0' || pKey[i] > u'9') return {};
  }
  return pKey.substr(0, dot);
}

bool hasItems(const std::map<Text, std::string>& pValues, const Text& pName) {
  const Text prefix = pName + u".";
  // Keys are sorted, so every key with the prefix follows lower_bound in one run. groupOf filters
  // out keys such as "A.B" or "A.01".
  for (auto it = pValues.lower_bound(prefix); it != pValues.end() && it->first.starts_with(prefix); ++it) {
    if (groupOf(it->first) == pName) return true;
  }
  return false;
}

}  // namespace

bool AppDbFile::hFail(size_t pLine, const std::string& pReason) {
  records_.clear();
  index_.clear();
  error_ = pLine ? "line " + std::to_string(pLine) + ": " + pReason : pReason;
  return false;
}

bool AppDbFile::hAddValue(AppDbRecord& prRecord, const Text& pKey, std::string pValue, size_t pLine) {
  // The first value of a key wins. A later duplicate is skipped and still counts as success.
  if (prRecord.values.contains(pKey)) return true;  // a later duplicate
  if (prRecord.values.size() >= kMaxKeys) {
    return hFail(pLine, "more than " + std::to_string(kMaxKeys) + " keys in one record");
  }
  const Text group = groupOf(pKey);
  // Rejects both orders of a conflict: "A.1" after "A", and "A" after "A.1".
  if ((!group.empty() && prRecord.values.contains(group)) || hasItems(prRecord.values, pKey)) {
    return hFail(pLine, "a key holds both a value and numbered items");
  }
  prRecord.values.emplace(pKey, std::move(pValue));
  return true;
}

bool AppDbFile::parse(std::string_view pBytes, FileKind pKind) {
  records_.clear();
  index_.clear();
  error_.clear();
  // The size is checked before any line is read.
  if (pBytes.size() > kMaxFileBytes) {
    return hFail(0, "file larger than " + std::to_string(kMaxFileBytes) + " bytes");
  }
  if (pBytes.starts_with(kBom)) pBytes.remove_prefix(kBom.size());
  const std::string_view magic = pKind == FileKind::data ? "VIX-DB 1" : "VIX-DBH 1";

  AppDbRecord* current = nullptr;  // the section being read; nullptr before the first
  AppDbRecord ignored;             // a later duplicate section is read into this and dropped
  size_t lineNumber = 0;
  size_t start = 0;
  while (start < pBytes.size()) {
    size_t end = pBytes.find('\n', start);
    if (end == std::string_view::npos) end = pBytes.size();
    std::string_view line = pBytes.substr(start, end - start);
    // The position moves past the newline. A last line without a newline ends at the end of the
    // bytes.
    start = end + 1;
    ++lineNumber;
    // CR LF line endings are accepted by dropping the CR before the length and control checks.
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.size() > kMaxLineBytes) {
      return hFail(lineNumber, "line longer than " + std::to_string(kMaxLineBytes) + " bytes");
    }
    if (!isUtf8(line)) return hFail(lineNumber, "not UTF-8 text");
    if (hasControl(line)) return hFail(lineNumber, "control character");
    const std::string_view text = trimmed(line);
    if (lineNumber == 1) {
      // The magic is compared after trimming blanks, and after any BOM was removed.
      if (text != magic) return hFail(1, "first line is not \"" + std::string(magic) + "\"");
      continue;
    }
    if (text.empty() || text.front() == '#') continue;
    if (text.front() == '[') {
      // Only a line whose trimmed text ends in "]" is a section. "[x" is refused.
      if (text.back() != ']' || text.size() < 2) return hFail(lineNumber, "section without \"]\"");
      const std::string_view id = trimmed(text.substr(1, text.size() - 2));
      if (id.empty()) return hFail(lineNumber, "section without an id");
      if (id.find_first_of("[]") != std::string_view::npos) {
        return hFail(lineNumber, "\"[\" or \"]\" inside a section id");
      }
      const Text key = upperKey(id);
      // Section ids are matched in upper case. A repeat is read into ignored, so its lines are
      // still checked and can still fail the file, but its values are dropped.
      if (index_.contains(key)) {
        ignored = AppDbRecord{};
        current = &ignored;
        continue;
      }
      if (records_.size() >= kMaxRecords) {
        return hFail(lineNumber, "more than " + std::to_string(kMaxRecords) + " records");
      }
      // Each record starts with an ID key holding the id as written. index_ stores the record's
      // 1-based position, which is records_.size() after the push.
      records_.push_back(AppDbRecord{std::string(id), {{u"ID", std::string(id)}}});
      index_.emplace(key, records_.size());
      current = &records_.back();
      continue;
    }
    const size_t equals = text.find('=');
    if (equals == std::string_view::npos) return hFail(lineNumber, "line without \"=\"");
    const std::string_view key = trimmed(text.substr(0, equals));
    if (key.empty()) return hFail(lineNumber, "no key before \"=\"");
    if (!current) return hFail(lineNumber, "key before the first section");
    // The value is everything after the first "=", trimmed. Further "=" signs stay in the value.
    if (!hAddValue(*current, upperKey(key), std::string(trimmed(text.substr(equals + 1))), lineNumber)) {
      return false;
    }
  }
  // Empty input has no lines at all, and fails like a wrong first line.
  if (lineNumber == 0) return hFail(1, "first line is not \"" + std::string(magic) + "\"");
  return true;
}

bool AppDbFile::load(const std::string& pNativePath, FileKind pKind, const std::string& pDisplayName) {
  records_.clear();
  index_.clear();
  // Every load error is prefixed with the display name, and has no line number.
  const auto fail = [&](const std::string& pReason) { return hFail(0, pDisplayName + ": " + pReason); };
  // One byte more than allowed is read, so a file that grew since its size was asked is caught.
  const os::WholeFile file = os::readRegularFile(pNativePath, kMaxFileBytes);
  switch (file.outcome) {
    case os::WholeFile::Outcome::read:
      break;
    case os::WholeFile::Outcome::openFailed:
      return fail(file.error == ENOENT ? "file not found" : std::strerror(file.error));
    case os::WholeFile::Outcome::statFailed:
    case os::WholeFile::Outcome::notRegular:
      return fail("not a regular file");
    case os::WholeFile::Outcome::tooLarge:
      return fail("file larger than " + std::to_string(kMaxFileBytes) + " bytes");
    case os::WholeFile::Outcome::readFailed:
      return fail(std::strerror(file.error));
  }
  // A parse error already holds its line number, and the display name is put in front of it.
  if (parse(file.bytes, pKind)) return true;
  error_ = pDisplayName + ": " + error_;
  return false;
}

// Returns the record's 1-based position, or 0 when no section has that id in any case.
size_t AppDbFile::find(std::string_view pId) const {
  const auto it = index_.find(upperKey(pId));
  return it == index_.end() ? 0 : it->second;
}

// The pointer points into pRecord and stays valid only while that record is unchanged.
const std::string* AppDbFile::value(const AppDbRecord& pRecord, std::string_view pKey) {
  const auto it = pRecord.values.find(upperKey(pKey));
  return it == pRecord.values.end() ? nullptr : &it->second;
}

// Returns -1 when pName has no numbered items. Otherwise it counts upward from ".1" and stops at
// the first gap, so A.1, A.2 and A.4 give 2.
int32_t AppDbFile::groupCount(const AppDbRecord& pRecord, std::string_view pName) {
  const Text name = upperKey(pName);
  if (!hasItems(pRecord.values, name)) return -1;
  int32_t count = 0;
  while (pRecord.values.contains(name + u"." + fromUtf8(std::to_string(count + 1)))) ++count;
  return count;
}

}  // namespace vix::ombr
