/*
 * Parses HTML form bodies into name and value pairs appended to the caller's Fields. parseFormBody
 * chooses by the Content-Type's leading token: for multipart/form-data, multipartBoundary takes
 * the boundary parameter through splitParameters, and parseMultipart walks the body from one
 * delimiter line to the next with findDelimiter. Only parts with a Content-Disposition header give
 * fields, and the first part carrying a filename is stored under kFileContent. For
 * application/x-www-form-urlencoded the body is split on '&' and percent-decoded, and any field
 * named kFileContent is dropped.
 */
#include "platform/httpserver/FormData.h"

#include <strings.h>

namespace vix::httpserver {

namespace {

constexpr std::string_view kCrLf = "\r\n";

bool isBlank(char c) {
  return c == ' ' || c == '\t';
}

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
  return s;
}

bool equalsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// Splits "type; a=1, b="x;y"" into its leading token and its parameters; separators inside
// double quotes do not count, and a quoted value loses its quotes and backslash escapes.
struct HeaderValue {
  std::string_view token;
  Fields parameters;
};

// Example: `form-data; name="a;b"` gives the token "form-data" and the parameter name = a;b.
// Pieces without '=' are skipped, and pieces always holds at least one entry, so front() works on
// empty input.
HeaderValue splitParameters(std::string_view value) {
  HeaderValue result;
  std::vector<std::string_view> pieces;
  bool quoted = false;
  size_t start = 0;
  for (size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    // Skipping the escaped character keeps \" from ending the quoted run.
    if (quoted && c == '\\') {
      ++i;
    } else if (c == '"') {
      quoted = !quoted;
    } else if (!quoted && (c == ';' || c == ',')) {
      pieces.push_back(value.substr(start, i - start));
      start = i + 1;
    }
  }
  pieces.push_back(value.substr(start));
  result.token = trimmed(pieces.front());
  for (size_t i = 1; i < pieces.size(); ++i) {
    const std::string_view piece = trimmed(pieces[i]);
    const size_t equals = piece.find('=');
    if (equals == std::string_view::npos) continue;
    std::string_view raw = trimmed(piece.substr(equals + 1));
    std::string text;
    // Quotes are stripped only when both ends are quotes; "a\"b" becomes a"b, and a lone trailing
    // backslash is kept as it is.
    if (raw.size() >= 2 && raw.front() == '"' && raw.back() == '"') {
      raw = raw.substr(1, raw.size() - 2);
      for (size_t k = 0; k < raw.size(); ++k) {
        if (raw[k] == '\\' && k + 1 < raw.size()) ++k;
        text += raw[k];
      }
    } else {
      text = raw;
    }
    result.parameters.emplace_back(std::string(trimmed(piece.substr(0, equals))), std::move(text));
  }
  return result;
}

// The first parameter whose name matches without regard to case wins; nullptr when there is none.
const std::string* parameter(const HeaderValue& value, std::string_view name) {
  for (const auto& [key, text] : value.parameters)
    if (equalsNoCase(key, name)) return &text;
  return nullptr;
}

// Position of the delimiter line "--boundary" that starts at `from` or after a CR LF at or
// past it; npos when there is none. The position is that of the dashes.
size_t findDelimiter(std::string_view body, std::string_view delimiter, size_t from) {
  // A candidate that is not a whole line is skipped, and the search resumes at that candidate,
  // past its preceding CR LF, so the same match is not found again.
  for (;;) {
    size_t at;
    if (from == 0 && body.substr(0, delimiter.size()) == delimiter) {
      at = 0;
    } else {
      const size_t crlf = body.find(std::string(kCrLf).append(delimiter), from);
      if (crlf == std::string_view::npos) return crlf;
      at = crlf + kCrLf.size();
    }
    // Only a whole delimiter line counts: "--" (the closing one) or blanks and CR LF after it.
    size_t after = at + delimiter.size();
    if (body.substr(after, 2) == "--") return at;
    while (after < body.size() && isBlank(body[after])) ++after;
    if (body.substr(after, 2) == kCrLf) return at;
    from = at;
    // Without this, a false match at position 0 would take the first branch again on every pass
    // and loop forever.
    if (from == 0) from = 1;
  }
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string formDecoded(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '+') {
      out += ' ';
    } else if (c == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

std::optional<std::string> multipartBoundary(std::string_view contentType) {
  const HeaderValue value = splitParameters(contentType);
  if (!equalsNoCase(value.token, "multipart/form-data")) return std::nullopt;
  const std::string* boundary = parameter(value, "boundary");
  if (!boundary || boundary->empty()) return std::nullopt;
  return *boundary;
}

Fields parseMultipart(std::string_view body, std::string_view boundary) {
  Fields fields;
  // An empty boundary yields no fields rather than matching bare "--" lines.
  if (boundary.empty()) return fields;
  const std::string delimiter = "--" + std::string(boundary);
  bool haveFile = false;
  size_t at = findDelimiter(body, delimiter, 0);
  while (at != std::string_view::npos) {
    size_t pos = at + delimiter.size();
    // The closing delimiter ends parsing, so anything after it is ignored.
    if (body.substr(pos, 2) == "--") break;
    pos = body.find(kCrLf, pos) + kCrLf.size();  // findDelimiter made sure the CR LF is there
    // The part's header lines end with an empty line; a part may have no header lines at all.
    size_t contentStart;
    std::string_view headers;
    if (body.substr(pos, 2) == kCrLf) {
      contentStart = pos + 2;
    } else {
      const size_t end = body.find("\r\n\r\n", pos);
      // Headers without a terminating empty line stop the parse, and the fields found so far are
      // kept.
      if (end == std::string_view::npos) break;
      headers = body.substr(pos, end - pos);
      contentStart = end + 4;
    }
    const size_t next = findDelimiter(body, delimiter, contentStart);
    // A part that no later delimiter closes is dropped.
    if (next == std::string_view::npos) break;
    // The content ends before the CR LF that belongs to the next delimiter: with contentStart 40
    // and next 50, the content is bytes 40 to 47.
    const std::string_view content = body.substr(contentStart, next - 2 - contentStart);

    std::optional<HeaderValue> disposition;
    // The test uses <= so that a last line without a CR LF is still read; if several
    // Content-Disposition lines appear, the last one counts.
    for (size_t line = 0; line <= headers.size();) {
      size_t end = headers.find(kCrLf, line);
      if (end == std::string_view::npos) end = headers.size();
      const std::string_view text = headers.substr(line, end - line);
      const size_t colon = text.find(':');
      if (colon != std::string_view::npos &&
          equalsNoCase(trimmed(text.substr(0, colon)), "content-disposition"))
        disposition = splitParameters(text.substr(colon + 1));
      line = end + kCrLf.size();
    }
    if (disposition) {
      const std::string* name = parameter(*disposition, "name");
      // Only the first file part is kept, and a plain part named kFileContent is ignored, so it
      // cannot pose as the upload.
      if (parameter(*disposition, "filename")) {
        if (!haveFile) fields.emplace_back(std::string(kFileContent), std::string(content));
        haveFile = true;
      } else if (name && *name != kFileContent) {
        fields.emplace_back(*name, std::string(content));
      }
    }
    at = next;
  }
  return fields;
}

Fields parseUrlEncoded(std::string_view body) {
  Fields fields;
  size_t start = 0;
  // The test uses <= so that the piece after the last '&' is read; empty pieces from "&&" are
  // skipped, so "a=1&&b" gives (a, 1) and (b, "").
  while (start <= body.size()) {
    size_t end = body.find('&', start);
    if (end == std::string_view::npos) end = body.size();
    const std::string_view piece = body.substr(start, end - start);
    if (!piece.empty()) {
      const size_t equals = piece.find('=');
      if (equals == std::string_view::npos)
        fields.emplace_back(formDecoded(piece), std::string());
      else
        fields.emplace_back(formDecoded(piece.substr(0, equals)), formDecoded(piece.substr(equals + 1)));
    }
    start = end + 1;
  }
  return fields;
}

// Returns false and leaves fields untouched for any other content type; otherwise it appends the
// parsed fields after those already present.
bool parseFormBody(std::string_view contentType, std::string_view body, Fields& fields) {
  if (const auto boundary = multipartBoundary(contentType)) {
    Fields parts = parseMultipart(body, *boundary);
    fields.insert(fields.end(), std::make_move_iterator(parts.begin()), std::make_move_iterator(parts.end()));
    return true;
  }
  if (equalsNoCase(splitParameters(contentType).token, "application/x-www-form-urlencoded")) {
    Fields parts = parseUrlEncoded(body);
    // Such a body uploads no file, so it may not name one either.
    std::erase_if(parts, [](const auto& pField) { return pField.first == kFileContent; });
    fields.insert(fields.end(), std::make_move_iterator(parts.begin()), std::make_move_iterator(parts.end()));
    return true;
  }
  return false;
}

}  // namespace vix::httpserver
