// The one failure type of the suite: a number, a source code as the suite writes it
// ("FILE_READ_LINE") and an English description; the class library's errors carry 4000.
#pragma once

#include <exception>
#include <string>

namespace vix {

namespace err {
inline constexpr int kInvalidCall = 5;  // invalid procedure call or argument
inline constexpr int kOverflow = 6;
inline constexpr int kOutOfMemory = 7;
inline constexpr int kSubscript = 9;  // subscript out of range
inline constexpr int kDivisionByZero = 11;
inline constexpr int kTypeMismatch = 13;
inline constexpr int kInternal = 51;  // a failure of no other kind (a foreign exception)
inline constexpr int kBadFileName = 52;
inline constexpr int kFileNotFound = 53;  // also: a support library that cannot be loaded
inline constexpr int kBadFileMode = 54;
inline constexpr int kInputPastEnd = 62;
inline constexpr int kPermissionDenied = 70;
inline constexpr int kPathFileAccess = 75;  // path/file access error
inline constexpr int kPathNotFound = 76;
inline constexpr int kObjectNotSet = 91;
inline constexpr int kInvalidNull = 94;
inline constexpr int kInvalidPropertyValue = 380;  // a control refused a property setting
inline constexpr int kCannotCreate = 429;          // object cannot be created from its class identifier
inline constexpr int kNoSuchMember = 438;          // object does not support the member
inline constexpr int kNoEntryPoint = 453;          // function missing in a support library
inline constexpr int kLibrary = 4000;              // every error raised by the class library itself
}  // namespace err

class VixError : public std::exception {
 public:
  VixError(int number, std::string source, std::string description);

  int number() const noexcept { return number_; }
  const std::string& source() const noexcept { return source_; }
  const std::string& description() const noexcept { return description_; }
  const char* what() const noexcept override { return what_.c_str(); }

 private:
  int number_;
  std::string source_;
  std::string description_;
  std::string what_;
};

// The runtime's standard English text for a classic error number.
std::string standardDescription(int number);

// The number and description an error that no handler trapped is reported with: the suite's
// own error as it stands (the standard text when it has none), std::bad_alloc as error 7, any
// other exception as error 51 with its text.
struct UntrappedError {
  int number;
  std::string description;
};
UntrappedError describeUntrapped(std::exception_ptr error);

// Throws VixError. An empty source becomes "VIX", an empty description the standard text.
[[noreturn]] void raise(int number, std::string source = {}, std::string description = {});

// The class library's own failure: number 4000 with the suite's source code.
[[noreturn]] inline void raiseLibrary(std::string source, std::string description) {
  raise(err::kLibrary, std::move(source), std::move(description));
}

}  // namespace vix
