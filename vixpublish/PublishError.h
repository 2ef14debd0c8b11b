// A publisher's input that cannot be published (a suite, a key, an address, a site), with a
// message that names the file or option and says what is wrong; vixpublish prints it and ends.
#pragma once

#include <stdexcept>
#include <string>

namespace vix::publish {

class PublishError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace vix::publish
