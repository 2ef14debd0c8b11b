// Percent-decoding of a text whose bytes outside some set are written as %XX (hex digits in
// either case), as freedesktop trash info files and URIs write paths.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vix {

// pText with each %XX replaced by its byte; nothing when a '%' is not followed by two hex digits.
std::optional<std::string> percentDecoded(std::string_view pText);

}  // namespace vix
