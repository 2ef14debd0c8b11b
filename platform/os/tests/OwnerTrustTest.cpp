// Whose a file to be run is: the file and its folders up to the root, judged as another
// account would be (user A plants, user B runs), and as root.
#include "platform/os/OwnerTrust.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "testing/OtherUser.h"
#include "testing/TestFiles.h"

using namespace vix;
using vix::testing::kUserA;
using vix::testing::kUserB;
namespace fs = std::filesystem;

namespace {

// common/Morvane/BinCache/Vix_X.exe below an outer folder; each level's owner and mode are
// set by the case.
struct Level {
  uid_t owner;
  mode_t mode;
};

struct Layout {
  Level outer{0, 0755};
  Level common{kUserB, 0755};
  Level morvane{kUserB, 0755};
  Level cache{kUserB, 0700};
  Level file{kUserB, 0755};
};

class OwnerTrust : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!vix::testing::canSwitchUsers()) GTEST_SKIP() << "needs root to act as two other accounts";
    ASSERT_EQ(::chmod(scratch_.path().c_str(), 0755), 0);
  }

  std::string outer() const { return scratch_.at("outer"); }
  std::string root() const { return outer() + "/common"; }
  std::string cache() const { return root() + "/Morvane/BinCache"; }
  std::string file() const { return cache() + "/Vix_X.exe"; }

  void build(const Layout& pLayout) {
    fs::create_directories(cache());
    fs::remove(file());
    std::ofstream(file()) << "#!/bin/true\n";
    place(file(), pLayout.file);
    place(cache(), pLayout.cache);
    place(root() + "/Morvane", pLayout.morvane);
    place(root(), pLayout.common);
    place(outer(), pLayout.outer);
  }

  static void place(const std::string& pPath, const Level& pLevel) {
    ASSERT_EQ(::lchown(pPath.c_str(), pLevel.owner, pLevel.owner), 0) << pPath;
    ASSERT_EQ(::chmod(pPath.c_str(), pLevel.mode), 0) << pPath;
  }

  // "ok" or "<path>: <reason>" as user B sees it.
  static std::string judgedBy(uid_t pUser, const std::string& pFile, const std::string& pRoot,
                              std::optional<uid_t> pAlso = std::nullopt) {
    const auto text = vix::testing::runAsUser(pUser, [&] {
      const auto fault = pAlso ? os::distrust(pFile, pRoot, *pAlso) : os::distrust(pFile, pRoot);
      return fault ? fault->path + ": " + fault->reason : std::string("ok");
    });
    return text ? *text : std::string("the child failed");
  }

  vix::testing::ScratchFolder scratch_{"vix-ownertrust"};
};

TEST_F(OwnerTrust, TheFileAndItsFoldersUpToTheRootAsUserBSeesThem) {
  struct Case {
    const char* name;
    Layout layout;
    const char* faultAt;  // "" for a file that may run; else the path below the scratch folder
    const char* reason;
  };
  const Case cases[] = {
      {"the per-user default", {}, "", ""},
      {"A's copy",
       {.file = {kUserA, 0755}},
       "outer/common/Morvane/BinCache/Vix_X.exe",
       "belongs to uid 60401"},
      {"root's copy", {.file = {0, 0755}}, "", ""},
      {"B's copy that others may write",
       {.file = {kUserB, 0757}},
       "outer/common/Morvane/BinCache/Vix_X.exe",
       "may be written by group or others (mode 0757)"},
      {"B's copy that the group may write",
       {.file = {kUserB, 0775}},
       "outer/common/Morvane/BinCache/Vix_X.exe",
       "may be written by group or others"},
      {"the administrator's open cache folder (root, 1777)",
       {.common = {0, 0755}, .morvane = {0, 0755}, .cache = {0, 01777}},
       "",
       ""},
      {"an open cache folder without the sticky bit",
       {.cache = {0, 0777}},
       "outer/common/Morvane/BinCache",
       "without the sticky bit (mode 0777)"},
      {"a sticky cache folder that A made",
       {.cache = {kUserA, 01777}},
       "outer/common/Morvane/BinCache",
       "belongs to uid 60401"},
      {"a folder of A's in the chain, closed to others",
       {.morvane = {kUserA, 0755}},
       "outer/common/Morvane",
       "belongs to uid 60401"},
      {"a root that A made", {.common = {kUserA, 0755}}, "outer/common", "belongs to uid 60401"},
      {"an open root (1777, root's)", {.common = {0, 01777}}, "", ""},
      {"above the root is the administrator's business", {.outer = {kUserA, 0777}}, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    build(c.layout);
    const std::string judged = judgedBy(kUserB, file(), root() + "/");
    if (!*c.faultAt) {
      EXPECT_EQ(judged, "ok");
      continue;
    }
    EXPECT_EQ(judged.rfind(scratch_.at(c.faultAt) + ": ", 0), 0u) << judged;
    EXPECT_NE(judged.find(c.reason), std::string::npos) << judged;
  }
}

TEST_F(OwnerTrust, LinksBelowTheRootAreRefusedTheRootItselfIsFollowed) {
  build({});
  // The copy as a link to B's own file: whoever may change the link is not asked.
  const std::string own = scratch_.at("own.exe");
  std::ofstream(own) << "x";
  place(own, {kUserB, 0755});
  fs::remove(file());
  fs::create_symlink(own, file());
  EXPECT_NE(judgedBy(kUserB, file(), root()).find("Vix_X.exe: is a symbolic link"), std::string::npos);

  // A folder of the chain as a link.
  build({});
  fs::rename(root() + "/Morvane", scratch_.at("real-morvane"));
  fs::create_symlink(scratch_.at("real-morvane"), root() + "/Morvane");
  EXPECT_NE(judgedBy(kUserB, file(), root()).find("Morvane: is a symbolic link"), std::string::npos);

  // The root as a link (an administrator's choice of where the shared folder lives).
  fs::remove(root() + "/Morvane");
  fs::rename(scratch_.at("real-morvane"), root() + "/Morvane");
  fs::create_symlink(root(), scratch_.at("linked-root"));
  EXPECT_EQ(
      judgedBy(kUserB, scratch_.at("linked-root/Morvane/BinCache/Vix_X.exe"), scratch_.at("linked-root")),
      "ok");
}

TEST_F(OwnerTrust, WithoutARootTheRealFoldersUpToSlashAreJudged) {
  build({});
  EXPECT_EQ(judgedBy(kUserB, file(), ""), "ok");
  // Outside the given root: judged the same way.
  EXPECT_EQ(judgedBy(kUserB, file(), scratch_.at("elsewhere")), "ok");
  build({.outer = {kUserA, 0755}});
  const std::string judged = judgedBy(kUserB, file(), "");
  EXPECT_EQ(judged.rfind(outer() + ": belongs to uid 60401", 0), 0u) << judged;
  // Reached through a link, the real folders count.
  build({});
  fs::create_symlink(cache(), scratch_.at("short"));
  EXPECT_EQ(judgedBy(kUserB, scratch_.at("short/Vix_X.exe"), ""), "ok");
}

TEST_F(OwnerTrust, TheOneMoreTrustedOwnerAndRootsOwnView) {
  build({.file = {kUserA, 0755}});
  EXPECT_EQ(judgedBy(kUserB, file(), root(), kUserA), "ok");
  // Root trusts only its own files: A's copy in root's folders fails for root too.
  build({.common = {0, 0755}, .morvane = {0, 0755}, .cache = {0, 0755}, .file = {kUserA, 0755}});
  const auto fault = os::distrust(file(), root());
  ASSERT_TRUE(fault);
  EXPECT_EQ(fault->path, file());
  EXPECT_NE(fault->reason.find("belongs to uid 60401, neither to this user (uid 0) nor to root"),
            std::string::npos)
      << fault->reason;
  // A missing file and a relative path are faults with a reason, never a pass.
  EXPECT_NE(os::distrust(cache() + "/Vix_Y.exe", root())->reason.find("cannot be examined"),
            std::string::npos);
  EXPECT_TRUE(os::distrust("Vix_X.exe", ""));
  EXPECT_EQ(os::ownerOf(file()), kUserA);
  EXPECT_FALSE(os::ownerOf(cache() + "/Vix_Y.exe"));
}

}  // namespace
