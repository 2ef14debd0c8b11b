#include "platform/os/TreeWalk.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "testing/TestFiles.h"

using namespace vix;
namespace fs = std::filesystem;

namespace {

// A tree "root" with a folder and a file, and beside it a folder "outside" the walk must never
// reach.
class TreeWalk : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(at("root/Apps/Notizen"));
    fs::create_directories(at("outside"));
    std::ofstream(at("root/Apps/Notizen/a.txt")) << "a";
    std::ofstream(at("outside/secret.txt")) << "secret";
  }
  std::string at(const std::string& pName) const { return scratch_.at(pName); }
  void link(const std::string& pTarget, const std::string& pLink) {
    ASSERT_EQ(::symlink(pTarget.c_str(), at(pLink).c_str()), 0) << pLink;
  }
  vix::testing::ScratchFolder scratch_{"treewalk"};
};

using Verdict = os::LinkJudgement::Verdict;

}  // namespace

TEST_F(TreeWalk, LinksAreJudgedByWhereTheyResolveBeneathTheRoot) {
  struct Case {
    const char* link;    // below root/Apps
    std::string target;  // what it holds
    Verdict verdict;
    os::NodeKind kind;  // when inside
  };
  const Case cases[] = {
      {"file", "Notizen/a.txt", Verdict::inside, os::NodeKind::file},
      {"folder", "Notizen", Verdict::inside, os::NodeKind::folder},
      {"up", "../Apps/Notizen/a.txt", Verdict::inside, os::NodeKind::file},
      {"absoluteInside", at("root/Apps/Notizen/a.txt"), Verdict::inside, os::NodeKind::file},
      {"chained", "file", Verdict::inside, os::NodeKind::file},
      {"out", "../../outside/secret.txt", Verdict::leaves, {}},
      {"absoluteOut", at("outside/secret.txt"), Verdict::leaves, {}},
      {"device", "/dev/zero", Verdict::leaves, {}},
      {"root", "..", Verdict::loops, {}},  // the folder the walk came through
      {"self", ".", Verdict::loops, {}},
      {"dangling", "missing.txt", Verdict::dangles, {}},
      {"loopA", "loopB", Verdict::loops, {}},
      {"loopB", "loopA", Verdict::loops, {}},
      {"throughRoot", "root/../../outside/secret.txt", Verdict::leaves, {}},
  };
  for (const Case& c : cases) link(c.target, std::string("root/Apps/") + c.link);
  ASSERT_EQ(::mkfifo(at("root/Apps/Notizen/pipe").c_str(), 0600), 0);
  link("Notizen/pipe", "root/Apps/fifo");

  const os::FolderTree tree(at("root"));
  std::string problem;
  const std::optional<os::TreeFolder> apps = tree.openPath("Apps", false, problem);
  ASSERT_TRUE(apps) << problem;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    const os::LinkJudgement judged = tree.judge(*apps, c.link);
    EXPECT_EQ(judged.verdict, c.verdict);
    EXPECT_EQ(judged.text, c.target);
    if (c.verdict == Verdict::inside) {
      EXPECT_EQ(judged.kind, c.kind);
      EXPECT_EQ(os::linkProblem(judged), "");
    } else {
      EXPECT_NE(os::linkProblem(judged).find(c.target), std::string::npos);
    }
  }
  const os::LinkJudgement fifo = tree.judge(*apps, "fifo");
  EXPECT_EQ(fifo.verdict, Verdict::inside);
  EXPECT_EQ(fifo.kind, os::NodeKind::other);
  EXPECT_NE(os::linkProblem(fifo).find("no plain file or folder"), std::string::npos);

  // What a judged link names is opened beneath the root; a link that leaves is never opened.
  struct stat status {};
  EXPECT_TRUE(tree.openFile(*apps, "up", true, status));
  EXPECT_FALSE(tree.openFile(*apps, "up", false, status));  // not judged: not followed
  EXPECT_FALSE(tree.openFile(*apps, "out", true, status));
  EXPECT_EQ(errno, EXDEV);
  const std::optional<os::TreeFolder> entered = tree.enterLink(*apps, "folder");
  ASSERT_TRUE(entered);
  EXPECT_TRUE(tree.openFile(*entered, "a.txt", false, status));
  EXPECT_FALSE(tree.enterLink(*apps, "root"));
  EXPECT_EQ(errno, ELOOP);
}

TEST_F(TreeWalk, ListingNamesKindsWithoutFollowingAndFilesOpenOnlyWhenPlain) {
  link("Notizen", "root/Apps/alias");
  ASSERT_EQ(::mkfifo(at("root/Apps/pipe").c_str(), 0600), 0);
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socketPath = at("root/Apps/sock");
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  std::copy(socketPath.begin(), socketPath.end(), address.sun_path);
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

  const os::FolderTree tree(at("root"));
  std::string problem;
  const std::optional<os::TreeFolder> apps = tree.openPath("Apps", false, problem);
  ASSERT_TRUE(apps);
  std::vector<os::TreeNode> nodes;
  ASSERT_TRUE(os::FolderTree::list(*apps, nodes));
  std::sort(nodes.begin(), nodes.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  ASSERT_EQ(nodes.size(), 4u);
  EXPECT_EQ(nodes[0].name, "Notizen");
  EXPECT_EQ(nodes[0].kind, os::NodeKind::folder);
  EXPECT_EQ(nodes[1].kind, os::NodeKind::link);
  EXPECT_EQ(nodes[2].kind, os::NodeKind::other);
  EXPECT_EQ(nodes[3].kind, os::NodeKind::other);
  // A second listing of the same folder starts again from its first name.
  ASSERT_TRUE(os::FolderTree::list(*apps, nodes));
  EXPECT_EQ(nodes.size(), 4u);

  // The FIFO is refused by its type without waiting for a writer.
  struct stat status {};
  EXPECT_FALSE(tree.openFile(*apps, "pipe", false, status));
  EXPECT_EQ(errno, EINVAL);
  EXPECT_FALSE(tree.openFile(*apps, "Notizen", false, status));
  EXPECT_EQ(errno, EISDIR);
  EXPECT_FALSE(os::FolderTree::openChild(*apps, "alias"));
  ::close(sock);
}

TEST_F(TreeWalk, PathsOpenFolderByFolderAndSayWhereTheyStop) {
  link("Notizen", "root/Apps/alias");
  link("../../outside", "root/Apps/away");
  const os::FolderTree tree(at("root"));
  struct Case {
    const char* path;
    bool judge;
    const char* problem;  // empty: opens
  };
  const Case cases[] = {
      {"", false, ""},
      {"Apps/Notizen", false, ""},
      {"Apps/alias", true, ""},
      {"Apps/alias", false, "Apps/alias: a symbolic link to \"Notizen\", which is never followed"},
      {"Apps/away", true, "Apps/away: a symbolic link to \"../../outside\", which leads out of the tree"},
      {"Apps/missing/deeper", true, "Apps/missing: missing"},
      {"Apps/Notizen/a.txt", true, "Apps/Notizen/a.txt: no folder"},
      {"Apps//Notizen/", false, ""},
      {"Apps/Notizen", true, ""},
      {"", true, ""},
  };
  // The cache opens what openPath opens, whatever the paths it kept open before.
  os::OpenPathCache judging(tree, true), plain(tree, false);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::string problem;
    const std::optional<os::TreeFolder> folder = tree.openPath(c.path, c.judge, problem);
    EXPECT_EQ(static_cast<bool>(folder), std::string(c.problem).empty());
    EXPECT_EQ(problem, c.problem);
    std::string cachedProblem;
    const os::TreeFolder* cached = (c.judge ? judging : plain).open(c.path, cachedProblem);
    ASSERT_EQ(cached != nullptr, static_cast<bool>(folder));
    EXPECT_EQ(cachedProblem, c.problem);
    if (cached) {
      EXPECT_EQ(std::make_pair(cached->device(), cached->inode()),
                std::make_pair(folder->device(), folder->inode()));
    }
  }
}

TEST_F(TreeWalk, AFolderTheCacheCouldNotOpenIsTriedAgain) {
  const os::FolderTree tree(at("root"));
  os::OpenPathCache folders(tree, false);
  std::string problem;
  ASSERT_TRUE(folders.open("Apps/Notizen", problem));
  EXPECT_FALSE(folders.open("Apps/Later", problem));
  EXPECT_EQ(problem, "Apps/Later: missing");
  fs::create_directories(at("root/Apps/Later"));
  std::ofstream(at("root/Apps/Later/b.txt")) << "b";
  const os::TreeFolder* later = folders.open("Apps/Later", problem);
  ASSERT_TRUE(later);
  struct stat status {};
  EXPECT_EQ(::fstatat(later->fd(), "b.txt", &status, 0), 0);
}

TEST_F(TreeWalk, FoldersAreMadeWithTheirModeAndNamesRemovedWithoutFollowing) {
  const os::FolderTree tree(at("root"));
  const os::TreeFolder root = tree.rootFolder();
  const mode_t mask = os::processUmask();
  const std::optional<os::TreeFolder> made = os::FolderTree::makeChild(root, "Private", 0700);
  ASSERT_TRUE(made);
  EXPECT_EQ(made->mode(), 0700 & ~mask);
  const std::optional<os::TreeFolder> again = os::FolderTree::makeChild(root, "Private", 0755);
  ASSERT_TRUE(again);  // the folder there is taken as it is
  EXPECT_EQ(again->mode(), 0700 & ~mask);

  // A file made through the folder's entry path lands in that folder, whatever its path became.
  fs::rename(at("root/Private"), at("root/Moved"));
  std::ofstream(made->entryPath("note.txt")) << "n";
  EXPECT_TRUE(fs::exists(at("root/Moved/note.txt")));

  link("../outside", "root/away");
  EXPECT_EQ(os::FolderTree::remove(root, "away", false), 0);  // the link itself
  EXPECT_TRUE(fs::exists(at("outside/secret.txt")));
  EXPECT_NE(os::FolderTree::remove(root, "Moved", true), 0);  // not empty
  EXPECT_EQ(errno, ENOTEMPTY);
}

TEST(TreeWalkRoot, AFolderThatIsNoneRaises) {
  EXPECT_ANY_THROW(os::FolderTree("/nonexistent/vix-tree-walk"));
  EXPECT_ANY_THROW(os::FolderTree("/etc/passwd"));
}
