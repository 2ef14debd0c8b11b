// The command line as named parameters, each with a list of values, as the suite's programs
// read their options ("SERVER", "/NOWEB", "-FILE=C:\a b\x.txt").
//
// The rules of this parser:
// - The text is split into arguments by the Windows rules (platform/winpath CommandLine.h),
//   so quotes group blanks and are removed.
// - Every argument names one parameter: its leading "-" and "/" are dropped and the name is
//   upper-cased ("/nowEB" and "NOWEB" are the parameter NOWEB). What follows the first "="
//   is one value of that parameter ("-FILE=a" gives FILE with the value "a"; "-FILE=" the
//   empty value); without "=" the parameter has no value from this argument.
// - A name given again adds its values to the first entry of that name, so "/IN=a /IN=b"
//   is one parameter IN with the values "a" and "b", in the order given.
// - An argument without a name ("-", "/", "=x") is left out.
#pragma once

#include "platform/runtime/Text.h"
#include "suite/core/CoreEntryList.h"

namespace vix {

CoreEntryList parseCommandLine(TextView pCommandLine);

}  // namespace vix
