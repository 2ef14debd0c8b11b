// The unpacking of packed replies: the reference library's blocks at every level, the size the
// header announces, the limit above which nothing is unpacked, and refused blocks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/runtime/Error.h"
#include "starter/update/mdl_ZIP.h"
#include "testing/TestFiles.h"

using namespace vix;

using namespace vix::starter;
using vix::testing::readFile;

namespace {

const std::string kData = std::string(VIX_SOURCE_DIR) + "/../shared/testdata/quicklz/";

// A 9-byte header of a stored block announcing pSize bytes, with pBody after it.
std::string storedBlock(uint32_t pSize, const std::string& pBody) {
  std::string block(9, '\0');
  block[0] = 0x46;
  const uint32_t whole = 9 + static_cast<uint32_t>(pBody.size());
  std::memcpy(&block[1], &whole, 4);
  std::memcpy(&block[5], &pSize, 4);
  return block + pBody;
}

TEST(DownloadZip, ReferenceBlocksUnpackToTheirInput) {
  for (const char* name : {"one_byte", "random215", "random216", "updatelist", "random100k", "mixed300k"}) {
    const std::string raw = readFile(kData + name + ".raw");
    for (const char* kind : {"v150-l1", "v150-l2", "v150-l3", "v14x-l1"}) {
      const std::string block = readFile(kData + name + "." + kind + ".qlz");
      SCOPED_TRACE(std::string(name) + "." + kind);
      EXPECT_EQ(mdl_ZIP::UNZIPSIZE(block), static_cast<int32_t>(raw.size()));
      EXPECT_EQ(mdl_ZIP::UNZIP(block), raw);
    }
  }
}

TEST(DownloadZip, SizesAtTheLimitUnpackToNothing) {
  const std::string body(100, 'x');
  EXPECT_EQ(mdl_ZIP::UNZIP(storedBlock(100, body)), body);
  // Announced sizes at and beyond the limit are not unpacked at all, whatever follows.
  for (const uint32_t size : {mdl_ZIP::kUnpackLimit, mdl_ZIP::kUnpackLimit + 1, 0xFFFFFFFFu}) {
    EXPECT_EQ(mdl_ZIP::UNZIP(storedBlock(size, body)), "") << size;
  }
  EXPECT_EQ(mdl_ZIP::UNZIPSIZE(storedBlock(mdl_ZIP::kUnpackLimit, body)), 20000000);
  EXPECT_EQ(mdl_ZIP::UNZIPSIZE(storedBlock(0xFFFFFFFFu, body)), INT32_MAX);  // saturates
}

TEST(DownloadZip, DamagedBlocksAreRefused) {
  const std::string block = readFile(kData + "german_cp1252.v150-l3.qlz");
  const std::string damaged[] = {
      "",                                       // nothing at all
      block.substr(0, 4),                       // a cut header
      block.substr(0, block.size() - 1),        // one byte short
      storedBlock(101, std::string(100, 'x')),  // stored body shorter than announced
  };
  for (const std::string& bytes : damaged) {
    try {
      mdl_ZIP::UNZIP(bytes);
      ADD_FAILURE() << "accepted a block of " << bytes.size() << " bytes";
    } catch (const VixError& e) {
      EXPECT_EQ(e.number(), 321);
    }
  }
  EXPECT_THROW(mdl_ZIP::UNZIPSIZE(block.substr(0, 8)), VixError);
}

}  // namespace
