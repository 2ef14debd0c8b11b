// Where the engine's socket and the instance locks go: the session's runtime folder only when
// it is this user's own with mode 0700, else the private fallback; a refusal names the folder
// and why.
#include "suite/osd/OSDRuntime.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>

#include "platform/os/InstanceLock.h"
#include "platform/runtime/Error.h"
#include "testing/OtherUser.h"
#include "testing/TestFiles.h"

using namespace vix;
namespace fs = std::filesystem;

namespace {

// The account whose fallback a test makes someone else's: none of the other tests runs as it,
// so none of them, running at the same time, finds its own fallback taken.
constexpr uid_t kSpoiledUser = 60403;

std::string fallback(uid_t pUser) {
  return "/tmp/vix-runtime-" + std::to_string(pUser);
}

TEST(OSDRuntime, OnlyTheUsersOwnPrivateRuntimeFolderIsTaken) {
  vix::testing::ScratchFolder scratch("vix-osd-runtime-choice");
  vix::testing::EnvironmentScope environment;
  const std::string own = fallback(::geteuid());
  const auto folder = [&](const std::string& pName, mode_t pMode, uid_t pOwner) {
    const std::string path = scratch.at(pName);
    fs::create_directories(path);
    EXPECT_EQ(::chmod(path.c_str(), pMode), 0);
    EXPECT_EQ(::chown(path.c_str(), pOwner, pOwner), 0);
    return path;
  };
  const bool root = vix::testing::canSwitchUsers();
  const std::string open = folder("open", 01777, ::geteuid());
  const std::string wide = folder("wide", 0755, ::geteuid());
  const std::string other = root ? folder("other", 0700, vix::testing::kUserA) : std::string();
  const std::string mine = folder("mine", 0700, ::geteuid());
  fs::create_directory_symlink(mine, scratch.at("link"));
  struct Case {
    const char* what;
    std::optional<std::string> setting;  // XDG_RUNTIME_DIR; empty: unset
    std::string path;
    std::string refusal;  // what the line on standard error says about it (the first one only)
  };
  std::vector<Case> cases = {
      {"the session's own folder", mine, mine, ""},
      {"none set", std::nullopt, own, ""},
      {"a folder open to all", open, own, "XDG_RUNTIME_DIR " + open + " has mode 1777, not 0700"},
      {"a folder others may read", wide, own, "XDG_RUNTIME_DIR " + wide + " has mode 0755, not 0700"},
      {"a link to the own folder", scratch.at("link"), own,
       "XDG_RUNTIME_DIR " + scratch.at("link") + " is a symbolic link"},
      {"a relative path", std::string("run/user"), own, "XDG_RUNTIME_DIR run/user is no absolute path"},
  };
  if (root)
    cases.push_back({"another user's folder", other, own,
                     "XDG_RUNTIME_DIR " + other + " belongs to uid 60401, not to this user (uid 0)"});
  // The refusal is said once a process: whichever case comes first says it.
  std::string said;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.setting ? environment.set("XDG_RUNTIME_DIR", *c.setting) : environment.unset("XDG_RUNTIME_DIR");
    ::testing::internal::CaptureStderr();
    const RuntimeFolder chosen = osdRuntime();
    said += ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(chosen.path, c.path);
    EXPECT_EQ(chosen.fault, "");
    EXPECT_EQ(osdSocketPath(), c.path + "/vix-osd.socket");
    if (!c.refusal.empty() && said.empty()) ADD_FAILURE() << "the first refusal was not said";
  }
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  EXPECT_EQ(said, cases[2].refusal + "; the private folder " + own + " serves instead\n");
}

// User A binds the socket first in a folder everybody may write, as the session's runtime
// folder of user B: B's engine and clients never meet A's socket there.
TEST(OSDRuntime, AsTwoAccountsAFolderOthersShareIsNeverTheMeetingPlace) {
  if (!vix::testing::canSwitchUsers()) GTEST_SKIP() << "needs root to act as two other accounts";
  vix::testing::ScratchFolder scratch("vix-osd-runtime-shared");
  ASSERT_EQ(::chmod(scratch.path().c_str(), 0755), 0);
  const std::string shared = scratch.at("shared");
  ASSERT_EQ(::mkdir(shared.c_str(), 0700), 0);
  ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
  vix::testing::EnvironmentScope environment;
  environment.set("XDG_RUNTIME_DIR", shared);

  const auto planted = vix::testing::runAsUser(vix::testing::kUserA, [&] {
    const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = shared + "/vix-osd.socket";
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    return ::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
               ? std::string("bound")
               : std::string("not bound");
  });
  ASSERT_EQ(planted, "bound");

  const std::string own = fallback(vix::testing::kUserB);
  const auto chosen = vix::testing::runAsUser(vix::testing::kUserB, [] { return osdSocketPath(); });
  EXPECT_EQ(chosen, own + "/vix-osd.socket");
  std::error_code ignored;
  fs::remove_all(own, ignored);
}

// A fallback that someone else made first leaves no runtime folder, and the instance lock's
// and the engine's refusals name both folders and why.
TEST(OSDRuntime, AFallbackTakenByAnotherUserIsNamedWithTheReason) {
  if (!vix::testing::canSwitchUsers()) GTEST_SKIP() << "needs root to act as two other accounts";
  const std::string taken = fallback(kSpoiledUser);
  std::error_code ignored;
  fs::remove_all(taken, ignored);
  ASSERT_EQ(::mkdir(taken.c_str(), 0700), 0);
  ASSERT_EQ(::chown(taken.c_str(), vix::testing::kUserA, vix::testing::kUserA), 0);
  vix::testing::EnvironmentScope environment;
  environment.unset("XDG_RUNTIME_DIR");

  const auto seen = vix::testing::runAsUser(kSpoiledUser, [] {
    const RuntimeFolder chosen = osdRuntime();
    os::InstanceLock lock;
    std::string raised;
    try {
      lock.acquire(chosen.path, "VixOSDServer", chosen.fault);
    } catch (const VixError& e) {
      raised = std::to_string(e.number()) + " " + e.description();
    }
    return chosen.path + "|" + raised;
  });
  fs::remove_all(taken, ignored);
  ASSERT_TRUE(seen);
  EXPECT_EQ(*seen, "|76 No private runtime folder for the instance lock: the private folder " + taken +
                       " belongs to uid 60401, not to this user (uid 60403)");
}

}  // namespace
