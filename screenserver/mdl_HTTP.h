// The multipart upload of the screenshot programs: one file part and optional text fields as
// a "multipart/form-data" POST over HTTP/1.0, the server's answer back as a byte text.
//
// One source in LumScreenServer's client mode and in LumScreenClient, so both send the same
// request bytes. The file travels from memory; the path form reads the file first.
#pragma once

#include <string>

#include "platform/runtime/Text.h"

namespace vix {

class cls_PropertyList;

namespace mdl_HTTP {

// pURL "http://host[:port]/path[?query]"; pFile the file to send (empty: no file part);
// pField the file part's field name; pFields further text fields (entry name and first value),
// or none. The answer body, or "ERR:" and the reason.
std::string UPLOAD(const Text& pURL, const Text& pFile, const Text& pField,
                   cls_PropertyList* pFields = nullptr);

// The same request with the file part's bytes given: pFileName is the name the part carries.
std::string UPLOADDATA(const Text& pURL, const std::string& pBytes, const Text& pFileName, const Text& pField,
                       cls_PropertyList* pFields = nullptr);

}  // namespace mdl_HTTP
}  // namespace vix
