// The file input/output interface through which storable objects, lists and property lists
// write and read themselves without knowing which kind of file they are given.
#pragma once

#include <cstdint>

#include "platform/runtime/Error.h"
#include "platform/runtime/Text.h"
#include "platform/runtime/Variant.h"

namespace vix {

// Implemented by the file object and by the universal-format file; holds no state of its own.
// An implementation is opened and closed through its own members, never through this one.
class tmp_FileIO {
 public:
  virtual ~tmp_FileIO() = default;

  // True when nothing more can be read.
  virtual bool ENDOFFILE() = 0;
  // The current position. The data delegate compares it before and after an owner's write to
  // learn whether the owner wrote anything, so every write must move it.
  virtual int32_t POSITION() = 0;
  // The text without a line end.
  virtual void STOREDIRECT(Text& rDATA) = 0;
  // The text as one line.
  virtual void STORELINE(const Text& rDATA) = 0;
  // One property line. Through this interface the line is always indented by four blanks,
  // whatever pIndent says (every caller passes 4).
  virtual void STOREPROPERTY(const Text& pName, const Variant& pValue, int32_t pIndent = 4) = 0;
  // Values as value lines; how the array is laid out is the implementation's own, READ of the
  // same implementation reads it back.
  virtual void STORE(VarArray& rDATA) = 0;
  // rDATA receives the next line.
  virtual void READLINE(Text& rDATA) = 0;
  // The next pLen characters.
  virtual Text READDIRECT(int32_t pLen) = 0;
  // Values written by STORE.
  virtual void READ(VarArray& rDATA) = 0;
  // One value written by STORE.
  virtual Variant READFNC() = 0;
  // Parses one property line into its name and value.
  virtual void READPROPERTY(Text& rName, Variant& rValue, bool pRaiseError = false) = 0;

  // Not a member of the original interface: how many bytes are left to read, or -1 when the
  // implementation cannot tell. Readers check a count taken from a file against it before
  // they allocate for it.
  virtual int64_t bytesLeft() { return -1; }
  // Not a member of the original interface either: raises the error that this file gives
  // when a read meets its end, for a reader that refuses a count without reading that far.
  [[noreturn]] virtual void raisePastEnd() { raise(err::kInputPastEnd); }
};

}  // namespace vix
