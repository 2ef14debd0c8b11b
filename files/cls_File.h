// The class library's file object: one open file at a time, local or fetched from an HTTP
// or FTP address, with line, direct, positioned and whole-file input and output, value lines
// (optionally enciphered with a rolling key) and property lines.
//
// Choices of this implementation:
// - Paths are Windows path text, converted by platform/winpath. Files are ANSI bytes.
// - Mode 2 writes to a temporary name beside the file and renames it over the old one at
//   CLOSEURL; until then the old file stays as it was. A write that could not be completed
//   (also one only noticed at close, as writes are buffered) makes CLOSEURL raise the file
//   system's error instead of reporting success, and the old file stays.
// - Mode 5 allows line and direct input and output besides the positioned members.
// - The interface tmp_FileIO is a face of the object (conversion to tmp_FileIO&), so that
//   STOREPROPERTY through it always indents by four while the object's own member takes
//   the indent it is given.
// - A fetched copy is made with O_EXCL and O_NOFOLLOW in the temporary folder. Its name is
//   drawn at random at most 20,000 times, then the first free one of the 10,000 is taken in
//   order; the fetch fails only when all are taken. HTTPS is not an address here: such a
//   name is a local path.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "corelib/tmp_FileIO.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/Text.h"
#include "platform/runtime/Variant.h"

namespace vix {

class FileChannel;

class cls_File {
 public:
  cls_File();
  ~cls_File();
  cls_File(const cls_File&) = delete;
  cls_File& operator=(const cls_File&) = delete;

  // Modes: 1 input, 2 output (replacing), 3 append, 4 records of 128 bytes, 5 bytes by
  // position; any other mode does nothing. Modes 1 and 5 fetch "HTTP://" and "FTP://"
  // addresses (any case) first. Returns True whenever it returns; failures raise.
  bool OPENURL(const Text& pFilename, int32_t pOpenMode, const Text& pPassword = Text(),
               bool pRaiseError = true);
  // Closes; a fetched copy is deleted. Raises only when written data could not be kept.
  void CLOSEURL();
  void PASSWORD(const Text& pNewPassword = Text(), bool pMorphing = true);
  bool OPENED() const;

  int32_t size();
  bool ENDOFFILE();
  // Counted from 1; the record number in mode 4; 0 when closed.
  int32_t POSITION();
  void POSITION(int32_t pPos);

  void STOREDIRECT(Text& rDATA);
  void STOREBIN(int32_t pPos, const Text& rDATA);
  void STORELINE(const Text& rDATA);
  void READLINE(Text& rDATA);
  Text READDIRECT(int32_t pLen);
  // Fills rDATA from the position by the type it holds; returns an empty text.
  Text READBIN(int32_t pPos, Variant& rDATA);
  Text READALL();

  // Value lines: every element of rDATA as one value, and back.
  void STORE(VarArray& rDATA);
  void READ(VarArray& rDATA);
  Variant READFNC();

  // Property lines.
  void STOREPROPERTY(const Text& pName, const Variant& pValue, int32_t pIndent = 4);
  void READPROPERTY(Text& rName, Variant& rValue, bool pRaiseError = true);

  // The object as the file interface that storable objects write and read through.
  operator tmp_FileIO&() { return io_; }
  tmp_FileIO& fileIo() { return io_; }

 private:
  // The end of the file met where a line had to follow; callers that skip failures let it
  // through, so a cut file is never taken as read.
  class EndReached : public VixError {
   public:
    using VixError::VixError;
  };

  // Counts values read inside each other (arrays, objects); deeper than 130 levels is a
  // broken file and fails with error 28 before the stack could run out.
  class Nesting {
   public:
    explicit Nesting(int& pDepth);
    ~Nesting() { --depth_; }
    Nesting(const Nesting&) = delete;
    Nesting& operator=(const Nesting&) = delete;

   private:
    int& depth_;
  };

  class IO final : public tmp_FileIO {
   public:
    explicit IO(cls_File& pOwner) : owner_(pOwner) {}
    bool ENDOFFILE() override { return owner_.ENDOFFILE(); }
    int32_t POSITION() override { return owner_.POSITION(); }
    void STOREDIRECT(Text& rDATA) override { owner_.STOREDIRECT(rDATA); }
    void STORELINE(const Text& rDATA) override { owner_.STORELINE(rDATA); }
    void STOREPROPERTY(const Text& pName, const Variant& pValue, int32_t) override {
      owner_.STOREPROPERTY(pName, pValue, 4);
    }
    void STORE(VarArray& rDATA) override { owner_.STORE(rDATA); }
    void READLINE(Text& rDATA) override { owner_.READLINE(rDATA); }
    Text READDIRECT(int32_t pLen) override { return owner_.READDIRECT(pLen); }
    void READ(VarArray& rDATA) override { owner_.READ(rDATA); }
    Variant READFNC() override { return owner_.READFNC(); }
    int64_t bytesLeft() override { return owner_.hBytesLeft(); }
    [[noreturn]] void raisePastEnd() override { hRaisePastEnd(); }
    void READPROPERTY(Text& rName, Variant& rValue, bool pRaiseError) override {
      owner_.READPROPERTY(rName, rValue, pRaiseError);
    }

   private:
    cls_File& owner_;
  };

  // OPENURL with a step that runs right before the old file closes, once the name has been
  // resolved: the universal-format file ends the section it is writing there, so a failed
  // fetch leaves its file and section as they were.
  friend class cls_FileNAB;
  bool hOpen(const Text& pFilename, int32_t pOpenMode, const Text& pPassword,
             const std::function<void()>& pBeforeClose);
  Text hFetchUrl(const Text& pName, bool& pcFetched);
  void hClose(bool pReport);
  FileChannel& hChannel(const char* pSource, const char* pClosedText);
  int64_t hByteOffset(int32_t pPos) const;
  int64_t hBytesLeft() const;
  // The end of the file where a line had to follow.
  [[noreturn]] static void hRaisePastEnd();

  // Value lines.
  void hStoreValue(const Variant& pValue);
  void hReadValue(Variant& pcTarget);
  void hReadArray(Variant& pcTarget, const Text& pLowerLine);
  void hReadObject(Variant& pcTarget, const Text& pClassIdentifier);
  void hMorphPassword();
  void hStoreValueLine(const Text& pPlain);
  Text hReadValueLine();

  // Property lines.
  void hReadPropertyArray(Text& rName, Variant& rValue, const Text& pName, const Text& pLower,
                          bool pRaiseError);

  Text filename_;
  int16_t fileNumber_ = 0;
  bool morphing_ = true;
  bool downloaded_ = false;
  Text password_;
  int readDepth_ = 0;  // values being read inside each other (arrays, objects)
  std::unique_ptr<FileChannel> channel_;
  IO io_{*this};
};

}  // namespace vix
