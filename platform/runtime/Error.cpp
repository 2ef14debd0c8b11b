/*
 * Defines the suite's error type and the helpers around it. raise fills in a default source and
 * the standard text before throwing VixError, and standardDescription maps classic error numbers
 * to their English text. describeUntrapped turns any caught exception back into a number and a
 * description for reporting.
 */
#include "platform/runtime/Error.h"

#include <new>

namespace vix {

VixError::VixError(int number, std::string source, std::string description)
    : number_(number), source_(std::move(source)), description_(std::move(description)) {
  // The message is built once here so that what(), which is noexcept, only hands out the stored
  // buffer; raise(6) yields "VIX (6): Overflow".
  what_ = source_ + " (" + std::to_string(number_) + "): " + description_;
}

std::string standardDescription(int number) {
  switch (number) {
    case 3:
      return "Return without GoSub";
    case 5:
      return "Invalid procedure call or argument";
    case 6:
      return "Overflow";
    case 7:
      return "Out of memory";
    case 9:
      return "Subscript out of range";
    case 10:
      return "This array is fixed or temporarily locked";
    case 11:
      return "Division by zero";
    case 13:
      return "Type mismatch";
    case 28:
      return "Out of stack space";
    case 51:
      return "Internal error";
    case 52:
      return "Bad file name or number";
    case 53:
      return "File not found";
    case 54:
      return "Bad file mode";
    case 55:
      return "File already open";
    case 57:
      return "Device I/O error";
    case 58:
      return "File already exists";
    case 61:
      return "Disk full";
    case 62:
      return "Input past end of file";
    case 67:
      return "Too many files";
    case 68:
      return "Device unavailable";
    case 70:
      return "Permission denied";
    case 71:
      return "Disk not ready";
    case 75:
      return "Path/File access error";
    case 76:
      return "Path not found";
    case 91:
      return "Object variable or With block variable not set";
    case 94:
      return "Invalid use of Null";
    case 380:
      return "Invalid property value";
    case 424:
      return "Object required";
    case 429:
      return "ActiveX component can't create object";
    case 438:
      return "Object doesn't support this property or method";
    case 449:
      return "Argument not optional";
    case 450:
      return "Wrong number of arguments or invalid property assignment";
    case 453:
      return "Can't find DLL entry point";
    // Any number not listed, including the library's 4000, falls to this generic text.
    default:
      return "Application-defined or object-defined error";
  }
}

UntrappedError describeUntrapped(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const VixError& e) {
    return {e.number(), e.description().empty() ? standardDescription(e.number()) : e.description()};
  } catch (const std::bad_alloc&) {
    return {err::kOutOfMemory, standardDescription(err::kOutOfMemory)};
  } catch (const std::exception& e) {
    return {err::kInternal, standardDescription(err::kInternal) + " (" + e.what() + ")"};
  } catch (...) {  // the untrapped-error report names whatever was thrown
    return {err::kInternal, standardDescription(err::kInternal)};
  }
}

void raise(int number, std::string source, std::string description) {
  // Defaults are applied before construction, so an error thrown through here always has a
  // non-empty source and description.
  if (source.empty()) source = "VIX";
  if (description.empty()) description = standardDescription(number);
  throw VixError(number, std::move(source), std::move(description));
}

}  // namespace vix
