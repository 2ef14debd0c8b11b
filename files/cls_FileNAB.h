// The universal file format: a banner of comment lines, a header section with the format
// version and a content text, then property sections of named values and hex sections of
// bytes, written and read over an inner file object.
//
// Choices of this implementation:
// - A hex block is a text of one character per byte in the ANSI code page (the characters
//   the runtime's Asc and Chr give for bytes 0 to 255); a character outside the code page
//   is written as the byte of "?".
// - Only a section started by STORESECTION is ended with "};": closing or reopening a file
//   that was read (whatever its open mode) never writes to it. OPENURL ends a section still
//   being written right before the inner file closes the old file; an open mode that opens
//   nothing, or a failed fetch, leaves the file and its section as they were.
// - An array in a property section that announces more items than the rest of the file can
//   hold fails as the end of the file, before anything is allocated.
// - Banner line 4, which names the format's owner, reads "# Quillmark - the Vix suite".
#pragma once

#include <cstdint>
#include <memory>

#include "corelib/tmp_FileIO.h"
#include "platform/runtime/Text.h"
#include "platform/runtime/Variant.h"

namespace vix {

class cls_File;

class cls_FileNAB {
 public:
  cls_FileNAB();
  // Acts as CLOSEURL, reporting nothing.
  ~cls_FileNAB();
  cls_FileNAB(const cls_FileNAB&) = delete;
  cls_FileNAB& operator=(const cls_FileNAB&) = delete;

  bool OPENURL(const Text& pFilename, int32_t pOpenMode, const Text& pPassword = Text(),
               bool pRaiseError = true);
  // Ends the section being written, then closes the inner file.
  void CLOSEURL();
  bool ENDOFFILE();
  bool OPENED();
  int32_t size();
  // Affects only value lines written through the file interface.
  void PASSWORD(const Text& pNewPassword = Text(), bool pMorphing = true);

  // Type 0 properties, 1 hex; any other type writes no start line and takes nothing.
  void STORESECTION(int32_t pType, const Text& pName);
  void STOREEND();
  void STORE(const Text& pName, const Variant& pValue);
  void STOREHEX(const Text& pData);
  void STORECOMMENT(const Text& pComment = Text());
  void STORESEP();
  void STOREFEED();
  void STOREINTRO(const Text& pContent = u"kel-dat", int32_t pVersion = 1);

  // Up to the next section start, property or hex block; empty outputs at the end.
  void READNEXT(int32_t& rType, Text& rSection, Text& rName, Variant& rValue);
  // One line, or one whole hex block.
  void READ(int32_t& rType, Text& rSection, Text& rName, Variant& rValue);

  // The object as the file interface: the inner file's members, except that STORE writes
  // the whole array as one array value and READ reads one array value back.
  operator tmp_FileIO&() { return io_; }
  tmp_FileIO& fileIo() { return io_; }

 private:
  class IO final : public tmp_FileIO {
   public:
    explicit IO(cls_FileNAB& pOwner) : owner_(pOwner) {}
    bool ENDOFFILE() override;
    int32_t POSITION() override;
    void STOREDIRECT(Text& rDATA) override;
    void STORELINE(const Text& rDATA) override;
    void STOREPROPERTY(const Text& pName, const Variant& pValue, int32_t pIndent) override;
    void STORE(VarArray& rDATA) override;
    void READLINE(Text& rDATA) override;
    Text READDIRECT(int32_t pLen) override;
    void READ(VarArray& rDATA) override;
    Variant READFNC() override;
    void READPROPERTY(Text& rName, Variant& rValue, bool pRaiseError) override;
    int64_t bytesLeft() override;
    [[noreturn]] void raisePastEnd() override;

   private:
    cls_FileNAB& owner_;
  };

  cls_File& hFile();
  static int hHexDigit(char16_t pDigit);
  void hParseProperty(const Text& pLine, Text& rName, Variant& rValue);
  Text hReadHexBlock(const Text& pFirstLine);

  Text sectionName_;
  int32_t sectionType_ = 0;
  bool sectionOpen_ = false;
  bool sectionWritten_ = false;  // the open section was started by STORESECTION
  std::unique_ptr<cls_File> file_;
  IO io_{*this};
};

}  // namespace vix
