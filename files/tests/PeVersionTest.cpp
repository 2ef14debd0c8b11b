/*
 * Tests reading a file version out of PE images. versionNumber walks the headers and the resource
 * tree to the version block, readVersionBlock reads the block's wide and narrow FileVersion keys
 * into fields, and the fields fold into one number. The images come from a test builder and are
 * then cut or damaged, to show that broken structures give 0 instead of failing. Only a number too
 * large for 32 bits raises an error. The file-level helpers are checked on real files in a scratch
 * folder.
 */
#include "files/PeVersion.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/runtime/Error.h"
#include "testing/PeBuilder.h"
#include "testing/TestFiles.h"

using namespace vix;
using namespace vix::pe;
using petest::Bytes;

namespace {
int32_t numberOf(const Bytes& image) {
  // The builder's byte vector is passed as a read-only span, the form versionNumber takes.
  return versionNumber(std::span<const uint8_t>(image));
}

std::string narrowBlock(const std::string& before, const std::string& value) {
  std::string block = before + std::string("FileVersion\0", 12) + value;
  block.push_back('\0');
  return block;
}
}  // namespace

TEST(PeVersion, NumbersOfVersionTexts) {
  struct Case {
    const char* text;
    int32_t number;
  };
  // The number is major×100000 + minor×1000 + build. A fourth field and any later fields are
  // ignored, missing fields count as 0, and trailing non-digits in a field are dropped. For
  // example, 2.5.12 gives 200000+5000+12 = 205012, and 6.1.7601 gives 600000+1000+7601 = 608601.
  const Case cases[] = {
      {"1.0.0.175", 100000}, {"2.5.12", 205012},    {"10.2", 1002000},    {"3", 300000}, {"6.1.7601", 608601},
      {"0.0.0", 0},          {"1.2.3.4.5", 102003}, {"1a.2b.3c", 102003}, {"", 0},       {"x.y.z", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(numberOf(petest::imageWithVersion(c.text)), c.number) << c.text;
    // The second argument builds a PE32+ image. The same number is expected, so both
    // optional-header layouts must be read.
    EXPECT_EQ(numberOf(petest::imageWithVersion(c.text, true)), c.number) << c.text << " (PE32+)";
  }
}

TEST(PeVersion, ReadsTheBlockOutOfTheResourceTree) {
  const Bytes block = petest::versionInfo({{"FileVersion", "4.5.6"}});
  const auto found = versionBlock(std::span<const uint8_t>(petest::image(block)));
  ASSERT_TRUE(found.has_value());
  // The block is returned byte for byte as the builder placed it in the resource data.
  EXPECT_EQ(*found, std::string(block.begin(), block.end()));
}

TEST(PeVersion, WindowRulesOfTheWideKey) {
  // After the key's end and its padding 26 bytes of the 30-byte window are left: twelve
  // characters and their end fit, a longer text runs past the window and counts as 0.0.0.
  EXPECT_EQ(numberOf(petest::imageWithVersion("6.1.7601.175")), 608601);
  // This text is thirteen characters long, one more than fits before the window ends.
  EXPECT_EQ(numberOf(petest::imageWithVersion("6.1.7601.1751")), 0);
  EXPECT_EQ(numberOf(petest::imageWithVersion("6.1.7601.17514 (win7sp1_rtm)")), 0);
  // The first key holding "Version" is the one read, as the old reader did.
  EXPECT_EQ(
      numberOf(petest::image(petest::versionInfo({{"ProductVersion", "9.9.9"}, {"FileVersion", "1.2.3"}}))),
      909009);
  // No version text at all.
  EXPECT_EQ(numberOf(petest::image(petest::versionInfo({{"CompanyName", "Vix"}}))), 0);
}

TEST(PeVersion, NarrowKeyAndTheLargerReading) {
  // On the narrow key, the value ends at its zero byte.
  EXPECT_EQ(readVersionBlock(narrowBlock("xx", "2.5.12")).number(), 205012);
  // No zero byte inside the window: 0.0.0.
  EXPECT_EQ(readVersionBlock(std::string("FileVersion\0", 12) + std::string(40, '7')).number(), 0);
  // Both keys: the larger number wins; a reading that found nothing takes the other one's.
  const Bytes wide = petest::versionInfo({{"FileVersion", "1.0.0"}});
  std::string both(wide.begin(), wide.end());
  both += narrowBlock("", "1.0.5");
  const VersionReading r = readVersionBlock(both);
  EXPECT_EQ(r.wide, (VersionFields{1, 0, 0}));
  EXPECT_EQ(r.narrow, (VersionFields{1, 0, 5}));
  // The two readings are kept apart. number() uses the larger one: 100005 from 1.0.5 beats 100000
  // from 1.0.0.
  EXPECT_EQ(r.number(), 100005);
  EXPECT_EQ(r.newest(), (VersionFields{1, 0, 5}));
  EXPECT_EQ(readVersionBlock(narrowBlock("", "7.1")).wide, (VersionFields{7, 1, 0}));
}

TEST(PeVersion, OverflowingNumbersRaiseErrorSix) {
  for (const char* text : {"99999999999", "30000.0.0", "21474.83.648"}) {
    // The texts 30000.0.0 and 21474.83.648 give 3000000000 and 2147483648, both above 2147483647.
    // The eleven-digit text does not fit in a single field.
    EXPECT_EQ(vix::testing::errorNumberOf([&] { numberOf(petest::imageWithVersion(text)); }), err::kOverflow)
        << text;
  }
  // 21474×100000 + 83×1000 + 647 = 2147483647, the largest int32 value, which still fits.
  EXPECT_EQ(numberOf(petest::imageWithVersion("21474.83.647")), 2147483647);
}

TEST(PeVersion, FieldComparisonOrdersWhereTheNumberCannot) {
  struct Case {
    VersionFields x, y;
    int expected;
  };
  const Case cases[] = {
      {{6, 1, 7601}, {6, 2, 0}, -1}, {{6, 2, 0}, {6, 1, 7601}, 1}, {{1, 0, 0}, {1, 0, 0}, 0},
      {{1, 0, 1}, {1, 0, 0}, 1},     {{2, 0, 0}, {10, 0, 0}, -1},  {{0, 0, 0}, {0, 0, 1}, -1},
  };
  // Fields are compared major first, giving -1, 0 or 1. So 6.1.7601 sorts below 6.2.0 even though
  // its number, 608601, is larger than 602000.
  for (const auto& c : cases) EXPECT_EQ(compareVersions(c.x, c.y), c.expected);
  // The number keeps its definition, even where it orders the other way round.
  EXPECT_GT((VersionFields{6, 1, 7601}).number(), (VersionFields{6, 2, 0}).number());
}

TEST(PeVersion, EveryTruncatedCopyHasNoVersion) {
  const Bytes full = petest::imageWithVersion("1.0.0.175");
  ASSERT_EQ(numberOf(full), 100000);
  // Every prefix shorter than the full image, including the empty one, must give 0. This shows
  // that each read is checked against the image's length.
  for (size_t length = 0; length < full.size(); ++length) {
    const Bytes cut(full.begin(), full.begin() + std::ptrdiff_t(length));
    EXPECT_EQ(numberOf(cut), 0) << length;
  }
}

TEST(PeVersion, DamagedHeadersAndTreesHaveNoVersion) {
  using petest::put16;
  using petest::put32;
  // This is the offset of the section table in the image the cases damage, which imageWithVersion
  // builds without its PE32+ flag.
  const size_t section = petest::sectionTable(false);
  struct Case {
    const char* what;
    std::function<void(Bytes&)> damage;
  };
  // Each lambda changes one field of a fresh image at offsets the builder exports. The case's text
  // names what the change means to the reader.
  const Case cases[] = {
      {"no MZ", [](Bytes& b) { b[0] = 'X'; }},
      {"PE header beyond the file", [](Bytes& b) { put32(b, 0x3C, 0xFFFFFFF0u); }},
      {"PE header past the end", [](Bytes& b) { put32(b, 0x3C, uint32_t(b.size() - 2)); }},
      {"no PE signature", [](Bytes& b) { b[petest::kPeHeader] = 'N'; }},
      {"unknown optional header", [](Bytes& b) { put16(b, petest::kOptionalHeader, 0x107); }},
      {"optional header too short", [](Bytes& b) { put16(b, petest::kPeHeader + 20, 100); }},
      {"no resource directory slot", [](Bytes& b) { put32(b, petest::kOptionalHeader + 92, 2); }},
      {"resource address 0", [](Bytes& b) { put32(b, petest::kOptionalHeader + 96 + 16, 0); }},
      {"resource outside every section", [](Bytes& b) { put32(b, petest::kOptionalHeader + 112, 0x9000); }},
      {"section table beyond the file", [](Bytes& b) { put16(b, petest::kPeHeader + 6, 0xFFFF); }},
      {"section data beyond the file", [&](Bytes& b) { put32(b, section + 20, 0x7FFFFFF0u); }},
      {"section data too short", [&](Bytes& b) { put32(b, section + 16, 0x20); }},
      {"huge entry count", [](Bytes& b) { put16(b, petest::kTypeDirectory + 14, 0xFFFF); }},
      {"no version type", [](Bytes& b) { put32(b, petest::kTypeDirectory + 16, 3); }},
      {"version type is no directory", [](Bytes& b) { put32(b, petest::kTypeDirectory + 20, 0x18); }},
      {"directory far outside", [](Bytes& b) { put32(b, petest::kTypeDirectory + 20, 0xFFFFFFFFu); }},
      {"directory pointing at itself", [](Bytes& b) { put32(b, petest::kNameDirectory + 20, 0x80000018u); }},
      {"other resource name", [](Bytes& b) { put32(b, petest::kNameDirectory + 16, 2); }},
      {"named instead of numbered", [](Bytes& b) { put32(b, petest::kNameDirectory + 16, 0x80000001u); }},
      {"language is a directory", [](Bytes& b) { put32(b, petest::kLanguageDirectory + 20, 0x80000000u); }},
      {"data beyond the file", [](Bytes& b) { put32(b, petest::kDataEntry + 4, 0xFFFFFFF0u); }},
      {"data address wraps", [](Bytes& b) { put32(b, petest::kDataEntry, 0xFFFFFFFFu); }},
      {"data size 0", [](Bytes& b) { put32(b, petest::kDataEntry + 4, 0); }},
  };
  for (const auto& c : cases) {
    Bytes image = petest::imageWithVersion("1.0.0.175");
    c.damage(image);
    EXPECT_EQ(numberOf(image), 0) << c.what;
  }
}

TEST(PeVersion, EveryDamagedByteIsHandled) {
  const Bytes full = petest::imageWithVersion("1.0.0.175");
  // Each byte is set in turn to each of three values. Only "no error" (0) or the overflow error
  // may result. Any other error number, or a crash, fails the test.
  for (size_t at = 0; at < full.size(); ++at) {
    for (const uint8_t value : {uint8_t(0x00), uint8_t(0xFF), uint8_t(0x80)}) {
      Bytes copy = full;
      copy[at] = value;
      const int error = vix::testing::errorNumberOf([&] { numberOf(copy); });
      EXPECT_TRUE(error == 0 || error == err::kOverflow) << at;
    }
  }
}

TEST(PeVersion, FilesOnDisk) {
  const vix::testing::ScratchFolder scratch("vix-peversion");
  const std::filesystem::path folder = scratch.path();
  const auto write = [&](const std::string& name, const std::string& bytes) {
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // its path is returned.
    std::ofstream(scratch.at(name), std::ios::binary) << bytes;
    return scratch.at(name);
  };
  const Bytes image = petest::imageWithVersion("2.5.12");
  const std::string exe = write("tool.exe", std::string(image.begin(), image.end()));
  EXPECT_EQ(fileVersionNumber(exe), 205012);
  EXPECT_EQ(fileVersion(exe), (VersionFields{2, 5, 12}));
  // A text file that merely contains the words, an empty file, a missing path and a folder all
  // give 0 rather than an error.
  EXPECT_EQ(fileVersionNumber(write("notes.txt", "FileVersion 1.2.3")), 0);
  EXPECT_EQ(fileVersionNumber(write("empty.dll", "")), 0);
  EXPECT_EQ(fileVersionNumber((folder / "missing.exe").string()), 0);
  EXPECT_EQ(fileVersionNumber(folder.string()), 0);
  EXPECT_EQ(fileVersion((folder / "missing.exe").string()), VersionFields{});
}
