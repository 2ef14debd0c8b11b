// A form body as the HTTP server component reads it from a client: the first line of the input
// is the Content-Type, the rest the body. Whatever comes, the reader keeps at most one
// uploaded file, its fields hold no more bytes than the body, and a body that is not a form
// adds nothing.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/httpserver/FormData.h"

using namespace vix::httpserver;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t eol = input.find('\n');
  const std::string_view type = eol == std::string_view::npos ? input : input.substr(0, eol);
  const std::string_view body = eol == std::string_view::npos ? std::string_view{} : input.substr(eol + 1);

  Fields fields;
  const bool form = parseFormBody(type, body, fields);
  if (!form && !fields.empty()) __builtin_trap();
  size_t bytes = 0;
  int files = 0;
  for (const auto& [name, value] : fields) {
    bytes += value.size();
    if (name == kFileContent) ++files;
  }
  if (files > 1 || bytes > body.size()) __builtin_trap();

  // The same body under the input's own boundary, and as a URL-encoded form.
  if (const auto boundary = multipartBoundary(type)) {
    if (boundary->empty()) __builtin_trap();
    const Fields parts = parseMultipart(body, *boundary);
    if (parts.size() > body.size()) __builtin_trap();
  }
  for (const auto& [name, value] : parseUrlEncoded(body)) {
    if (name.size() + value.size() > body.size()) __builtin_trap();
  }
  return 0;
}
