// A registry store in a private temporary folder, removed with everything in it at the end.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/registry/Registry.h"

namespace vix::testing {

class TempStore {
 public:
  TempStore() {
    std::string templ = (std::filesystem::temp_directory_path() / "vixreg-XXXXXX").string();
    dir_ = ::mkdtemp(templ.data());
  }
  ~TempStore() {
    std::error_code ec;
    // Folders made read-only by a test must become writable again to be removed.
    std::filesystem::permissions(dir_, std::filesystem::perms::owner_all, ec);
    for (auto& e : std::filesystem::recursive_directory_iterator(dir_, ec))
      std::filesystem::permissions(e.path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(dir_, ec);
  }
  const std::string& dir() const { return dir_; }
  std::string path(const std::string& name) const { return dir_ + "/" + name; }

  registry::StoreOptions options() const {
    registry::StoreOptions o;
    o.userFile = path("user.db");
    o.machineFile = path("machine.db");
    return o;
  }
  std::unique_ptr<registry::Registry> open() const { return std::make_unique<registry::Registry>(options()); }

 private:
  std::string dir_;
};

}  // namespace vix::testing
