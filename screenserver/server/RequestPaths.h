// The pieces of the screenshot server's request handling that need no server: the request
// path as the handler reads it, the tests every file path must pass, the lookup of a file
// strictly below its folder, the MIME table and the not-found page.
//
// Decisions:
// - The query is cut off before the path is decoded, so an escaped "?" is part of a name.
// - A request path is percent-decoded exactly once, as UTF-8 (a malformed escape stays as it
//   stands, bytes that are no UTF-8 stand for themselves, as in every native name); every test runs on
//   the decoded text, so "%2e%2e" is "..", and "%252e" stays the name "%2e".
// - A path is refused as a missing file when it holds a NUL or another control character,
//   "..", an empty part between two separators, or a part with ":" (a drive or a stream).
//   One separator at the start and one at the end are the path's own and not empty parts.
// - A file is found without regard to case (the path layer) and served only when, with every
//   link followed, it is a regular file inside its folder; names ending in ".dir" are never
//   served, as they name folders of the server's disk.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/runtime/Text.h"

namespace vix::screenserver {

// The request target's path up to its first "?", with every %XX decoded once.
Text decodeRequestPath(std::string_view pRaw);

// The methods a path (separators already "\") is answered for, as an Allow header lists
// them: "POST" for the upload path "\send", "GET, HEAD" for every other.
std::string_view allowedMethods(const Text& pPath);
bool methodAllowed(std::string_view pMethod, const Text& pPath);

// False when the path (separators already "\") must be refused as a missing file.
bool requestPathAllowed(const Text& pPath);

// True when pPath begins with the virtual folder's name (letter case ignored) and the name
// ends there or at a separator, so "\pictures" is no prefix of "\picturesX\a.jpg".
bool virtualFolderMatches(const Text& pPath, const Text& pName);

// Joins a folder and the rest of a path with exactly one separator between them, the one of
// the folder's form (winpath::joinPath).
Text joinPath(const Text& pFolder, const Text& pRest);

// The native path of the regular file that the Windows path text pFile names, when it lies
// inside the folder pRoot once every link of both is followed; none otherwise.
std::optional<std::string> fileBelow(const Text& pFile, const Text& pRoot);

// The MIME type by the file's extension (the table of the server: JPG/JPEG, GIF, PNG,
// HTM/HTML, else "text/" and the extension in lower case).
std::string mimeTypeOf(const Text& pFile);

// "<html><body>File " path " not found</body></html>" with the path written for HTML, as
// UTF-8; it goes out as kOwnPageType.
std::string notFoundPage(const Text& pPath);

// The types of the answers the server writes itself, all UTF-8 (a file of the web folder is
// sent as its bytes came, with the bare type of mimeTypeOf): a browser would otherwise guess
// the encoding and garble every name with an umlaut.
inline constexpr const char* kOwnPageType = "text/html; charset=utf-8";
inline constexpr const char* kOwnTextType = "text/plain; charset=utf-8";

// The text with &, <, >, " and ' written as HTML entities, as UTF-8.
std::string htmlEscape(const Text& pText);

}  // namespace vix::screenserver
