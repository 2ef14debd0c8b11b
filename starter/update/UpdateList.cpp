/*
 * Turns the update server's answer into an UpdateList and answers questions about single file
 * lines: which fields they hold, whether a path may be used, which SHA-256 digest a field names
 * and how many bytes a size field stands for. Every step splits with the local split, which keeps
 * empty pieces, so field positions and empty path parts stay visible. parse runs first; the other
 * functions work on single texts and keep no state. The selection and the download then read the
 * lines it fills.
 */
#include "starter/update/UpdateList.h"

#include "platform/runtime/Error.h"
#include "platform/runtime/Locale.h"

namespace vix::starter {

namespace {

// Empty pieces are kept and at least one piece is always returned: "a\t\tb" split at TAB gives
// "a", "", "b", and an empty text gives one empty piece.
std::vector<Text> split(const Text& pText, const Text& pSeparator) {
  std::vector<Text> parts;
  size_t start = 0;
  for (;;) {
    const size_t at = pText.find(pSeparator, start);
    if (at == Text::npos) {
      parts.push_back(pText.substr(start));
      return parts;
    }
    parts.push_back(pText.substr(start, at - start));
    start = at + pSeparator.size();
  }
}

}  // namespace

UpdateList UpdateList::parse(const Text& pAnswer) {
  UpdateList list;
  // Only CR LF separates lines, so a line that ends in a lone LF runs on into the next one.
  for (const Text& line : split(pAnswer, u"\r\n")) {
    const size_t equals = line.find(u'=');
    // The "=" test comes first, so any line that holds "=" is read as a key line, whether it
    // begins with "#" or is a file line, and is kept only when its key is URL, USERNAME or
    // PASSWORD.
    if (equals != Text::npos) {
      const Text key = upper(trim(line.substr(0, equals)));
      const Text value = trim(line.substr(equals + 1));
      if (key == u"URL") {
        list.url = value;
      } else if (key == u"USERNAME") {
        list.userName = value;
      } else if (key == u"PASSWORD") {
        list.password = value;
      }
    } else if (line.empty() || line[0] == u'#') {
      continue;
    } else {
      list.files.push_back(line);
    }
  }
  // With no file lines this entry is the only one, so stamp() returns an empty text rather than
  // reading past the end.
  list.files.emplace_back();
  if (list.url.empty() || list.url.back() != u'/') list.url += u'/';
  return list;
}

UpdateList::Line UpdateList::splitLine(const Text& pLine) {
  const std::vector<Text> fields = split(pLine, u"\t");
  Line line;
  // split always yields one field, so this index exists; an empty line gives four empty fields.
  line.stamp = fields[0];
  if (fields.size() > 1) line.path = fields[1];
  if (fields.size() > 2) line.size = fields[2];
  if (fields.size() > 3) line.digest = fields[3];
  return line;
}

Text UpdateList::refusal(const Text& pPath) {
  if (pPath.empty()) return u"empty path";
  for (const char16_t c : pPath) {
    if (c < 32 || c == 127) return u"control character";
  }
  if (pPath.find(u'/') != Text::npos) return u"\"/\" in the path";
  if (pPath.find(u':') != Text::npos) return u"drive or \":\" in the path";
  // A leading "\" would also make an empty first part, but this check comes first and gives the
  // more precise reason.
  if (pPath[0] == u'\\') return u"path begins with \"\\\"";
  for (const Text& part : split(pPath, u"\\")) {
    if (part.empty()) return u"empty part";
    if (part == u"..") return u"\"..\" part";
    // "Bin\app." and "Bin\app " are refused here, and so is a "." part; ".." is caught just above
    // with its own reason.
    if (part.back() == u'.' || part.back() == u' ') return u"name ends in \".\" or a blank";
  }
  return {};
}

std::string UpdateList::sha256Of(const Text& pField) {
  static constexpr std::u16string_view kPrefix = u"sha256:";
  // The length must be exactly 7 + 64 = 71, and only lower-case hex passes the loop: "sha256:AB…"
  // gives empty.
  if (pField.size() != kPrefix.size() + 64 || pField.compare(0, kPrefix.size(), kPrefix) != 0) return {};
  std::string hex;
  for (size_t i = kPrefix.size(); i < pField.size(); ++i) {
    const char16_t c = pField[i];
    if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'))) return {};
    hex += static_cast<char>(c);
  }
  return hex;
}

std::optional<int64_t> UpdateList::fileSize(const Text& pSize) {
  double size = 0;
  try {
    // Rounding comes before the range test, so "2.5" gives 2, "3.5" gives 4, and "-0.4" rounds to
    // -0, which passes the >= 0 test.
    size = roundHalfEven(val(pSize));
  } catch (const VixError&) {
    return std::nullopt;  // beyond the range of a double, as "2e1345"
  }
  // Written so that NaN fails too.
  if (!(size >= 0 && size <= static_cast<double>(kMostFileSize))) return std::nullopt;
  return static_cast<int64_t>(size);
}

}  // namespace vix::starter
