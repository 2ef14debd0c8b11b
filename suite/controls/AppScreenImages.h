// The icon grid's image store: PNG pictures kept under a key, so items can share one picture
// and a grid that is filled again does not decode the same file twice.
//
// Decisions of this implementation:
// - loadPng reads the file as PNG only (whatever its name says); a file that is missing or is
//   no readable PNG gives False and leaves what the key held before untouched.
// - A key loaded again from an unchanged file (same size and modification time) keeps its
//   picture without reading the file again; a changed file is read anew.
// - Keys are compared exactly (they are full paths as a rule).
#pragma once

#include <QPixmap>
#include <cstdint>
#include <map>
#include <string>

#include "platform/runtime/Text.h"

namespace vix {

class AppScreenImages {
 public:
  // pFile is Windows path text or native.
  bool loadPng(const Text& pFile, const Text& pKey);
  bool exists(const Text& pKey) const { return images_.count(pKey) != 0; }
  int32_t count() const { return static_cast<int32_t>(images_.size()); }
  void clear() { images_.clear(); }
  // The picture of a key; null when the store has none.
  QPixmap image(const Text& pKey) const;
  // How many files loadPng has decoded so far (for the tests of the reuse above).
  int64_t decodes() const { return decodes_; }

 private:
  struct Stored {
    QPixmap picture;
    std::string native;
    int64_t size = -1;
    int64_t modified = 0;
  };
  std::map<Text, Stored> images_;
  int64_t decodes_ = 0;
};

}  // namespace vix
