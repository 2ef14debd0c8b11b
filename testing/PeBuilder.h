// Builds small PE images with a version resource byte by byte, for the version reader's
// tests and the fuzz target's seeds.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace petest {

using Bytes = std::vector<uint8_t>;

inline void put16(Bytes& b, size_t at, uint16_t v) {
  if (b.size() < at + 2) b.resize(at + 2);
  b[at] = uint8_t(v);
  b[at + 1] = uint8_t(v >> 8);
}
inline void put32(Bytes& b, size_t at, uint32_t v) {
  put16(b, at, uint16_t(v));
  put16(b, at + 2, uint16_t(v >> 16));
}
inline void align4(Bytes& b) {
  b.resize((b.size() + 3) & ~size_t(3));
}
inline void putKey(Bytes& b, const std::string& key) {
  for (const char ch : key) b.insert(b.end(), {uint8_t(ch), 0});
  b.insert(b.end(), {0, 0});
}

// One node of a version block: header, key, value, children, each part 32-bit aligned.
struct Node {
  std::string key;
  Bytes value;
  uint16_t valueLength = 0;  // in bytes for binary values, in characters for texts
  uint16_t type = 0;         // 1 for a text value
  std::vector<Node> children;

  static Node text(const std::string& key, const std::string& value) {
    Node n{key, {}, uint16_t(value.size() + 1), 1, {}};
    putKey(n.value, value);
    return n;
  }

  Bytes bytes() const {
    Bytes b(6, 0);
    putKey(b, key);
    align4(b);
    b.insert(b.end(), value.begin(), value.end());
    for (const Node& child : children) {
      align4(b);
      const Bytes c = child.bytes();
      b.insert(b.end(), c.begin(), c.end());
    }
    put16(b, 0, uint16_t(b.size()));
    put16(b, 2, valueLength);
    put16(b, 4, type);
    return b;
  }
};

// The VS_VERSIONINFO block of a file with the given texts in its string table, in order.
inline Bytes versionInfo(const std::vector<std::pair<std::string, std::string>>& strings) {
  Node table{"040704B0", {}, 0, 1, {}};
  for (const auto& [key, value] : strings) table.children.push_back(Node::text(key, value));
  Node fileInfo{"StringFileInfo", {}, 0, 1, {table}};
  Node root{"VS_VERSION_INFO", Bytes(52, 0), 52, 0, {fileInfo}};
  put32(root.value, 0, 0xFEEF04BD);  // the fixed part's signature; its numbers stay 0
  return root.bytes();
}

// Offsets in the image that `image` lays out, for tests that damage it.
inline constexpr size_t kPeHeader = 0x40;
inline constexpr size_t kOptionalHeader = kPeHeader + 24;
inline constexpr size_t kResourceSection = 0x200;
inline constexpr uint32_t kResourceRva = 0x1000;
inline constexpr size_t kTypeDirectory = kResourceSection;
inline constexpr size_t kNameDirectory = kResourceSection + 0x18;
inline constexpr size_t kLanguageDirectory = kResourceSection + 0x30;
inline constexpr size_t kDataEntry = kResourceSection + 0x48;
inline constexpr size_t kBlock = kResourceSection + 0x58;

inline size_t sectionTable(bool wide) {
  return kOptionalHeader + (wide ? 240 : 224);
}

// A PE32 (or PE32+) image of one section ".rsrc" holding the resource tree
// RT_VERSION / 1 / 0x407 -> `block`.
inline Bytes image(const Bytes& block, bool wide = false) {
  Bytes b(kBlock, 0);
  b[0] = 'M';
  b[1] = 'Z';
  put32(b, 0x3C, kPeHeader);
  put32(b, kPeHeader, 0x00004550);
  put16(b, kPeHeader + 4, wide ? 0x8664 : 0x14C);
  put16(b, kPeHeader + 6, 1);  // sections
  put16(b, kPeHeader + 20, wide ? 240 : 224);
  put16(b, kPeHeader + 22, 0x2102);
  put16(b, kOptionalHeader, wide ? 0x20B : 0x10B);
  const size_t directories = kOptionalHeader + (wide ? 112 : 96);
  put32(b, kOptionalHeader + (wide ? 108 : 92), 16);
  const uint32_t resourceSize = uint32_t(0x58 + block.size());
  put32(b, directories + 16, kResourceRva);
  put32(b, directories + 20, resourceSize);
  const size_t section = sectionTable(wide);
  for (size_t i = 0; i < 6; ++i) b[section + i] = uint8_t(".rsrc"[i]);
  put32(b, section + 8, resourceSize);
  put32(b, section + 12, kResourceRva);
  put32(b, section + 16, resourceSize);
  put32(b, section + 20, kResourceSection);
  // Three directory levels of one id entry each, then the data entry.
  const auto directory = [&b](size_t at, uint32_t id, uint32_t target) {
    put16(b, at + 14, 1);
    put32(b, at + 16, id);
    put32(b, at + 20, target);
  };
  directory(kTypeDirectory, 16, 0x80000000u | 0x18);
  directory(kNameDirectory, 1, 0x80000000u | 0x30);
  directory(kLanguageDirectory, 0x407, 0x48);
  put32(b, kDataEntry, kResourceRva + 0x58);
  put32(b, kDataEntry + 4, uint32_t(block.size()));
  b.insert(b.end(), block.begin(), block.end());
  return b;
}

inline Bytes imageWithVersion(const std::string& fileVersion, bool wide = false) {
  return image(
      versionInfo({{"CompanyName", "Vix"}, {"FileDescription", "Test"}, {"FileVersion", fileVersion}}), wide);
}

}  // namespace petest
