// What vixpublish build takes from the suite tree: a link that stays inside is published as the
// file it names; a link that leaves the tree, leads nowhere or loops, and the signing key (in
// the tree or as a hard link to it) refuse the build, named, with the served site left byte for
// byte as it was.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "testing/RunProcess.h"
#include "testing/TestFiles.h"

using namespace vix;
using namespace vix::testing;
namespace fs = std::filesystem;

namespace {

const std::string kTool = VIX_BIN_DIR "/vixpublish";
const std::string kUrl = "https://updates.example.com/update/";

ProcessResult publish(const std::vector<std::string>& pArguments) {
  return runProcess(kTool, pArguments, {}, std::chrono::seconds(120));
}

void put(const fs::path& pFile, const std::string& pBytes) {
  fs::create_directories(pFile.parent_path());
  std::ofstream(pFile, std::ios::binary) << pBytes;
}

// Every name below pRoot with its bytes and mode; a link as where it points.
std::map<std::string, std::string> snapshot(const fs::path& pRoot) {
  std::map<std::string, std::string> all;
  if (!fs::exists(pRoot)) return all;
  for (const auto& entry : fs::recursive_directory_iterator(pRoot)) {
    const std::string name = fs::relative(entry.path(), pRoot).generic_string();
    struct stat status {};
    ::lstat(entry.path().c_str(), &status);
    const std::string mode = std::to_string(status.st_mode & 07777) + " ";
    if (entry.is_symlink()) {
      all[name] = "link to " + fs::read_symlink(entry.path()).string();
    } else if (entry.is_directory()) {
      all[name + "/"] = mode;
    } else {
      all[name] = mode + readFile(entry.path());
    }
  }
  return all;
}

// A suite tree with a key beside it (keys/key.pem) and a secret outside it, below one folder:
// suite/, keys/, outside/secret.txt (mode 0600).
class SuiteTreeRefusal : public ::testing::Test {
 protected:
  void SetUp() override {
    suite_ = folder_.at("suite");
    site_ = folder_.at("site");
    key_ = folder_.at("keys/key.pem");
    put(suite_ + "/VixRoot.inf", "[Vix]\r\n");
    put(suite_ + "/Apps/Notizen/Bin/Notizen.exe", "the program");
    put(suite_ + "/Libs/readme.txt", "read me");
    put(folder_.at("outside/secret.txt"), "the secret");
    fs::permissions(folder_.at("outside/secret.txt"), fs::perms::owner_read | fs::perms::owner_write);
    fs::create_directories(folder_.at("keys"));
    const ProcessResult made = publish({"keygen", key_, "--id", "pub-1"});
    ASSERT_EQ(made.status, 0) << made.err;
  }

  ProcessResult build(const std::string& pKey) {
    return publish({"build", suite_, site_, "--key", pKey, "--url", kUrl});
  }
  std::string answer() { return readFile(site_ + "/update/updater.php"); }

  ScratchFolder folder_{"vix-publish-tree"};
  std::string suite_, site_, key_;
};

struct Refusal {
  const char* name;
  // Changes the tree; the result is the key file the build is given.
  std::function<std::string(SuiteTreeRefusal&, const std::string& pSuite, const std::string& pKey)> prepare;
  std::vector<std::string> messages;  // each in the refusal
};

void link(const std::string& pTarget, const std::string& pLink) {
  fs::create_directories(fs::path(pLink).parent_path());
  fs::create_symlink(pTarget, pLink);
}

}  // namespace

TEST_F(SuiteTreeRefusal, LinksOutOfTheTreeAndTheKeyRefuseTheBuildAndLeaveTheSite) {
  const Refusal refusals[] = {
      {"links that lead out of the tree",
       [](auto&, const std::string& pSuite, const std::string& pKey) {
         link("../../keys/key.pem", pSuite + "/Apps/key.pem");
         link("../../outside/secret.txt", pSuite + "/Apps/readme.txt");
         link("/etc/passwd", pSuite + "/Libs/passwd.txt");
         return pKey;
       },
       {"Apps/key.pem: a link that leaves the suite tree (to \"../../keys/key.pem\")",
        "Apps/readme.txt: a link that leaves the suite tree (to \"../../outside/secret.txt\")",
        "Libs/passwd.txt: a link that leaves the suite tree (to \"/etc/passwd\")"}},
      {"a link that leaves through a link that stays",
       [](auto&, const std::string& pSuite, const std::string& pKey) {
         // Read as text the path stays inside (Libs/outside/...); resolved, "up" is the root.
         link("..", pSuite + "/Libs/up");
         link("up/../outside/secret.txt", pSuite + "/Libs/secret.txt");
         return pKey;
       },
       {"Libs/secret.txt: a link that leaves the suite tree (to \"up/../outside/secret.txt\")"}},
      {"a dangling link",
       [](auto&, const std::string& pSuite, const std::string& pKey) {
         link("missing.txt", pSuite + "/Libs/gone.txt");
         return pKey;
       },
       {"Libs/gone.txt: a link that leads nowhere (to \"missing.txt\")"}},
      {"looping links",
       [](auto&, const std::string& pSuite, const std::string& pKey) {
         link("b.txt", pSuite + "/Libs/a.txt");
         link("a.txt", pSuite + "/Libs/b.txt");
         link("self.txt", pSuite + "/Libs/self.txt");
         return pKey;
       },
       {"Libs/a.txt: a link that loops (to \"b.txt\")", "Libs/b.txt: a link that loops (to \"a.txt\")",
        "Libs/self.txt: a link that loops (to \"self.txt\")"}},
      {"a link whose name holds a control character",
       [](auto&, const std::string& pSuite, const std::string& pKey) {
         link("/etc/\x1b[2Jx", pSuite + "/Libs/bad\x01name.txt");
         return pKey;
       },
       {"Libs/bad\\x01name.txt: a link that leaves the suite tree (to \"/etc/\\x1b[2Jx\")"}},
      {"the key inside the tree",
       [](auto&, const std::string& pSuite, const std::string& pKey) {
         const std::string inside = pSuite + "/Apps/Notizen/key.pem";
         fs::rename(pKey, inside);
         return inside;
       },
       {"Apps/Notizen/key.pem: the same file as ", "key.pem, which is never published"}},
      {"a hard link to the key",
       [](auto&, const std::string& pSuite, const std::string& pKey) {
         fs::create_hard_link(pKey, pSuite + "/Libs/notes.txt");
         return pKey;
       },
       {"Libs/notes.txt: the same file as "}},
      {"a link inside the tree to the key inside it",
       [](auto&, const std::string& pSuite, const std::string& pKey) {
         const std::string inside = pSuite + "/Libs/Keys/signing.pem";
         fs::create_directories(pSuite + "/Libs/Keys");
         fs::rename(pKey, inside);
         link("Keys/signing.pem", pSuite + "/Libs/harmless.txt");
         return inside;
       },
       {"Libs/Keys/signing.pem: the same file as ", "Libs/harmless.txt: the same file as "}},
  };

  ASSERT_EQ(build(key_).status, 0);
  const std::string pristine = folder_.at("pristine");
  fs::copy(suite_, pristine, fs::copy_options::recursive);
  const std::string keyBytes = readFile(key_);
  for (const Refusal& refusal : refusals) {
    SCOPED_TRACE(refusal.name);
    fs::remove_all(suite_);
    fs::copy(pristine, suite_, fs::copy_options::recursive);
    fs::create_directories(folder_.at("keys"));
    if (!fs::exists(key_)) put(key_, keyBytes);
    fs::permissions(key_, fs::perms::owner_read | fs::perms::owner_write);
    const std::string key = refusal.prepare(*this, suite_, key_);
    const auto before = snapshot(site_);

    const ProcessResult refused = build(key);
    EXPECT_EQ(refused.status, 1) << refused.out;
    for (const std::string& message : refusal.messages)
      EXPECT_NE(refused.err.find(message), std::string::npos) << message << "\nin:\n" << refused.err;
    EXPECT_NE(refused.err.find("nothing was written"), std::string::npos) << refused.err;
    EXPECT_EQ(snapshot(site_), before) << "the served site changed";
    if (fs::exists(key)) {
      fs::rename(key, key_);
    }
  }
}

// A link that names a file of the tree through any number of links that stay inside is
// published as that file, with the site's own mode.
TEST_F(SuiteTreeRefusal, ALinkThatStaysInsideIsPublishedAsTheFileItNames) {
  link("Notizen/Bin", suite_ + "/Apps/bin");
  link("../Apps/bin/Notizen.exe", suite_ + "/Libs/alias.exe");
  link(suite_ + "/Libs/readme.txt", suite_ + "/Libs/absolute.txt");  // the tree's own path, written out
  const ProcessResult built = build(key_);
  ASSERT_EQ(built.status, 1) << "a link to a folder is no file of the answer";
  EXPECT_NE(built.err.find("Apps/bin: a link to a folder"), std::string::npos) << built.err;

  fs::remove(suite_ + "/Apps/bin");
  fs::remove(suite_ + "/Libs/alias.exe");
  link("../Apps/Notizen/Bin/Notizen.exe", suite_ + "/Libs/alias.exe");
  const ProcessResult again = build(key_);
  ASSERT_EQ(again.status, 0) << again.err;
  const std::string text = answer();
  EXPECT_NE(text.find("\tLibs\\alias.exe\t11\t"), std::string::npos) << text;
  EXPECT_NE(text.find("\tLibs\\absolute.txt\t7\t"), std::string::npos) << text;
  bool found = false;
  for (const auto& entry : fs::recursive_directory_iterator(site_)) {
    if (entry.path().filename() != "alias.exe") continue;
    found = true;
    EXPECT_FALSE(entry.is_symlink());
    EXPECT_EQ(readFile(entry.path()), "the program");
  }
  EXPECT_TRUE(found);
}

namespace {

// Removes pName of the folder pParent with everything below it, each folder opened relative to
// its parent: a tree deeper than PATH_MAX has paths the system does not take.
void removeRelative(int pParent, const std::string& pName) {
  const int fd = ::openat(pParent, pName.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    ::unlinkat(pParent, pName.c_str(), 0);
    return;
  }
  std::vector<std::string> names;
  if (DIR* dir = ::fdopendir(::dup(fd))) {
    while (const dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
  }
  for (const std::string& name : names) removeRelative(fd, name);
  ::close(fd);
  ::unlinkat(pParent, pName.c_str(), AT_REMOVEDIR);
}

}  // namespace

// A readable file whose path is longer than the system takes is refused with the system's
// reason, and the site stays as it was.
TEST_F(SuiteTreeRefusal, AFileDeeperThanThePathLimitIsRefusedWithTheReason) {
  ASSERT_EQ(build(key_).status, 0);
  const auto before = snapshot(site_);
  const std::string name(200, 'd');
  int folder = ::open((suite_ + "/Libs").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(folder, 0);
  std::string relative = "Libs";
  for (int level = 0; level < 24; ++level) {
    ASSERT_EQ(::mkdirat(folder, name.c_str(), 0755), 0);
    const int next = ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::close(folder);
    ASSERT_GE(next, 0);
    folder = next;
    relative += "/" + name;
  }
  const int file = ::openat(folder, "deep.txt", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(file, 0);
  ASSERT_EQ(::write(file, "deep", 4), 4);
  ::close(file);
  ::close(folder);
  relative += "/deep.txt";
  ASSERT_GT(suite_.size() + 1 + relative.size(), size_t{PATH_MAX});

  const ProcessResult refused = build(key_);
  const int libs = ::open(suite_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  removeRelative(libs, "Libs");
  ::close(libs);
  EXPECT_EQ(refused.status, 1) << refused.out;
  EXPECT_NE(refused.err.find("deep.txt: its size and time cannot be read (File name too long)"),
            std::string::npos)
      << refused.err;
  EXPECT_EQ(snapshot(site_), before) << "the served site changed";
}
