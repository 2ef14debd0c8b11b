// The fields of a request body sent by a form: multipart/form-data (the first part with a file
// name becomes "FILE.CONTENT", byte for byte) and application/x-www-form-urlencoded.
//
// Decisions:
// - The boundary is taken from the Content-Type parameters whether they are separated by ";"
//   (browsers, curl) or by "," (the suite's own upload: "multipart/form-data, boundary=AaB03x");
//   a quoted boundary loses its quotes.
// - A delimiter counts only at the start of the body or after CR LF, and only when "--" or
//   optional blanks and CR LF follow it, so part bytes that merely resemble it stay content.
//   Whatever follows the closing delimiter (CR LF, nothing, an epilogue) is ignored; a part
//   without a delimiter after it (a cut-off body) is dropped.
// - Parts without a file name become text fields under their name, in body order. Only the
//   first part with a file name is kept; a text field named "FILE.CONTENT" is dropped, in a
//   multipart body and in a URL-encoded one alike, so the name always means the uploaded bytes.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vix::httpserver {

// Name and value pairs in the order they came; values are bytes.
using Fields = std::vector<std::pair<std::string, std::string>>;

inline constexpr std::string_view kFileContent = "FILE.CONTENT";

// The boundary of a multipart/form-data Content-Type; none for any other type or a missing
// or empty boundary.
std::optional<std::string> multipartBoundary(std::string_view contentType);

Fields parseMultipart(std::string_view body, std::string_view boundary);

// "a=1&b=x+y%21": names and values with "+" as blank and %XX decoded; a malformed escape stays.
Fields parseUrlEncoded(std::string_view body);

// The fields of a body by its Content-Type; false (nothing added) for a body that is not a form.
bool parseFormBody(std::string_view contentType, std::string_view body, Fields& fields);

}  // namespace vix::httpserver
