// The library search path: program folder, system folder, Windows folder, in that order;
// never the current folder or LD_LIBRARY_PATH; the error names every folder looked in.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/runtime/Error.h"
#include "platform/winpath/LibrarySearchPath.h"
#include "platform/winpath/SupportLibrary.h"
#include "testing/OtherUser.h"
#include "testing/TestFiles.h"

using namespace vix;
namespace fs = std::filesystem;

namespace {

// Fixture that points the Windows folder at a fresh scratch folder through VIX_WINROOT, with every
// environment change made through the environment member.
class LibrarySearchPath : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(windows());
    environment.set("VIX_WINROOT", windows());
    // Clearing VIX_DRIVES keeps any drive mapping from the outer environment out of the tests.
    environment.unset("VIX_DRIVES");
  }
  std::string windows() const { return scratch.at("windows"); }
  // Writes plain text rather than a library, which is enough for searches that only look for a
  // file and makes the loader fail when it tries to load it.
  void plant(const std::string& folder, const std::string& name) {
    fs::create_directories(folder);
    std::ofstream(folder + "/" + name) << "not a library";
  }
  // Runs f and returns the description of the VixError it raises, expecting the file-not-found
  // number. If nothing is raised, the test is marked failed and an empty string comes back, so the
  // find checks after it still run.
  std::string raisedDescription(const std::function<void()>& f) {
    try {
      f();
    } catch (const VixError& e) {
      EXPECT_EQ(e.number(), err::kFileNotFound);
      return e.description();
    }
    ADD_FAILURE() << "nothing raised";
    return {};
  }

  vix::testing::ScratchFolder scratch{"vix-libpath"};
  vix::testing::EnvironmentScope environment;
};

TEST_F(LibrarySearchPath, FoldersInTheOrderWindowsFindsADll) {
  // Each folder ends with a slash, and without a syswow64 folder the system folder is System32.
  const std::vector<std::string> expected{programFolder(), windows() + "/System32/", windows() + "/"};
  EXPECT_EQ(winpath::librarySearchFolders(), expected);

  fs::create_directories(windows() + "/syswow64");  // any case: the 32-bit system folder
  const std::vector<std::string> wow{programFolder(), windows() + "/syswow64/", windows() + "/"};
  // Once a syswow64 folder exists, it takes System32's place as the second entry.
  EXPECT_EQ(winpath::librarySearchFolders(), wow);
}

TEST_F(LibrarySearchPath, WindowsFolderGivenAsWindowsPathText) {
  // VIX_WINROOT may be Windows path text that is resolved through VIX_DRIVES; here W: maps onto
  // the scratch Windows folder.
  environment.set("VIX_DRIVES", "W:=" + windows());
  environment.set("VIX_WINROOT", "W:\\");
  EXPECT_EQ(winpath::nativeSystemFolder(), windows() + "/System32/");

  environment.set("VIX_WINROOT", "Q:\\Windows");  // an unmapped drive names no folder
  EXPECT_EQ(winpath::nativeWindowsFolder(), "");
  // With no Windows folder, the search shrinks to the program folder alone.
  EXPECT_EQ(winpath::librarySearchFolders(), std::vector<std::string>{programFolder()});
}

TEST_F(LibrarySearchPath, FirstFolderThatHoldsTheLibraryWins) {
  const std::string system = windows() + "/System32";
  plant(system, "libvixprobe.so");
  plant(windows(), "libvixprobe.so");
  // findLibrary returns the full path of the first hit in search order, so System32 wins over the
  // Windows folder.
  EXPECT_EQ(winpath::findLibrary("libvixprobe.so"), system + "/libvixprobe.so");
  fs::remove(system + "/libvixprobe.so");
  EXPECT_EQ(winpath::findLibrary("libvixprobe.so"), windows() + "/libvixprobe.so");
  // A folder of that name is no library.
  fs::remove(windows() + "/libvixprobe.so");
  // A directory that has the library's name is skipped, so with the files gone the search fails
  // with kFileNotFound.
  fs::create_directories(windows() + "/libvixprobe.so");
  EXPECT_EQ(vix::testing::errorNumberOf([] { winpath::findLibrary("libvixprobe.so"); }), err::kFileNotFound);
}

TEST_F(LibrarySearchPath, PlantedLibrariesAreNotPickedUp) {
  // One in the current folder and one in LD_LIBRARY_PATH: neither is on the search path.
  plant(scratch.at("current"), "libvixplanted.so");
  plant(scratch.at("ldpath"), "libvixplanted.so");
  environment.set("LD_LIBRARY_PATH", scratch.at("ldpath"));
  environment.set("PATH", scratch.at("ldpath"));
  const fs::path before = fs::current_path();
  fs::current_path(scratch.at("current"));
  // Constructing the library raises nothing here; the search and its error come when function asks
  // for a symbol.
  SupportLibrary library("libvixplanted.so");
  const std::string description = raisedDescription([&] { library.function("Anything"); });
  fs::current_path(before);

  // The error names the library and every folder searched, but neither planted folder.
  EXPECT_NE(description.find("libvixplanted.so"), std::string::npos) << description;
  for (const std::string& folder : {programFolder(), windows() + "/System32/", windows() + "/"}) {
    EXPECT_NE(description.find(folder), std::string::npos) << folder << " missing in: " << description;
  }
  EXPECT_EQ(description.find(scratch.at("current")), std::string::npos) << description;
  EXPECT_EQ(description.find(scratch.at("ldpath")), std::string::npos) << description;
}

TEST_F(LibrarySearchPath, RelativeFoldersAndNamesWithAFolderAreRefused) {
  plant(scratch.at("current"), "libvixplanted.so");
  const fs::path before = fs::current_path();
  // From the scratch root, both current/ and ./current would reach the planted file if relative
  // folders were honoured; they are ignored, so the result is not found.
  fs::current_path(scratch.path());
  EXPECT_EQ(vix::testing::errorNumberOf([] {
              winpath::findLibrary("libvixplanted.so", {"current/", "./current"});
            }),
            err::kFileNotFound);
  fs::current_path(before);
  // A name with a folder part, or an empty name, is a bad file name rather than one not found.
  EXPECT_EQ(vix::testing::errorNumberOf([] { winpath::findLibrary("../libvixplanted.so"); }),
            err::kBadFileName);
  EXPECT_EQ(vix::testing::errorNumberOf([] { winpath::findLibrary(""); }), err::kBadFileName);
}

TEST_F(LibrarySearchPath, AFolderSetForALibraryIsTheOnlyOneLookedIn) {
  plant(windows() + "/System32", "libvixprobe.so");
  SupportLibrary library("libvixprobe.so");
  // setFolder narrows the search to that one folder: the System32 copy is not found, and the error
  // names only the set folder.
  library.setFolder(scratch.at("elsewhere"));
  const std::string description = raisedDescription([&] { library.function("Anything"); });
  EXPECT_NE(description.find(scratch.at("elsewhere") + "/"), std::string::npos) << description;
  EXPECT_EQ(description.find("System32"), std::string::npos) << description;
}

TEST_F(LibrarySearchPath, AFileThatIsNoLibraryFailsWithTheLoadersText) {
  plant(windows() + "/System32", "libvixprobe.so");
  SupportLibrary library("libvixprobe.so");
  // The file is found, and the loader's own failure becomes the error under the same
  // file-not-found number, its text still naming the library.
  const std::string description = raisedDescription([&] { library.function("Anything"); });
  EXPECT_NE(description.find("libvixprobe.so"), std::string::npos) << description;
}

// The program's own folder is where a cache copy runs, a folder others may share: a library
// there that another user planted, or that others may write, is passed over and named.
TEST_F(LibrarySearchPath, ALibraryInTheProgramsFolderThatOthersCouldPlantIsPassedOver) {
  if (!vix::testing::canSwitchUsers()) GTEST_SKIP() << "needs root to plant a file as another account";
  // The process id in the name keeps runs that share the program folder from using one file.
  const std::string name = "libvixplanted-" + std::to_string(::getpid()) + ".so";
  const std::string own = programFolder() + name;
  const std::string system = windows() + "/System32/" + name;
  // The destructor removes the planted file from the program folder even when an ASSERT leaves the
  // test early.
  struct Removal {
    std::string path;
    ~Removal() {
      std::error_code ignored;
      fs::remove(path, ignored);
    }
  } removal{own};  // the program's folder is the build's: nothing of ours stays there
  // The System32 copy is where the search lands when the program folder's copy is passed over.
  plant(windows() + "/System32", name);
  struct Case {
    const char* what;
    uid_t owner;
    mode_t mode;
    bool loadedFromOwnFolder;
    const char* reason;
  };
  // A copy in the program folder is used when it is owned by the effective user or by root and is
  // not writable by group or others. Otherwise findLibrary writes the reason to standard error and
  // moves on. Mode 0666 has the 0022 write bits set, so it is refused even when the file is the
  // user's own.
  const Case cases[] = {
      {"the program owner's", ::geteuid(), 0755, true, ""},
      {"root's, read-only for others", 0, 0644, true, ""},
      {"another user's", vix::testing::kUserA, 0755, false, "belongs to uid 60401"},
      {"writable by others", ::geteuid(), 0666, false, "may be written by group or others (mode 0666)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    plant(programFolder(), name);
    // Owner and group are both set to c.owner before the mode, on each round.
    ASSERT_EQ(::chown(own.c_str(), c.owner, c.owner), 0);
    ASSERT_EQ(::chmod(own.c_str(), c.mode), 0);
    ::testing::internal::CaptureStderr();
    const std::string found = winpath::findLibrary(name);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(found, c.loadedFromOwnFolder ? own : system);
    if (c.loadedFromOwnFolder) {
      EXPECT_EQ(said, "");
    } else {
      // The notice reads '<path> is not loaded: <path> <reason>'.
      EXPECT_NE(said.find(own + " is not loaded: " + own + " " + c.reason), std::string::npos) << said;
    }
  }
  // Found nowhere else: the error says what was passed over and why.
  fs::remove(system);
  ::testing::internal::CaptureStderr();
  // After removing the System32 copy, the last round's 0666 file is the only candidate, so the
  // error itself must carry the reason it was passed over.
  const std::string description = raisedDescription([&] { winpath::findLibrary(name); });
  ::testing::internal::GetCapturedStderr();
  EXPECT_NE(description.find("passed over " + own + ": " + own + " may be written by group or others"),
            std::string::npos)
      << description;
}

}  // namespace
