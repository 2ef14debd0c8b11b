/*
 * Writes and reads the universal format over an inner file object that `hFile` creates on first
 * use. Writing runs STORESECTION, then STORE or STOREHEX lines, then STOREEND; CLOSEURL and
 * OPENURL call STOREEND first. The four section fields are shared by writing and reading. READ
 * sets them from the start and end lines it meets and uses them to decide how a line is parsed.
 * The nested IO face passes calls on to the inner file, except that STORE and READ wrap a whole
 * array as a single value.
 */
#include "files/cls_FileNAB.h"

#include "files/PropertyLine.h"
#include "files/cls_File.h"
#include "platform/runtime/Error.h"

namespace vix {

namespace {

constexpr char kNoSection[] = "Can't store in an NAB while no section is specified. Use STORESECTION first.";
constexpr int32_t kProperties = 0;
constexpr int32_t kHex = 1;
// `out` starts with four blanks and gains two digits per byte, so it reaches 78 after 37 bytes.
// After the break it reaches 156 after 37 more, so every line holds 74 digits. The final
// `substr(2)` leaves the first line with the same two blanks as the rest.
constexpr size_t kHexLineWidth = 78;  // two blanks and 74 digits, counted from the four-blank start

}  // namespace

cls_FileNAB::cls_FileNAB() = default;

cls_FileNAB::~cls_FileNAB() {
  try {
    // STOREEND inside CLOSEURL may still write "};", so its failures are swallowed here as well.
    CLOSEURL();
  } catch (...) {
    // Destruction reports nothing.
  }
}

cls_File& cls_FileNAB::hFile() {
  // Every member goes through here, so calls made before OPENURL act on a closed file object
  // rather than on null.
  if (!file_) file_ = std::make_unique<cls_File>();
  return *file_;
}

// `hOpen` raises on every failure, whatever this flag says.
bool cls_FileNAB::OPENURL(const Text& pFilename, int32_t pOpenMode, const Text& pPassword, bool pRaiseError) {
  (void)pRaiseError;  // every failure reaches the caller
  // The section being written is ended just before the old file closes: another mode opens
  // nothing and a failed fetch keeps the old file, and both leave the section as it is.
  return hFile().hOpen(pFilename, pOpenMode, pPassword, [this] {
    STOREEND();
    sectionOpen_ = false;
    sectionWritten_ = false;
  });
}

void cls_FileNAB::CLOSEURL() {
  // Runs before the inner close, so "};" is written while the file is still open.
  STOREEND();
  hFile().CLOSEURL();
}

bool cls_FileNAB::ENDOFFILE() {
  return hFile().ENDOFFILE();
}

bool cls_FileNAB::OPENED() {
  return hFile().OPENED();
}

int32_t cls_FileNAB::size() {
  return hFile().size();
}

void cls_FileNAB::PASSWORD(const Text& pNewPassword, bool pMorphing) {
  hFile().PASSWORD(pNewPassword, pMorphing);
}

void cls_FileNAB::STORESECTION(int32_t pType, const Text& pName) {
  STOREEND();
  sectionType_ = pType;
  sectionName_ = pName;
  sectionOpen_ = true;
  sectionWritten_ = true;
  // With any other type the section counts as open, but both STORE and STOREHEX refuse it.
  if (pType == kProperties) {
    hFile().STORELINE(u"properties " + pName + u" {");
  } else if (pType == kHex) {
    hFile().STORELINE(u"hex " + pName + u" {");
  }
}

void cls_FileNAB::STOREEND() {
  if (!sectionOpen_) return;
  const bool written = sectionWritten_;
  // The flags are cleared before writing, so a failed "};" still leaves no section open and a
  // second STOREEND does nothing.
  sectionOpen_ = false;
  sectionWritten_ = false;
  if (!written) return;
  try {
    hFile().STORELINE(u"};");
    STOREFEED();
  } catch (const VixError&) {
    // Ending a section reports nothing.
  }
}

void cls_FileNAB::STORE(const Text& pName, const Variant& pValue) {
  if (!sectionOpen_) raiseLibrary("STORE", kNoSection);
  if (sectionType_ != kProperties)
    raiseLibrary("STORE", "Properties can only be stored in a property section!");
  hFile().STOREPROPERTY(pName, pValue, 4);
}

void cls_FileNAB::STOREHEX(const Text& pData) {
  if (!sectionOpen_) raiseLibrary("STOREHEX", kNoSection);
  if (sectionType_ != kHex) raiseLibrary("STOREHEX", "Hex data can only be stored in a hex section!");
  static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
  const std::string bytes = toAnsi(pData);
  Text out(4, u' ');
  // The reserve covers the four leading blanks, two digits per byte and four characters for each
  // line break.
  out.reserve(4 + bytes.size() * 2 + bytes.size() / 37 * 4);
  for (const char byte : bytes) {
    const auto code = static_cast<unsigned char>(byte);
    out += kDigits[code >> 4];
    out += kDigits[code & 15];
    if (out.size() % kHexLineWidth == 0) out += u"\r\n  ";
  }
  hFile().STORELINE(out.substr(2));
}

void cls_FileNAB::STORECOMMENT(const Text& pComment) {
  hFile().STORELINE(u"# " + pComment);
}

void cls_FileNAB::STORESEP() {
  hFile().STORELINE(Text(80, u'#'));
}

void cls_FileNAB::STOREFEED() {
  hFile().STORELINE(Text());
  hFile().STORELINE(Text());
}

void cls_FileNAB::STOREINTRO(const Text& pContent, int32_t pVersion) {
  if (!OPENED()) raiseLibrary("STOREINTRO", "Can't write to file while file is closed.");
  try {
    STORESEP();
    // With no argument the line is just "# ".
    STORECOMMENT();
    STORECOMMENT(u"Quillmark Universal File Format 3.0");
    STORECOMMENT(u"Quillmark - the Vix suite");
    STORECOMMENT();
    STORESEP();
    STOREFEED();
    STORESECTION(kProperties, u"HEADER");
    STORE(u"Version", Variant(pVersion));
    STORE(u"Content", Variant(pContent));
    STOREEND();
  } catch (const VixError&) {
    raiseLibrary("FILE_WRITE_NAB_INTRO", "Can't write to file. Access denied.");
  }
}

void cls_FileNAB::READNEXT(int32_t& rType, Text& rSection, Text& rName, Variant& rValue) {
  do {
    // This skips blank lines, comment lines, section ends and unknown section starts, and stops at
    // the end of the file.
    READ(rType, rSection, rName, rValue);
  } while (rName.empty() && rSection.empty() && !hFile().ENDOFFILE());
}

void cls_FileNAB::READ(int32_t& rType, Text& rSection, Text& rName, Variant& rValue) {
  cls_File& file = hFile();
  // At the end of the file the outputs keep whatever they held before.
  if (file.ENDOFFILE()) return;
  Text line;
  file.READLINE(line);
  line = trim(line);
  rType = 0;
  rSection.clear();
  rName.clear();
  rValue = Variant(Text());
  if (line.empty() || line.front() == u'#') return;

  // A start line such as "hex Picture {" gives kind "HEX" and name "Picture". Clearing
  // `sectionWritten_` means a section met by reading is never closed with "};" by STOREEND.
  if (line.back() == u'{') {
    const Text start = trim(TextView(line).substr(0, line.size() - 1));
    const size_t blank = start.find(u' ');
    const Text kind = upper(trim(TextView(start).substr(0, blank)));
    const Text name = blank == Text::npos ? Text() : trim(TextView(start).substr(blank + 1));
    sectionOpen_ = false;
    sectionWritten_ = false;
    if (kind == u"HEX" || kind == u"PROPERTIES") {
      sectionType_ = kind == u"HEX" ? kHex : kProperties;
      sectionName_ = name;
      sectionOpen_ = true;
      rType = sectionType_;
      rSection = name;
    }
    return;
  }
  // Any line beginning with "}" ends the section, "};" included.
  if (line.front() == u'}') {
    sectionOpen_ = false;
    sectionWritten_ = false;
    return;
  }
  // Lines outside a known section return with empty outputs.
  if (!sectionOpen_) return;

  rSection = sectionName_;
  rType = sectionType_;
  if (sectionType_ == kProperties) {
    hParseProperty(line, rName, rValue);
  } else if (sectionType_ == kHex) {
    // The hex block reads on through its own "};" line, so the section is already ended when this
    // returns.
    rValue = Variant(hReadHexBlock(line));
  }
}

int cls_FileNAB::hHexDigit(char16_t pDigit) {
  if (pDigit >= u'0' && pDigit <= u'9') return pDigit - u'0';
  const char16_t up = toUpper(pDigit);
  if (up >= u'A' && up <= u'F') return up - u'A' + 10;
  // A character that is not a hex digit counts as 0; for example "4G" decodes to byte 0x40.
  return 0;
}

Text cls_FileNAB::hReadHexBlock(const Text& pFirstLine) {
  std::string bytes;
  int high = -1;  // a digit left over at the end of a line pairs with the next line's first
  auto decode = [&](const Text& pLine) {
    for (const char16_t c : pLine) {
      const int digit = hHexDigit(c);
      if (high < 0) {
        high = digit;
      } else {
        // For example "4" then "1" give 4 × 16 + 1 = 0x41. An unpaired last digit of the block is
        // dropped.
        bytes += static_cast<char>(high * 16 + digit);
        high = -1;
      }
    }
  };
  decode(pFirstLine);
  for (;;) {
    Text line;
    hFile().READLINE(line);
    line = trim(line);
    // Only an exact "};" after trimming ends the block. A bare "}" is decoded as digit 0.
    if (line == u"};") break;
    decode(line);
  }
  sectionOpen_ = false;
  return fromAnsi(bytes);
}

void cls_FileNAB::hParseProperty(const Text& pLine, Text& rName, Variant& rValue) {
  Text name, value;
  if (!hSplitProperty(pLine, name, value)) raiseLibrary("READPROPERTY", "No property in this line");
  rName = name;
  if (!hIsArrayStart(name)) {
    rValue = hPropertyValue(value);
    return;
  }
  cls_File& file = hFile();
  // `value` is the lower bound, and the next property line gives the upper bound. For example
  // LBound 1 and UBound 3 give 3 items. An upper bound below the lower one gives an empty array
  // that runs from `lower` to `lower` − 1.
  const int32_t lower = Variant(value).toLong();
  Text upperName;
  Variant upperValue(int32_t(0));
  file.READPROPERTY(upperName, upperValue, true);
  const int32_t upper = upperValue.toLong();
  const int64_t count = upper < lower ? 0 : int64_t(upper) - lower + 1;
  // Every item takes a line of at least "a=;" and its end.
  const int64_t rest = int64_t(file.size()) - file.POSITION() + 1;
  if (count > rest / 4) raiseLibrary("FILE_READ_LINE", "Can't read from file. Access denied.");
  // For example "Data.LBound" becomes "Data".
  rName = name.substr(0, name.rfind(u'.'));
  VarArray items = VarArray::vector(lower, count == 0 ? lower - 1 : upper);
  for (int64_t i = 0; i < count; ++i) {
    Text itemName;
    // Item lines go through the inner file's READPROPERTY, so nested arrays are subject to its own
    // depth and size checks.
    file.READPROPERTY(itemName, items.at(static_cast<int32_t>(lower + i)), true);
  }
  rValue = Variant(std::move(items));
}

bool cls_FileNAB::IO::ENDOFFILE() {
  return owner_.hFile().ENDOFFILE();
}

int32_t cls_FileNAB::IO::POSITION() {
  return owner_.hFile().POSITION();
}

void cls_FileNAB::IO::STOREDIRECT(Text& rDATA) {
  owner_.hFile().STOREDIRECT(rDATA);
}

void cls_FileNAB::IO::STORELINE(const Text& rDATA) {
  owner_.hFile().STORELINE(rDATA);
}

void cls_FileNAB::IO::STOREPROPERTY(const Text& pName, const Variant& pValue, int32_t) {
  // The given indent is ignored; the indent is always four.
  owner_.hFile().STOREPROPERTY(pName, pValue, 4);
}

void cls_FileNAB::IO::STORE(VarArray& rDATA) {
  // The array is wrapped as element 0 of a one-element array, so the inner STORE writes it as one
  // array value.
  VarArray one = VarArray::vector(0, 0);
  one.at(0) = Variant(rDATA);
  owner_.hFile().STORE(one);
}

void cls_FileNAB::IO::READLINE(Text& rDATA) {
  owner_.hFile().READLINE(rDATA);
}

Text cls_FileNAB::IO::READDIRECT(int32_t pLen) {
  return owner_.hFile().READDIRECT(pLen);
}

void cls_FileNAB::IO::READ(VarArray& rDATA) {
  const Variant value = owner_.hFile().READFNC();
  // A value read back that is not an array raises a type mismatch, and `rDATA` is left unchanged.
  if (!value.isArray()) raise(err::kTypeMismatch);
  rDATA = value.array();
}

Variant cls_FileNAB::IO::READFNC() {
  return owner_.hFile().READFNC();
}

void cls_FileNAB::IO::READPROPERTY(Text& rName, Variant& rValue, bool pRaiseError) {
  owner_.hFile().READPROPERTY(rName, rValue, pRaiseError);
}

int64_t cls_FileNAB::IO::bytesLeft() {
  // This takes the count from the inner file's own interface.
  return owner_.hFile().fileIo().bytesLeft();
}

void cls_FileNAB::IO::raisePastEnd() {
  cls_File::hRaisePastEnd();
}

}  // namespace vix
