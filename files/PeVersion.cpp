/*
 * Reads the version resource of a Windows PE image, either from memory or from a file. A
 * ByteSource bounds-checks every read. PeImage walks the headers, the section table and the three
 * levels of the resource directory to reach the RT_VERSION data. The raw block is then searched
 * for two version strings, one in UTF-16 and one in single bytes. Each string is split into three
 * dotted fields, and a reading keeps both sets of fields so callers can take the larger or the
 * newer.
 */
#include "files/PeVersion.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "platform/os/File.h"
#include "platform/os/FileAttributes.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/Locale.h"
#include "platform/runtime/Text.h"

namespace vix::pe {

namespace {

// Random access to the bytes of an image; a read outside it fails instead of reading.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual uint64_t size() const = 0;
  virtual bool read(uint64_t offset, void* out, size_t length) const = 0;

  bool inside(uint64_t offset, uint64_t length) const {
    // The test is written as a subtraction so that a huge offset plus a length cannot wrap around.
    return offset <= size() && length <= size() - offset;
  }
  std::optional<uint16_t> u16(uint64_t offset) const {
    unsigned char b[2];
    if (!read(offset, b, 2)) return std::nullopt;
    // Fields are little-endian, as in every PE header; a failed read gives nothing.
    return static_cast<uint16_t>(b[0] | b[1] << 8);
  }
  std::optional<uint32_t> u32(uint64_t offset) const {
    unsigned char b[4];
    if (!read(offset, b, 4)) return std::nullopt;
    return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
           static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24;
  }
};

class SpanSource final : public ByteSource {
 public:
  explicit SpanSource(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  uint64_t size() const override { return bytes_.size(); }
  bool read(uint64_t offset, void* out, size_t length) const override {
    if (!inside(offset, length)) return false;
    std::copy_n(bytes_.data() + offset, length, static_cast<uint8_t*>(out));
    return true;
  }

 private:
  std::span<const uint8_t> bytes_;
};

class FileSource final : public ByteSource {
 public:
  FileSource(int fd, uint64_t size) : fd_(fd), size_(size) {}
  uint64_t size() const override { return size_; }
  bool read(uint64_t offset, void* out, size_t length) const override {
    if (!inside(offset, length)) return false;
    auto* p = static_cast<char*>(out);
    while (length > 0) {
      // A positioned read may return fewer bytes than asked, so the loop continues until all
      // length bytes have arrived.
      const int64_t n = os::readAt(fd_, p, length, static_cast<int64_t>(offset));
      if (n <= 0) return false;  // the file shrank under us
      p += n;
      offset += static_cast<uint64_t>(n);
      length -= static_cast<size_t>(n);
    }
    return true;
  }

 private:
  int fd_;
  uint64_t size_;
};

constexpr uint32_t kResourceDirectory = 2;  // index in the optional header's data directories
constexpr uint32_t kVersionType = 16;       // RT_VERSION
constexpr uint32_t kVersionName = 1;        // VS_VERSION_INFO
// In a resource entry this bit marks a data field that points to a subdirectory, or a name given
// as a string.
constexpr uint32_t kHighBit = 0x80000000u;

struct Section {
  // virtualSize is the section's size in memory; rawSize and rawOffset describe its stored bytes
  // in the file.
  uint32_t virtualAddress, virtualSize, rawSize, rawOffset;
};

class PeImage {
 public:
  explicit PeImage(const ByteSource& src) : src_(src) {}

  // Descends through type 16, then name 1, then the first language. The first two levels must be
  // subdirectories and the last must be a data entry.
  std::optional<std::string> versionBlock() {
    if (!readHeaders()) return std::nullopt;
    const auto typeDir = findEntry(0, kVersionType, false);
    if (!typeDir || !(*typeDir & kHighBit)) return std::nullopt;
    const auto nameDir = findEntry(*typeDir & ~kHighBit, kVersionName, false);
    if (!nameDir || !(*nameDir & kHighBit)) return std::nullopt;
    // Any language will do; the first one listed is taken.
    const auto dataEntry = findEntry(*nameDir & ~kHighBit, 0, true);
    if (!dataEntry || (*dataEntry & kHighBit)) return std::nullopt;
    // A data entry is 16 bytes: the data's address, its size, a code page and a reserved field.
    // Only the first two are read.
    const auto entryOffset = resourceOffset(*dataEntry, 16);
    if (!entryOffset) return std::nullopt;
    const auto dataRva = src_.u32(*entryOffset), dataSize = src_.u32(*entryOffset + 4);
    // An empty block counts as no block.
    if (!dataRva || !dataSize || *dataSize == 0) return std::nullopt;
    const auto dataOffset = fileOffset(*dataRva, *dataSize);
    if (!dataOffset) return std::nullopt;
    std::string block(*dataSize, '\0');  // its size is inside the file: fileOffset checked it
    if (!src_.read(*dataOffset, block.data(), block.size())) return std::nullopt;
    return block;
  }

 private:
  bool readHeaders() {
    const auto mz = src_.u16(0);
    // Every header check fails closed: any unexpected value makes the image read as having no
    // version.
    if (!mz || *mz != 0x5A4D) return false;  // "MZ"
    const auto peOffset = src_.u32(0x3C);
    if (!peOffset) return false;
    const uint64_t pe = *peOffset;
    const auto signature = src_.u32(pe);
    if (!signature || *signature != 0x00004550) return false;  // "PE\0\0"
    // The COFF header follows the 4-byte signature. The section count is at +2, the optional
    // header's size at +16, and the optional header itself at +20.
    const uint64_t coff = pe + 4;
    const auto sectionCount = src_.u16(coff + 2), optionalSize = src_.u16(coff + 16);
    if (!sectionCount || !optionalSize) return false;
    const uint64_t optional = coff + 20;
    const auto magic = src_.u16(optional);
    if (!magic) return false;
    uint64_t countField, directories;
    // Data directories start at 96 in PE32 and at 112 in PE32+, and their count is the 4 bytes
    // just before them.
    if (*magic == 0x10B) {  // PE32
      countField = 92;
      directories = 96;
    } else if (*magic == 0x20B) {  // PE32+
      countField = 108;
      directories = 112;
    } else {
      return false;
    }
    // The resource directory is the third 8-byte directory entry, for example 96 + 16 = 112 in
    // PE32.
    const uint64_t resourceField = directories + 8 * kResourceDirectory;
    // The optional header must be long enough to hold that entry.
    if (*optionalSize < resourceField + 8) return false;
    const auto directoryCount = src_.u32(optional + countField);
    if (!directoryCount || *directoryCount <= kResourceDirectory) return false;
    const auto rva = src_.u32(optional + resourceField);
    if (!rva || *rva == 0) return false;
    resourceRva_ = *rva;
    // The section table follows the optional header; its size is checked against the file
    // before a single entry is read.
    const uint64_t table = optional + *optionalSize;
    // Each section header is 40 bytes. Once the whole table lies inside the source, the u32 reads
    // in the loop cannot fail, which is why their results are dereferenced directly.
    if (!src_.inside(table, uint64_t(*sectionCount) * 40)) return false;
    sections_.reserve(*sectionCount);
    for (uint16_t i = 0; i < *sectionCount; ++i) {
      const uint64_t at = table + uint64_t(i) * 40;
      // Header offsets 8, 12, 16 and 20 hold the virtual size, virtual address, raw size and raw
      // data offset.
      sections_.push_back({*src_.u32(at + 12), *src_.u32(at + 8), *src_.u32(at + 16), *src_.u32(at + 20)});
    }
    return true;
  }

  // File offset of `length` bytes at a relative virtual address, when all of them are
  // stored in one section's data in the file.
  std::optional<uint64_t> fileOffset(uint64_t rva, uint64_t length) const {
    for (const Section& s : sections_) {
      if (rva < s.virtualAddress) continue;
      const uint64_t into = rva - s.virtualAddress;
      // The first section whose larger size covers rva decides the lookup. If that section's
      // stored data is too short, the lookup fails rather than trying another section. For
      // example, with a section at 0x1000 and a rawSize of 0x200, rva 0x1100 with length 0x80
      // gives rawOffset + 0x100.
      const uint64_t extent = std::max(s.virtualSize, s.rawSize);
      if (into >= extent) continue;
      // Bytes past rawSize exist only in memory, not in the file, so they cannot be read.
      if (into > s.rawSize || length > s.rawSize - into) return std::nullopt;
      const uint64_t offset = uint64_t(s.rawOffset) + into;
      if (!src_.inside(offset, length)) return std::nullopt;
      return offset;
    }
    return std::nullopt;
  }

  std::optional<uint64_t> resourceOffset(uint64_t relative, uint64_t length) const {
    // Directory offsets in the resource tree are relative to the resource directory's own start.
    return fileOffset(uint64_t(resourceRva_) + relative, length);
  }

  // The data field of a directory's entry with the given id (or of its first entry).
  std::optional<uint32_t> findEntry(uint32_t directory, uint32_t id, bool first) const {
    const auto header = resourceOffset(directory, 16);
    if (!header) return std::nullopt;
    // A directory header is 16 bytes, with the counts of named and id entries at 12 and 14. The
    // 8-byte entries of both kinds follow it. These u16 reads lie inside the 16 bytes checked
    // above.
    const uint32_t count = uint32_t(*src_.u16(*header + 12)) + *src_.u16(*header + 14);
    if (count == 0) return std::nullopt;
    const auto entries = resourceOffset(uint64_t(directory) + 16, uint64_t(count) * 8);
    if (!entries) return std::nullopt;
    for (uint32_t i = 0; i < count; ++i) {
      const uint32_t name = *src_.u32(*entries + uint64_t(i) * 8);
      // A name with the high bit set is a string and never equals an id. With `first`, the first
      // entry of either kind is taken. Every read lies inside the entry array checked above.
      if (first || (!(name & kHighBit) && name == id)) return *src_.u32(*entries + uint64_t(i) * 8 + 4);
    }
    return std::nullopt;
  }

  const ByteSource& src_;
  uint32_t resourceRva_ = 0;
  std::vector<Section> sections_;
};

std::optional<std::string> blockOf(const ByteSource& src) {
  return PeImage(src).versionBlock();
}

// The value text after a key: a window of 30 bytes from `skip` bytes past the key's start,
// leading zero bytes dropped, cut before `end`, the zero bytes left removed.
std::string valueAfter(std::string_view block, std::string_view key, size_t skip, std::string_view end) {
  const size_t at = block.find(key);
  if (at == std::string_view::npos) return std::string();
  // A key that sits too near the end gives an empty window, which then yields "0.0.0" because the
  // end marker cannot be found.
  std::string_view window = block.size() > at + skip ? block.substr(at + skip, 30) : std::string_view();
  // Drops the zero padding between the key and its value.
  const size_t first = window.find_first_not_of('\0');
  window = first == std::string_view::npos ? std::string_view() : window.substr(first);
  const size_t cut = window.find(end);
  if (cut == std::string_view::npos) return "0.0.0";
  std::string text;
  // Removing zero bytes turns UTF-16 digits into single bytes; for example, "1\0.\02\0" becomes
  // "1.2".
  for (const char ch : window.substr(0, cut))
    if (ch != '\0') text.push_back(ch);
  return text;
}

int32_t leadingNumber(std::string_view field) {
  // Rounded half to even; a field outside the int32 range raises overflow instead of wrapping.
  const double value = roundHalfEven(val(fromAnsi(field)));
  if (!(value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max())) {
    raise(err::kOverflow);
  }
  return static_cast<int32_t>(value);
}

VersionFields fieldsOf(std::string_view text) {
  std::string_view parts[3];
  // Takes at most three parts: anything after a third dot is dropped, and parts that are not found
  // stay empty.
  for (int i = 0; i < 3 && !text.empty(); ++i) {
    const size_t dot = text.find('.');
    parts[i] = text.substr(0, dot);
    text = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
  }
  return {leadingNumber(parts[0]), leadingNumber(parts[1]), leadingNumber(parts[2])};
}

}  // namespace

int32_t VersionFields::number() const {
  int32_t n;
  // Packs a.b.c as (a*100 + b)*1000 + c, so 6.1.7601 gives 6107601. Any step beyond the int32
  // range raises overflow.
  if (__builtin_mul_overflow(a, 100, &n) || __builtin_add_overflow(n, b, &n) ||
      __builtin_mul_overflow(n, 1000, &n) || __builtin_add_overflow(n, c, &n)) {
    raise(err::kOverflow);
  }
  return n;
}

int compareVersions(const VersionFields& x, const VersionFields& y) {
  for (const auto field : {&VersionFields::a, &VersionFields::b, &VersionFields::c}) {
    // The first field that differs, tried in the order a, b, c, decides the result.
    if (x.*field != y.*field) return x.*field < y.*field ? -1 : 1;
  }
  return 0;
}

int32_t VersionReading::number() const {
  // The larger packed number of the two strings; either one may raise overflow.
  return std::max(wide.number(), narrow.number());
}

VersionFields VersionReading::newest() const {
  // On a tie the wide fields are returned.
  return compareVersions(wide, narrow) < 0 ? narrow : wide;
}

VersionReading readVersionBlock(std::string_view block) {
  using namespace std::string_view_literals;
  VersionReading r;
  // Each window starts one byte past the key: 13 key bytes plus one for the wide string, 11 plus
  // one for the narrow one. The wide value ends at three zero bytes and the narrow one at the
  // first zero.
  r.wide = fieldsOf(valueAfter(block, "V\0e\0r\0s\0i\0o\0n"sv, 14, "\0\0\0"sv));
  r.narrow = fieldsOf(valueAfter(block, "FileVersion"sv, 12, "\0"sv));
  // When one string reads as all zeros the other takes its place, so a block with only one string
  // reports it for both.
  if (r.narrow.isZero()) r.narrow = r.wide;
  if (r.wide.isZero()) r.wide = r.narrow;
  return r;
}

std::optional<std::string> versionBlock(std::span<const uint8_t> image) {
  return blockOf(SpanSource(image));
}

std::optional<std::string> versionBlockOfFile(const std::string& nativePath) {
  // The file is read piecewise through a FileSource instead of being loaded whole, and only a
  // regular file is read.
  const os::UniqueFd fd = os::openWithoutWaiting(nativePath, os::FileAccess::read);
  if (!fd) return std::nullopt;
  const std::optional<os::PathStatus> st = os::openFileStatus(fd.get());
  if (!st || !st->regular) return std::nullopt;
  return blockOf(FileSource(fd.get(), uint64_t(st->size)));
}

int32_t versionNumber(std::span<const uint8_t> image) {
  const auto block = versionBlock(image);
  // An image without a readable version resource gives 0.
  return block ? readVersionBlock(*block).number() : 0;
}

int32_t fileVersionNumber(const std::string& nativePath) {
  const auto block = versionBlockOfFile(nativePath);
  return block ? readVersionBlock(*block).number() : 0;
}

VersionFields fileVersion(const std::string& nativePath) {
  const auto block = versionBlockOfFile(nativePath);
  // When no block is found, all fields are zero.
  return block ? readVersionBlock(*block).newest() : VersionFields{};
}

}  // namespace vix::pe
