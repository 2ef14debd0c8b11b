// What the stand-in pkexec (testing/pkexec) wrote down of a request, for the tests of the
// elevated restart: its log holds one "key value" line each, a key as often as it has values.
#pragma once

#include <sstream>
#include <string>
#include <vector>

namespace vix::testing {

// The values of pKey in the request log's text, in the order they were written.
inline std::vector<std::string> requestValues(const std::string& pText, const std::string& pKey) {
  std::vector<std::string> values;
  std::istringstream in(pText);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(pKey + " ", 0) == 0) values.push_back(line.substr(pKey.size() + 1));
  }
  return values;
}

}  // namespace vix::testing
