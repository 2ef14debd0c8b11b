/*
 * The file object opens a path, or an http or ftp URL, in one of five modes. It holds a
 * FileChannel and a runtime file number taken from a pool of 1..511 that the whole process shares.
 * Positions are 1-based; in Random mode they count 128-byte records. A URL opened for Input or
 * Binary is first fetched into a copy with a unique name in the temporary folder, and closing
 * deletes that copy. Every operation first requires an open channel, then a mode that allows it.
 * Any std::exception thrown inside the operation becomes a library error that names the operation.
 */
#include "files/cls_File.h"

#include <algorithm>
#include <bitset>
#include <charconv>
#include <cstring>
#include <exception>
#include <random>
#include <vector>

#include "files/FileChannel.h"
#include "files/TempFolder.h"
#include "files/frm_ResourceFile.h"
#include "platform/os/File.h"
#include "platform/os/FileTools.h"
#include "platform/os/SafeFile.h"
#include "platform/winpath/FolderListing.h"
#include "platform/winpath/WinPath.h"

namespace vix {

namespace {

// Position 3 in Random mode starts at byte 256.
constexpr int32_t kRecordLength = 128;

constexpr char kWriteClosed[] = "Can't write to file while file is closed.";
constexpr char kWriteFailed[] = "Can't write to file. Access denied.";
constexpr char kReadClosed[] = "Can't read from file while file is closed.";
constexpr char kReadFailed[] = "Can't read from file. Access denied.";
constexpr char kDirectFailed[] = "Can't write to file. Access denied or end of file reached.";

// The runtime's file numbers 1 to 511, shared by every file object of the process.
std::bitset<512> gUsedNumbers;

// Numbers are handed out lowest first, starting at 1. Bit 0 is never used, so a fileNumber_ of 0
// means that no file is open.
int16_t takeFileNumber() {
  for (int16_t n = 1; n < 512; ++n) {
    if (!gUsedNumbers[n]) {
      gUsedNumbers[n] = true;
      return n;
    }
  }
  raise(67);  // too many files
}

bool hasPrefix(const Text& pName, TextView pPrefix) {
  return pName.size() >= pPrefix.size() && upper(TextView(pName).substr(0, pPrefix.size())) == pPrefix;
}

using Mode = FileChannel::Mode;

bool modeIn(const FileChannel& pChannel, std::initializer_list<Mode> pModes) {
  for (Mode m : pModes) {
    if (pChannel.mode() == m) return true;
  }
  return false;
}

// Runs one operation and turns any failure into the operation's own error.
template <class F>
auto guarded(const char* pSource, const char* pFailure, F&& pWork) {
  // The lambda's result passes through unchanged, so READLINE still gets readLine's bool. Only
  // std::exception is caught and turned into the library error.
  try {
    return pWork();
  } catch (const std::exception&) {
    raiseLibrary(pSource, pFailure);
  }
}

// The numbers of the fetched copies' names "pru_inet_N.tmp" (0 to 9999) that `pNativeFolder`
// does not hold, in any case of the letters, as Windows sees a name. A folder that cannot be
// listed hides nothing: each number is then tried in turn.
std::vector<int> freeCopyNumbers(const std::string& pNativeFolder) {
  // A name blocks a number only in the form written here: "Pru_Inet_42.TMP" blocks 42, while
  // "pru_inet_007.tmp" and "pru_inet_12345.tmp" block nothing.
  constexpr int kNumbers = 10000;
  constexpr TextView kHead = u"PRU_INET_", kTail = u".TMP";
  std::vector<bool> taken(kNumbers, false);
  std::vector<winpath::FolderEntry> entries;
  try {
    entries = winpath::listFolder(pNativeFolder);
  } catch (const VixError&) {  // nothing taken that could be seen
  }
  for (const winpath::FolderEntry& entry : entries) {
    const Text key = upper(fromUtf8(entry.name));
    if (key.size() <= kHead.size() + kTail.size() || !key.starts_with(kHead) || !key.ends_with(kTail))
      continue;
    const std::string digits =
        toUtf8(TextView(key).substr(kHead.size(), key.size() - kHead.size() - kTail.size()));
    if (digits.size() > 4 || (digits.size() > 1 && digits[0] == '0')) continue;
    int number = 0;
    const auto [end, failure] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (failure == std::errc() && end == digits.data() + digits.size()) taken[number] = true;
  }
  std::vector<int> free;
  for (int n = 0; n < kNumbers; ++n) {
    if (!taken[n]) free.push_back(n);
  }
  return free;
}

// Only the upper bound is checked, so a size or offset of 2 GiB or more raises overflow instead of
// wrapping.
int32_t checked32(int64_t pValue) {
  if (pValue > INT32_MAX) raise(err::kOverflow);
  return static_cast<int32_t>(pValue);
}

}  // namespace

cls_File::cls_File() = default;

// The writer lets objects nest 64 deep, and every stored object adds two levels here (the
// object and the array of its entries): the reader must take whatever the writer wrote.
constexpr int kReadNestingLimit = 2 * 64 + 2;

// The depth counter is shared by every guard. Once it reaches 130 the next guard raises 28 before
// incrementing it.
cls_File::Nesting::Nesting(int& pDepth) : depth_(pDepth) {
  if (depth_ >= kReadNestingLimit) raise(28);  // out of stack space
  ++depth_;
}

// Closing here does not report, so a failed close never leaves the destructor.
cls_File::~cls_File() {
  hClose(false);
}

// A name that is not a URL comes back unchanged, with pcFetched false.
Text cls_File::hFetchUrl(const Text& pName, bool& pcFetched) {
  pcFetched = false;
  if (!hasPrefix(pName, u"HTTP://") && !hasPrefix(pName, u"FTP://")) return pName;

  Text folder = temporaryFolder();
  if (folder.empty() || folder.back() != u'\\') folder += u'\\';
  const std::string nativeFolder = winpath::toNative(folder);
  // Drawing among the free numbers is drawing until a free one comes up, without a lookup per
  // draw: a folder full of old copies costs one look at it, not one scan of it per taken name.
  std::vector<int> free = freeCopyNumbers(nativeFolder);
  // Seeded once per process, so successive fetches draw from a single sequence.
  static std::mt19937 random{std::random_device{}()};
  Text name;
  std::string native;
  os::UniqueFd fd;
  while (!fd && !free.empty()) {
    std::uniform_int_distribution<size_t> pick(0, free.size() - 1);
    const size_t at = pick(random);
    const std::string file = "pru_inet_" + std::to_string(free[at]) + ".tmp";
    name = folder + fromUtf8(file);
    native = nativeFolder + file;
    // An exclusive create fails on an existing file, so no copy ever overwrites someone else's
    // file.
    fd = os::createExclusive(native);
    if (!fd) {  // made by someone else since the folder was read
      // The last number moves into the drawn slot, so removing it costs O(1). Once all 10000
      // numbers are gone, the loop ends and the fetch raises.
      free[at] = free.back();
      free.pop_back();
    }
  }
  if (!fd) raiseLibrary("FILE_OPEN_xxx", "Can't get internet file");

  frm_ResourceFile& form = resourceFile();
  // The form's flags are reset and INET_FILE names the copy before fetch writes into the open
  // descriptor.
  form.INET_DONE = false;
  form.INET_ERROR = false;
  form.INET_FILE = name;
  const bool ok = form.fetch(pName, fd.get());
  // A failed close counts as a failed fetch: the partial copy is removed and the error is raised.
  const bool closed = os::closeFile(std::move(fd)) == 0;
  if (!ok || !closed) {
    os::removeFile(native);
    raiseLibrary("FILE_OPEN_xxx", "Can't get internet file");
  }
  pcFetched = true;
  return name;
}

bool cls_File::OPENURL(const Text& pFilename, int32_t pOpenMode, const Text& pPassword, bool pRaiseError) {
  (void)pRaiseError;  // every failure reaches the caller
  return hOpen(pFilename, pOpenMode, pPassword, {});
}

// Modes outside 1..5 open nothing and still return true. The previous file is closed, with its
// error reported, before the new channel is made. The number is taken only after the channel
// exists, and channel_ and fileNumber_ change only once both steps have succeeded; if
// takeFileNumber raises, the local channel is destroyed.
bool cls_File::hOpen(const Text& pFilename, int32_t pOpenMode, const Text& pPassword,
                     const std::function<void()>& pBeforeClose) {
  if (pOpenMode < 1 || pOpenMode > 5) return true;
  const auto mode = static_cast<Mode>(pOpenMode);
  bool fetched = false;
  const Text path = (mode == Mode::Input || mode == Mode::Binary) ? hFetchUrl(pFilename, fetched) : pFilename;
  auto dropCopy = [&] {
    if (fetched) ::unlink(winpath::toNative(path).c_str());
  };
  PASSWORD(pPassword, true);
  try {
    if (pBeforeClose) pBeforeClose();
    hClose(true);
    auto channel = std::make_unique<FileChannel>(winpath::toNative(path), mode);
    const int16_t number = takeFileNumber();
    channel_ = std::move(channel);
    fileNumber_ = number;
  } catch (...) {  // any failure: the downloaded copy goes, the error goes on
    dropCopy();
    throw;
  }
  // These are set only on success, so hClose deletes the fetched copy of this file and of no
  // earlier one.
  filename_ = path;
  downloaded_ = fetched;
  return true;
}

// The file number is freed and the copy deleted even when closing the channel fails; that failure
// is rethrown only afterwards, and only when pReport is set.
void cls_File::hClose(bool pReport) {
  if (fileNumber_ == 0) return;
  std::exception_ptr failure;
  try {
    channel_->close();
  } catch (...) {  // kept to report after the file number is given back
    failure = std::current_exception();
  }
  channel_.reset();
  gUsedNumbers[fileNumber_] = false;
  fileNumber_ = 0;
  if (downloaded_) {
    try {
      os::removeFile(winpath::toNative(filename_));
    } catch (...) {
      // Also on the destructor's path, which throws nothing: a copy that cannot be named any
      // more cannot be deleted either; closing goes on.
    }
    downloaded_ = false;
  }
  if (failure && pReport) std::rethrow_exception(failure);
}

void cls_File::CLOSEURL() {
  hClose(true);
}

void cls_File::PASSWORD(const Text& pNewPassword, bool pMorphing) {
  password_ = pNewPassword;
  morphing_ = pMorphing;
}

bool cls_File::OPENED() const {
  return fileNumber_ > 0;
}

// When the file is closed, the operation's own message is raised.
FileChannel& cls_File::hChannel(const char* pSource, const char* pClosedText) {
  if (!channel_) raiseLibrary(pSource, pClosedText);
  return *channel_;
}

int32_t cls_File::size() {
  return channel_ ? checked32(channel_->size()) : 0;
}

bool cls_File::ENDOFFILE() {
  return channel_ ? channel_->atEnd() : true;
}

// Offset 300 gives record 3 in Random mode (300/128 + 1) and position 301 in the other modes.
int32_t cls_File::POSITION() {
  if (!channel_) return 0;
  const int64_t offset = channel_->offset();
  return checked32(channel_->mode() == Mode::Random ? offset / kRecordLength + 1 : offset + 1);
}

// The inverse of POSITION: position 3 gives offset 256 in Random mode and 2 in the other modes.
int64_t cls_File::hByteOffset(int32_t pPos) const {
  const int64_t index = int64_t(pPos) - 1;
  return channel_->mode() == Mode::Random ? index * kRecordLength : index;
}

// The result is clamped at 0 when the offset lies past the end of the file.
int64_t cls_File::hBytesLeft() const {
  return channel_ ? std::max<int64_t>(0, channel_->size() - channel_->offset()) : 0;
}

void cls_File::POSITION(int32_t pPos) {
  FileChannel& channel = hChannel("POSITION = ", "Can't set position while file is closed.");
  // A position of 0 or less is ignored, but only after a closed file has already raised.
  if (pPos <= 0) return;
  channel.seek(hByteOffset(pPos));
}

// The ANSI bytes are written without a line end, at the channel's current offset.
void cls_File::STOREDIRECT(Text& rDATA) {
  FileChannel& channel = hChannel("FILE_STORE_DIRECT", kWriteClosed);
  guarded("FILE_STORE_DIRECT", kWriteFailed, [&] {
    if (!modeIn(channel, {Mode::Output, Mode::Append, Mode::Binary})) raise(err::kBadFileMode);
    channel.write(toAnsi(rDATA));
  });
}

void cls_File::STORELINE(const Text& rDATA) {
  FileChannel& channel = hChannel("FILE_STORE_LINE", kWriteClosed);
  guarded("FILE_STORE_LINE", kWriteFailed, [&] {
    if (!modeIn(channel, {Mode::Output, Mode::Append, Mode::Binary})) raise(err::kBadFileMode);
    std::string bytes = toAnsi(rDATA);
    bytes += "\r\n";
    channel.write(bytes);
  });
}

// A record number of 0 or less raises 63 before any seek.
void cls_File::STOREBIN(int32_t pPos, const Text& rDATA) {
  FileChannel& channel = hChannel("FILE_STORE_BIN", kWriteClosed);
  guarded("FILE_STORE_BIN", kWriteFailed, [&] {
    if (!modeIn(channel, {Mode::Random, Mode::Binary})) raise(err::kBadFileMode);
    if (pPos <= 0) raise(63);  // bad record number
    channel.seek(hByteOffset(pPos));
    channel.write(toAnsi(rDATA));
  });
}

void cls_File::READLINE(Text& rDATA) {
  FileChannel& channel = hChannel("FILE_READ_LINE", kReadClosed);
  std::string line;
  const bool read = guarded("FILE_READ_LINE", kReadFailed, [&] {
    if (!modeIn(channel, {Mode::Input, Mode::Binary})) raise(err::kBadFileMode);
    return channel.readLine(line);
  });
  // Raised outside guarded, so the caller receives EndReached and not the general library error.
  if (!read) hRaisePastEnd();
  rDATA = fromAnsi(line);
}

void cls_File::hRaisePastEnd() {
  throw EndReached(err::kLibrary, "FILE_READ_LINE", kReadFailed);
}

Text cls_File::READDIRECT(int32_t pLen) {
  FileChannel& channel = hChannel("FILE_READ_DIRECT", kReadClosed);
  return guarded("FILE_READ_DIRECT", kDirectFailed, [&] {
    if (!modeIn(channel, {Mode::Input, Mode::Binary})) raise(err::kBadFileMode);
    if (pLen < 0) raise(err::kInvalidCall);
    std::string bytes;
    // Asking for 10 bytes with only 4 left raises input past end.
    if (!channel.read(static_cast<size_t>(pLen), bytes)) raise(err::kInputPastEnd);
    return fromAnsi(bytes);
  });
}

Text cls_File::READALL() {
  FileChannel& channel = hChannel("FILE_READ_ALL", "Cant't read from file while file is closed.");
  return guarded("FILE_READ_ALL", kDirectFailed, [&] {
    if (!modeIn(channel, {Mode::Input, Mode::Binary})) raise(err::kBadFileMode);
    // Reads the whole file from offset 0 whatever the current position; afterwards the position
    // stands at the end.
    channel.seek(0);
    std::string bytes;
    if (!channel.read(static_cast<size_t>(channel.size()), bytes)) raise(err::kInputPastEnd);
    return fromAnsi(bytes);
  });
}

namespace {

// Little-endian bytes of a fixed-size value, as the runtime lays numbers out in a file.
template <class T>
T fromBytes(const std::string& pBytes) {
  // READBIN reads exactly binarySize bytes first, which for each numeric type equals sizeof(T).
  T value;
  std::memcpy(&value, pBytes.data(), sizeof value);
  return value;
}

size_t binarySize(const Variant& pValue) {
  switch (pValue.varType()) {
    case vtInteger:
    case vtBoolean:
      return 2;
    case vtLong:
    case vtSingle:
      return 4;
    case vtDouble:
    case vtCurrency:
    case vtDate:
      return 8;
    case vtByte:
      return 1;
    case vtString:
      // For a string, the length of the text the variant already holds sets how many bytes are
      // read.
      return pValue.text().size();
    case vtEmpty:
      return 0;
    default:
      raise(err::kTypeMismatch);
  }
}

}  // namespace

// The type that rDATA holds on entry selects both the byte count and the decoding, and the decoded
// value replaces it. Any nonzero 16-bit value reads as True, and an Empty variant reads no bytes
// and stays Empty.
Text cls_File::READBIN(int32_t pPos, Variant& rDATA) {
  FileChannel& channel = hChannel("FILE_READ_BIN", kReadClosed);
  guarded("FILE_READ_BIN", kDirectFailed, [&] {
    if (!modeIn(channel, {Mode::Random, Mode::Binary})) raise(err::kBadFileMode);
    if (pPos <= 0) raise(63);
    const size_t count = binarySize(rDATA);
    channel.seek(hByteOffset(pPos));
    std::string bytes;
    if (!channel.read(count, bytes)) raise(err::kInputPastEnd);
    switch (rDATA.varType()) {
      case vtInteger:
        rDATA = Variant(fromBytes<int16_t>(bytes));
        break;
      case vtBoolean:
        rDATA = Variant(fromBytes<int16_t>(bytes) != 0);
        break;
      case vtLong:
        rDATA = Variant(fromBytes<int32_t>(bytes));
        break;
      case vtSingle:
        rDATA = Variant(fromBytes<float>(bytes));
        break;
      case vtDouble:
        rDATA = Variant(fromBytes<double>(bytes));
        break;
      case vtCurrency:
        rDATA = Variant(Currency{fromBytes<int64_t>(bytes)});
        break;
      case vtDate:
        rDATA = Variant::date(fromBytes<double>(bytes));
        break;
      case vtByte:
        rDATA = Variant(static_cast<uint8_t>(bytes[0]));
        break;
      case vtString:
        rDATA = Variant(fromAnsi(bytes));
        break;
      default:
        break;
    }
  });
  return Text();
}

}  // namespace vix
