#include "platform/quicklz/QuickLz.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/runtime/Error.h"

using namespace vix;
using namespace std::string_literals;

namespace {

const std::string kFolder = VIX_QUICKLZ_TESTDATA;
const char* const kVariants[] = {"v150-l1", "v150-l2", "v150-l3", "v14x-l1"};

std::string readFile(const std::string& pName) {
  const std::string path = kFolder + "/" + pName;
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read reference file " + path);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

struct Reference {
  std::string name;
  size_t rawSize;
  std::vector<size_t> blockSizes;  // in the order of kVariants
};

// The inputs as MANIFEST.tsv lists them (name, raw size, the four block sizes, checksums).
std::vector<Reference> manifest() {
  std::istringstream lines(readFile("MANIFEST.tsv"));
  std::vector<Reference> all;
  std::string line;
  std::getline(lines, line);
  while (std::getline(lines, line)) {
    if (line.empty()) continue;
    std::istringstream fields(line);
    Reference r;
    std::string raw;
    std::getline(fields, r.name, '\t');
    std::getline(fields, raw, '\t');
    r.rawSize = std::stoul(raw);
    for (size_t i = 0; i < std::size(kVariants); ++i) {
      std::string size;
      std::getline(fields, size, '\t');
      r.blockSizes.push_back(std::stoul(size));
    }
    all.push_back(r);
  }
  return all;
}

std::string block(const std::string& pName, const char* pVariant) {
  return readFile(pName + "." + pVariant + ".qlz");
}

}  // namespace

TEST(QuickLzReference, FolderIsThere) {
  ASSERT_TRUE(std::filesystem::is_directory(kFolder))
      << "the reference blocks are missing: expected the folder " << kFolder
      << " (the shared test data beside the repository)";
}

TEST(QuickLzReference, EveryBlockUnpacksToItsInput) {
  ASSERT_TRUE(std::filesystem::is_directory(kFolder)) << "missing reference folder " << kFolder;
  const auto all = manifest();
  ASSERT_GE(all.size(), 9u);
  for (const Reference& r : all) {
    const std::string raw = readFile(r.name + ".raw");
    ASSERT_EQ(raw.size(), r.rawSize) << r.name;
    for (size_t i = 0; i < std::size(kVariants); ++i) {
      SCOPED_TRACE(r.name + "." + kVariants[i]);
      const std::string packed = block(r.name, kVariants[i]);
      ASSERT_EQ(packed.size(), r.blockSizes[i]);
      const quicklz::Header h = quicklz::readHeader(packed);
      EXPECT_EQ(h.blockSize, packed.size());
      EXPECT_EQ(h.unpackedSize, raw.size());
      EXPECT_EQ(h.headerSize, raw.size() < 216 ? 3u : 9u);
      EXPECT_EQ(h.level, i < 3 ? int(i) + 1 : 1);
      std::string out;
      ASSERT_NO_THROW(out = quicklz::unpack(packed));
      EXPECT_TRUE(out == raw) << "unpacked " << out.size() << " bytes differ from the input";
    }
  }
}

namespace {

// The reason a refused block gives, or "" when it is accepted.
std::string refusal(const std::string& pBlock) {
  try {
    quicklz::unpack(pBlock);
  } catch (const VixError& e) {
    EXPECT_EQ(e.number(), quicklz::kRefused);
    EXPECT_EQ(e.source(), "QUICKLZ");
    return e.description();
  }
  return "";
}

// A block with the short header around a hand-made body.
std::string shortBlock(int pFlags, uint8_t pUnpacked, const std::string& pBody) {
  std::string b;
  b += char(pFlags);
  b += char(3 + pBody.size());
  b += char(pUnpacked);
  return b + pBody;
}

std::string word(uint32_t pValue) {
  std::string w(4, '\0');
  for (int i = 0; i < 4; ++i) w[i] = char(pValue >> (8 * i));
  return w;
}

// The block size field set to pSize (either header).
std::string withBlockSize(std::string pBlock, uint32_t pSize) {
  if (pBlock[0] & 2) {
    pBlock.replace(1, 4, word(pSize));
  } else {
    pBlock[1] = char(pSize);
  }
  return pBlock;
}

std::string withUnpackedSize(std::string pBlock, uint32_t pSize) {
  if (pBlock[0] & 2) {
    pBlock.replace(5, 4, word(pSize));
  } else {
    pBlock[2] = char(pSize);
  }
  return pBlock;
}

std::string withFlags(std::string pBlock, int pFlags) {
  pBlock[0] = char(pFlags);
  return pBlock;
}

constexpr int kL1 = 0x45, kL2 = 0x49, kL3 = 0x4D;  // packed, short header

}  // namespace

TEST(QuickLzHeader, SizesReadOnTheirOwn) {
  struct Case {
    std::string bytes;
    bool packed;
    int level;
    uint32_t headerSize, blockSize, unpackedSize;
  };
  const Case cases[] = {
      {"\x45\x0C\x01"s, true, 1, 3, 12, 1},  // the header alone is enough
      {"\x4E\xE1\x00\x00\x00\xD8\x00\x00\x00"s, false, 3, 9, 225, 216},
      {"\x4B\x01\x02\x03\x04\xFF\xFF\xFF\xFFrest"s, true, 2, 9, 0x04030201, 0xFFFFFFFF},
      {"\x40\xFF\xFE"s, false, 0, 3, 255, 254},
  };
  for (const Case& c : cases) {
    const quicklz::Header h = quicklz::readHeader(c.bytes);
    EXPECT_EQ(h.packed, c.packed);
    EXPECT_EQ(h.level, c.level);
    EXPECT_EQ(h.headerSize, c.headerSize);
    EXPECT_EQ(h.blockSize, c.blockSize);
    EXPECT_EQ(h.unpackedSize, c.unpackedSize);
  }
}

TEST(QuickLzHeader, HeaderLongerThanTheInputIsRefused) {
  for (const std::string& bytes : {""s, "\x45\x0C"s, "\x47\x20\0\0\0\x10\0\0"s}) {
    try {
      quicklz::readHeader(bytes);
      ADD_FAILURE() << "accepted a header of " << bytes.size() << " bytes";
    } catch (const VixError& e) {
      EXPECT_EQ(e.number(), quicklz::kRefused);
    }
  }
}

// Every cut of a few reference blocks: as it stands (the block size then lies beyond the
// input) and with the block size set to the cut (the data then ends early).
TEST(QuickLzDamaged, EveryTruncationIsRefused) {
  ASSERT_TRUE(std::filesystem::is_directory(kFolder)) << "missing reference folder " << kFolder;
  const std::pair<const char*, const char*> blocks[] = {
      {"hello", "v150-l1"},         {"hello", "v150-l2"},         {"hello", "v150-l3"},
      {"hello", "v14x-l1"},         {"german_cp1252", "v150-l1"}, {"german_cp1252", "v150-l2"},
      {"german_cp1252", "v150-l3"}, {"random215", "v150-l1"},     {"random216", "v150-l3"},
      {"zeros70k", "v150-l3"},
  };
  for (const auto& [name, variant] : blocks) {
    const std::string whole = block(name, variant);
    const uint32_t headerSize = quicklz::readHeader(whole).headerSize;
    for (size_t cut = 0; cut < whole.size(); ++cut) {
      SCOPED_TRACE(std::string(name) + "." + variant + " cut to " + std::to_string(cut));
      const std::string part = whole.substr(0, cut);
      EXPECT_NE(refusal(part), "");
      if (cut >= headerSize) {
        EXPECT_NE(refusal(withBlockSize(part, uint32_t(cut))), "");
      }
    }
  }
}

TEST(QuickLzDamaged, HandMadeBlocksAreRefusedWithTheirReason) {
  ASSERT_TRUE(std::filesystem::is_directory(kFolder)) << "missing reference folder " << kFolder;
  const std::string hello1 = block("hello", "v150-l1");
  const std::string hello2 = block("hello", "v150-l2");
  const std::string hello3 = block("hello", "v150-l3");
  const std::string german1 = block("german_cp1252", "v150-l1");
  const std::string german2 = block("german_cp1252", "v150-l2");
  const std::string german3 = block("german_cp1252", "v150-l3");
  const std::string stored = block("random215", "v150-l2");
  const std::string zeros = block("zeros70k", "v150-l1");
  struct Case {
    const char* what;
    std::string bytes;
    const char* reason;  // a part of the description
  };
  const Case cases[] = {
      {"block size below the header", withBlockSize(hello1, 2), "smaller than its header"},
      {"block size beyond the input", withBlockSize(hello1, 21), "beyond the 20 bytes given"},
      {"long block size beyond the input", withBlockSize(german1, 0xFFFFFFFF), "beyond the 3859 bytes"},
      {"announced size one too large", withUnpackedSize(hello1, 24), "cut off"},
      {"announced size one too small", withUnpackedSize(hello3, 22), "follow the data"},
      {"announced size far too small", withUnpackedSize(german2, 100),
       "copies past the announced size of 100"},
      {"announced size the body cannot yield", withUnpackedSize(zeros, 0xFFFFFFF0), "cannot come from"},
      {"stored body shorter than announced", withUnpackedSize(stored, 216), "stored body of 215 bytes"},
      {"stored body longer than announced", withUnpackedSize(stored, 214), "stored body of 215 bytes"},
      {"level bits 0", withFlags(hello1, 0x41), "level bits 0"},
      {"level 1 read as level 3", withFlags(german1, 0x4F), "before the start"},
      {"level 2 read as level 1", withFlags(german2, 0x47), "before the start"},
      {"level 3 read as level 2", withFlags(german3, 0x4B), "slot that holds no position"},
      {"control word cut", shortBlock(kL1, 1, "\0\0"s), "control word cut off"},
      {"control word without its end bit", shortBlock(kL3, 1, word(0x00000000) + "A"), "no end bit"},
      {"literal cut", shortBlock(kL1, 3, word(0x80000000) + "AB"), "literals cut off"},
      {"level 1 match first", shortBlock(kL1, 5, word(0x80000001) + "\x12\x34" + "ABC"),
       "slot that holds no position"},
      {"level 2 match to an unused ring slot", shortBlock(kL2, 7, word(0x80000008) + "abc" + "\x01\x00\x05"s),
       "slot that holds no position"},
      {"level 3 match first", shortBlock(kL3, 4, word(0x80000001) + "\x04" + "A"), "before the start"},
      {"level 3 distance 0", shortBlock(kL3, 4, word(0x80000002) + "A\x00"s), "0 bytes back"},
      {"level 3 distance beyond the output", shortBlock(kL3, 6, word(0x80000004) + "AB\x0C"), "3 bytes back"},
      {"level 3 match past the announced size", shortBlock(kL3, 4, word(0x80000004) + "ab\x08"),
       "copies past the announced size of 4"},
      {"level 3 long match past the announced size",
       shortBlock(kL3, 200, word(0x80000002) + "a" + word(0x3 | (200u << 7) | (1u << 15))), "copies past"},
      {"level 3 token cut", shortBlock(kL3, 100, word(0x80000002) + "a\x03\x40"), "match cut off"},
      {"level 1 match of 2 bytes", shortBlock(kL1, 20, word(0x80000010) + "abcd" + "\x70\x45\x02"s),
       "match of 2 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string why = refusal(c.bytes);
    EXPECT_NE(why.find(c.reason), std::string::npos) << "refused with: \"" << why << "\"";
  }
}

TEST(QuickLzBlock, HandMadeBlocksUnpack) {
  ASSERT_TRUE(std::filesystem::is_directory(kFolder)) << "missing reference folder " << kFolder;
  std::string oneByte = block("one_byte", "v150-l1");
  oneByte.replace(8, 4, "\xFF\xFF\xFF\xFF");
  const std::string hello = block("hello", "v150-l1");
  struct Case {
    const char* what;
    std::string bytes;
    std::string expected;
  };
  const Case cases[] = {
      {"padding of a tiny block, whatever it holds", oneByte, "A"},
      {"padding of a tiny block cut away", withBlockSize(oneByte.substr(0, 8), 8), "A"},
      {"bytes after the block", hello + "trailing", "Hello Hello Hello Hello"},
      {"streaming bits", withFlags(hello, 0x75), "Hello Hello Hello Hello"},
      {"packed, nothing announced", shortBlock(kL2, 0, ""), ""},
      {"stored, nothing announced", shortBlock(0x48, 0, ""), ""},
      {"stored under the long header", "\x4A\x0C\0\0\0\x03\0\0\0abc"s, "abc"},
      // 'a', then 10 bytes from 1 back: the copy repeats what it writes.
      {"level 3 run from one byte back", shortBlock(kL3, 11, word(0x80000002) + "a" + "\x5E\x00"s),
       std::string(11, 'a')},
      {"level 3 pattern from two bytes back", shortBlock(kL3, 9, word(0x80000004) + "ab" + "\x92\x00"s),
       "ababababa"},
      // Literals "abcab", then level 1's slot of "abc" (position 0): 3 + 2 bytes.
      {"level 1 match by its slot", shortBlock(kL1, 10, word(0x80000020) + "abcab" + "\x73\x45"),
       "abcababcab"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string out;
    ASSERT_NO_THROW(out = quicklz::unpack(c.bytes));
    EXPECT_EQ(out, c.expected);
  }
}
