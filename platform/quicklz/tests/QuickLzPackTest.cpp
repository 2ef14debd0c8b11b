#include "platform/quicklz/QuickLzPack.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "platform/quicklz/QuickLz.h"
#include "platform/runtime/Error.h"

using namespace vix;

namespace {

const std::string kFolder = VIX_QUICKLZ_TESTDATA;

std::string readFile(const std::string& pName) {
  const std::string path = kFolder + "/" + pName;
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read reference file " + path);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string randomBytes(size_t pSize, unsigned pSeed, int pAlphabet = 256) {
  std::mt19937 gen(pSeed);
  std::string s(pSize, '\0');
  for (char& c : s) c = char(gen() % pAlphabet);
  return s;
}

// Inputs that reach each corner of the packers: both headers and the size between them, the
// literal tail, matches longer than a token holds, overlapping repeats, sources at the far end
// of level 3's reach and beyond it, and many hash collisions.
std::vector<std::pair<std::string, std::string>> inputs() {
  std::vector<std::pair<std::string, std::string>> all;
  for (size_t n : {1, 2, 3, 4, 9, 10, 13, 14, 15, 31, 32, 62, 63, 215, 216}) {
    all.push_back({"a run of " + std::to_string(n), std::string(n, 'a')});
    all.push_back({"random " + std::to_string(n), randomBytes(n, unsigned(n))});
  }
  all.push_back({"zeros 100000", std::string(100000, '\0')});
  all.push_back({"few letters 200000", randomBytes(200000, 7, 4)});
  all.push_back({"random 70000", randomBytes(70000, 8)});
  std::string repeat;
  while (repeat.size() < 50000)
    repeat += "abcdefghijklmnopqrstuvwxyz0123456789-" + std::to_string(repeat.size() % 97);
  all.push_back({"repeating text", repeat});
  // A block of random bytes, the same block again 131071, 131072 and 200000 bytes later.
  const std::string chunk = randomBytes(300, 9);
  std::string far = chunk + randomBytes(131071 - 300, 10) + chunk + randomBytes(500, 11) + chunk;
  far += randomBytes(200000 - far.size() + 300, 12) + chunk;
  all.push_back({"far repeats", far});
  // Three-byte groups that share few hashes: the slots are overwritten all the time.
  std::string collide;
  for (uint32_t i = 0; i < 60000; ++i) collide.append({char(i & 0xFF), char((i >> 8) & 0x0F), char(i % 5)});
  all.push_back({"colliding hashes", collide});
  for (const char* name : {"hello", "german_cp1252", "updatelist", "random100k", "zeros70k", "mixed300k",
                           "random215", "random216", "one_byte"}) {
    all.push_back({std::string("reference ") + name, readFile(std::string(name) + ".raw")});
  }
  return all;
}

}  // namespace

TEST(QuickLzPack, EveryInputComesBackAtBothLevels) {
  ASSERT_TRUE(std::filesystem::is_directory(kFolder)) << "missing reference folder " << kFolder;
  for (const auto& [what, data] : inputs()) {
    for (int level : {1, 3}) {
      SCOPED_TRACE(what + " at level " + std::to_string(level));
      const std::string block = quicklz::pack(data, level);
      const quicklz::Header h = quicklz::readHeader(block);
      EXPECT_EQ(h.blockSize, block.size());
      EXPECT_EQ(h.unpackedSize, data.size());
      EXPECT_EQ(h.headerSize, data.size() < 216 ? 3u : 9u);
      EXPECT_EQ(h.level, level);
      EXPECT_EQ(uint8_t(block[0]) & 0xF0, 0x40) << "streaming bits 0, bit 6 set";
      if (h.packed) {
        EXPECT_GE(block.size() - h.headerSize, 9u) << "a packed body is padded to 9 bytes";
        EXPECT_LT(block.size() - h.headerSize, data.size());
      } else {
        EXPECT_EQ(block.substr(h.headerSize), data);
      }
      std::string out;
      ASSERT_NO_THROW(out = quicklz::unpack(block));
      EXPECT_TRUE(out == data) << "unpacked " << out.size() << " bytes differ from the input";
    }
  }
}

// The packers are as good as the format's: within a few percent of the reference library's
// blocks for the same input, so a lost match source or a skipped hash shows.
TEST(QuickLzPack, BlocksAreAboutAsSmallAsTheReferenceLibrarys) {
  ASSERT_TRUE(std::filesystem::is_directory(kFolder)) << "missing reference folder " << kFolder;
  struct Case {
    const char* name;
    int level;
    const char* variant;
  };
  const Case cases[] = {
      {"german_cp1252", 1, "v14x-l1"}, {"updatelist", 1, "v14x-l1"},    {"mixed300k", 1, "v14x-l1"},
      {"zeros70k", 1, "v14x-l1"},      {"german_cp1252", 3, "v150-l3"}, {"updatelist", 3, "v150-l3"},
      {"mixed300k", 3, "v150-l3"},     {"zeros70k", 3, "v150-l3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " at level " + std::to_string(c.level));
    const size_t ours = quicklz::pack(readFile(std::string(c.name) + ".raw"), c.level).size();
    const size_t theirs = readFile(std::string(c.name) + "." + c.variant + ".qlz").size();
    EXPECT_LE(ours, theirs + theirs / 20) << "ours " << ours << ", the reference " << theirs;
  }
}

TEST(QuickLzPack, TheLastBytesAreLiterals) {
  // A run packs to one long match; the block still ends with the input's last 10 bytes.
  const std::string data(1000, 'x');
  const std::string block = quicklz::pack(data, 1);
  ASSERT_TRUE(quicklz::readHeader(block).packed);
  EXPECT_EQ(block.substr(block.size() - 10), std::string(10, 'x'));
}

TEST(QuickLzPack, OtherLevelsAreRefused) {
  for (int level : {0, 2, 4, -1}) {
    try {
      quicklz::pack("some data", level);
      ADD_FAILURE() << "packed at level " << level;
    } catch (const VixError& e) {
      EXPECT_EQ(e.number(), 5);
    }
  }
}

TEST(QuickLzPack, AnEmptyInputIsAnEmptyStoredBlock) {
  const std::string block = quicklz::pack("", 1);
  EXPECT_EQ(block.size(), 3u);
  EXPECT_FALSE(quicklz::readHeader(block).packed);
  EXPECT_EQ(quicklz::unpack(block), "");
}

TEST(QuickLzPack, DataThatDoesNotShrinkIsStored) {
  // Random bytes, and packed data packed again: stored unchanged at either level.
  for (const std::string& data : {randomBytes(100000, 3), quicklz::pack(randomBytes(50000, 4, 16), 1)}) {
    for (int level : {1, 3}) {
      const std::string block = quicklz::pack(data, level);
      EXPECT_FALSE(quicklz::readHeader(block).packed) << data.size() << " bytes at level " << level;
      EXPECT_EQ(block.size(), data.size() + 9);
    }
  }
}
