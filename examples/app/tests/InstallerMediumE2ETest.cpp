// The unattended installer run (as root) on a medium and a target that someone else has
// prepared: links that lead off the medium, an item folder that is a link to another user's
// private folder, a FIFO and a link to a device, a target whose "Apps" is a link to a folder
// elsewhere, a file of the target that is a link, names that are no UTF-8, twins in letter case
// and a link that stays on the medium. Each row checks what the target holds, that
// what lies elsewhere is unchanged byte for byte, the lines on standard error and that the run
// ends within its bound.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>

#include "platform/registry/Registry.h"
#include "testing/ChildProcess.h"
#include "testing/SuiteRun.h"
#include "testing/TestFiles.h"

using namespace vix;
using namespace vix::testing;
namespace fs = std::filesystem;

namespace {

constexpr auto kRunBound = std::chrono::seconds(90);

// A file with its folders.
void plant(const std::string& pPath, const std::string& pText) {
  fs::create_directories(fs::path(pPath).parent_path());
  writeText(pPath, pText);
}

// A name of 255 bytes, the most a name may have, of Latin-1 bytes.
std::string longName() {
  return "L" + std::string(250, '\xe4') + ".txt";
}

// Every file below a folder with its bytes and mode, links not followed (a link shows as "->").
std::map<std::string, std::string> snapshot(const std::string& pRoot) {
  std::map<std::string, std::string> files;
  for (auto it = fs::recursive_directory_iterator(pRoot); it != fs::recursive_directory_iterator(); ++it) {
    const std::string name = fs::relative(it->path(), pRoot).string();
    struct stat status {};
    ::lstat(it->path().c_str(), &status);
    const std::string mode = std::to_string(status.st_mode & 07777) + ":";
    if (it->is_symlink()) {
      files[name] = "-> " + fs::read_symlink(it->path()).string();
    } else if (it->is_regular_file()) {
      files[name] = mode + readText(it->path().string());
    } else {
      files[name] = mode + "folder";
    }
  }
  return files;
}

struct Row {
  const char* name;
  // Prepares the medium and the target (below pScratch, pMedium and pTarget).
  std::function<void(const std::string& pScratch, const std::string& pMedium, const std::string& pTarget)>
      setUp;
  int exitCode;                                // of the root copy
  std::vector<std::string> lines;              // each found in standard error
  std::vector<std::string> absent;             // below the target, none of them exists
  std::map<std::string, std::string> present;  // below the target: relative path and its bytes
};

class InstallerMediumE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    becomeSubreaper();
    suite_ = std::make_unique<ExampleSuite>(folder_.at("medium"));
    run_ = std::make_unique<RunEnvironment>(folder_.at("run"));
    registry::Registry::resetInstance();
  }
  void TearDown() override {
    run_.reset();
    registry::Registry::resetInstance();
  }

  ScratchFolder folder_{"vix-installer-medium"};
  std::unique_ptr<ExampleSuite> suite_;
  std::unique_ptr<RunEnvironment> run_;
};

TEST_F(InstallerMediumE2E, TheRunReadsOnlyTheMediumAndWritesOnlyTheTarget) {
  ASSERT_EQ(::geteuid(), 0u) << "the installer is tried as root";
  const passwd* nobody = ::getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  const std::string medium = suite_->root();

  const Row rows[] = {
      {"a link on the medium to a root-only file off it",
       [](const std::string& pScratch, const std::string& pMedium, const std::string&) {
         fs::create_directories(pScratch + "/root-only");
         fs::permissions(pScratch + "/root-only", fs::perms::owner_all);
         writeText(pScratch + "/root-only/secret", "the secret");
         fs::permissions(pScratch + "/root-only/secret", fs::perms::owner_read | fs::perms::owner_write);
         fs::create_symlink(pScratch + "/root-only/secret", pMedium + "/Apps/Notizen/stolen.txt");
       },
       0,
       {"passed over ", "Notizen\\stolen.txt: a symbolic link to \"",
        "root-only/secret\", which leads off the medium"},
       {"Apps/Notizen/stolen.txt"},
       {}},
      {"an item folder that links to a private folder of another user",
       [nobody](const std::string& pScratch, const std::string& pMedium, const std::string&) {
         const std::string other = pScratch + "/home/other";
         fs::create_directories(other + "/Bin");
         writeText(other + "/Bin/Kalender.exe", "not the suite's");
         writeText(other + "/letters.txt", "private, 0644 below a 0700 folder");
         ASSERT_EQ(::chown(other.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
         fs::permissions(other, fs::perms::owner_all);
         fs::remove_all(pMedium + "/Apps/Kalender");
         fs::create_symlink(other, pMedium + "/Apps/Kalender");
       },
       0,
       {"passed over ", "Apps\\Kalender\\: Apps/Kalender: a symbolic link to \"",
        "which leads off the medium"},
       {"Apps/Kalender"},
       {}},
      {"a FIFO and a link to /dev/zero",
       [](const std::string&, const std::string& pMedium, const std::string&) {
         ASSERT_EQ(::mkfifo((pMedium + "/Apps/Notizen/Bin/pipe.dat").c_str(), 0644), 0);
         fs::create_symlink("/dev/zero", pMedium + "/Apps/Notizen/Bin/zero.dat");
       },
       0,
       {"Notizen\\Bin\\pipe.dat: a FIFO, socket or device node, which is never opened",
        "Notizen\\Bin\\zero.dat: a symbolic link to \"/dev/zero\", which leads off the medium"},
       {"Apps/Notizen/Bin/pipe.dat", "Apps/Notizen/Bin/zero.dat"},
       {}},
      {"a target whose Apps is a link to a folder elsewhere",
       [](const std::string& pScratch, const std::string&, const std::string& pTarget) {
         fs::create_directories(pScratch + "/elsewhere/Notizen/Bin");
         writeText(pScratch + "/elsewhere/Notizen/Bin/Notizen.exe", "elsewhere's own");
         fs::create_directories(pTarget);
         fs::create_symlink(pScratch + "/elsewhere", pTarget + "/Apps");
       },
       0,
       {"Apps\\: a symbolic link where a folder belongs, which the installer never follows: nothing below "
        "it is installed"},
       {},
       {{"VixRoot.Inf", ""}}},
      {"a file of the target that is a link to a file elsewhere",
       [](const std::string& pScratch, const std::string& pMedium, const std::string& pTarget) {
         plant(pMedium + "/Apps/Notizen/Daten/verkn\u00fcpft.txt", "the medium's");
         plant(pScratch + "/elsewhere.txt", "elsewhere's own");
         fs::create_directories(pTarget + "/Apps/Notizen/Daten");
         fs::create_symlink(pScratch + "/elsewhere.txt", pTarget + "/Apps/Notizen/Daten/verkn\u00fcpft.txt");
       },
       0,
       {"replaced the symbolic link ", "Apps\\Notizen\\Daten\\verkn\u00fcpft.txt with the file"},
       {},
       {{"Apps/Notizen/Daten/verkn\u00fcpft.txt", "the medium's"}, {"VixRoot.Inf", ""}}},
      {"names that are no UTF-8 on the medium and in the target",
       [](const std::string&, const std::string& pMedium, const std::string& pTarget) {
         for (const std::string& name :
              std::vector<std::string>{"Bericht-\xe4.txt", "Bericht-\xfc.txt", "Ordn\xe4r/x.txt",
                                       "Preis-\x80.txt", "M\xc3\xa4-\xe4.txt", "Daten-\xfc.txt", longName()})
           plant(pMedium + "/Apps/Notizen/" + name, "medium " + name);
         plant(pMedium + "/Apps/Kal\xe4/k.txt", "medium Kal\xe4");
         plant(pTarget + "/Apps/Notizen/Daten-\xe4.txt", "the user's");
         plant(pTarget + "/Apps/Kal\xfc/k.txt", "the user's Kal\xfc");
       },
       0,
       {},
       {},
       {{"Apps/Notizen/Bericht-\xe4.txt", "medium Bericht-\xe4.txt"},
        {"Apps/Notizen/Bericht-\xfc.txt", "medium Bericht-\xfc.txt"},
        {"Apps/Notizen/Ordn\xe4r/x.txt", "medium Ordn\xe4r/x.txt"},
        {"Apps/Notizen/Preis-\x80.txt", "medium Preis-\x80.txt"},
        {"Apps/Notizen/M\xc3\xa4-\xe4.txt", "medium M\xc3\xa4-\xe4.txt"},
        {"Apps/Notizen/Daten-\xfc.txt", "medium Daten-\xfc.txt"},
        {"Apps/Notizen/" + longName(), "medium " + longName()},
        {"Apps/Notizen/Daten-\xe4.txt", "the user's"},
        {"Apps/Kal\xe4/k.txt", "medium Kal\xe4"},
        {"Apps/Kal\xfc/k.txt", "the user's Kal\xfc"},
        {"VixRoot.Inf", ""}}},
      {"twins in letter case on the medium",
       [](const std::string&, const std::string& pMedium, const std::string&) {
         plant(pMedium + "/Apps/Notizen/a.txt", "small a");
         plant(pMedium + "/Apps/Notizen/A.TXT", "capital A");
         plant(pMedium + "/Apps/Foo/x.txt", "Foo's x");
         plant(pMedium + "/Apps/FOO/y.txt", "FOO's y");
       },
       0,
       {"passed over ", "Apps\\Notizen\\a.txt: differs from ", "Apps\\Notizen\\A.TXT only in letter case",
        "Apps\\Foo\\: differs from ", "Apps\\FOO\\ only in letter case"},
       {"Apps/Notizen/a.txt", "Apps/Foo"},
       {{"Apps/Notizen/A.TXT", "capital A"}, {"Apps/FOO/y.txt", "FOO's y"}, {"VixRoot.Inf", ""}}},
      {"a link that stays on the medium",
       [](const std::string&, const std::string& pMedium, const std::string&) {
         plant(pMedium + "/Apps/Notizen/readme.txt", "read me");
         fs::create_symlink("readme.txt", pMedium + "/Apps/Notizen/liesmich.txt");
         fs::create_directories(pMedium + "/Apps/Notizen/Daten");
         plant(pMedium + "/Apps/Notizen/Daten/vorlage.txt", "a template");
         fs::create_symlink("../Notizen/Daten", pMedium + "/Apps/Notizen/Vorlagen");
       },
       0,
       {},
       {},
       {{"Apps/Notizen/liesmich.txt", "read me"}, {"Apps/Notizen/Vorlagen/vorlage.txt", "a template"}}},
  };

  int number = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Every row starts from the suite as assembled, into a target of its own.
    const std::string rowFolder = folder_.at("row" + std::to_string(++number));
    const std::string rowMedium = rowFolder + "/medium";
    const std::string scratch = rowFolder + "/scratch";
    const std::string target = rowFolder + "/target";
    fs::create_directories(scratch);
    // Hard links: the installer only reads the medium, and each row changes names, not files.
    fs::copy(medium, rowMedium, fs::copy_options::recursive | fs::copy_options::create_hard_links);
    row.setUp(scratch, rowMedium, target);
    const std::map<std::string, std::string> before = snapshot(scratch);

    ChildProcess::Options options;
    options.arguments = {"-INSTALLER", "-SYNC", "-SOURCE", rowMedium + "/", "-TARGET", target + "/"};
    options.folder = rowFolder;
    options.errors = ChildProcess::Stream::Pipe;
    options.output = ChildProcess::Stream::Null;
    ChildProcess installer(rowMedium + "/VixStarter.exe", options);
    EXPECT_TRUE(installer.collect(kRunBound)) << "the run did not end within its bound";
    const RunOutcome rest = waitForAllChildren(std::chrono::seconds(30));
    EXPECT_FALSE(rest.timedOut);
    EXPECT_EQ(installer.exitCode(), row.exitCode) << installer.errors();

    for (const std::string& line : row.lines)
      EXPECT_NE(installer.errors().find(line), std::string::npos) << line << "\nin:\n" << installer.errors();
    for (const std::string& absent : row.absent)
      EXPECT_FALSE(fs::exists(fs::symlink_status(target + "/" + absent))) << absent;
    for (const auto& [name, bytes] : row.present) {
      ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(target + "/" + name)))
          << name << " is no plain file";
      EXPECT_EQ(readText(target + "/" + name), bytes) << name;
    }
    if (row.exitCode == 0) {
      EXPECT_TRUE(fs::exists(target + "/Apps/Notizen/Bin/Notizen.exe"));
    }
    // Nothing outside the medium and the target was read into the target or changed.
    EXPECT_EQ(snapshot(scratch), before);
    // And nothing of it under any other name: the planted files' texts are found nowhere in the target.
    for (const auto& entry : fs::recursive_directory_iterator(target)) {
      if (!entry.is_regular_file() || entry.file_size() > 100) continue;
      const std::string content = readText(entry.path().string());
      if (content == "the secret" || content.rfind("private", 0) == 0 || content == "not the suite's" ||
          content == "elsewhere's own")
        ADD_FAILURE() << entry.path() << " carries what lay off the medium";
    }
    // The row's trees go, so that the rows do not add up on the disk.
    fs::remove_all(rowFolder);
  }
}

}  // namespace
