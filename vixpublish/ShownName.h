// A name as vixpublish prints it: control characters (and DEL) written as "\t", "\r", "\n" or
// "\xNN", so that a file name can neither end a message line nor steer the terminal.
#pragma once

#include <string>
#include <string_view>

namespace vix::publish {

std::string shownName(std::string_view pName);

}  // namespace vix::publish
