/*
 * Tests path facts that depend on following symbolic links. The fixture lays out an executable
 * script, a plain document, a folder, a relative link to the script and a dangling link. A last
 * test loads a shared library and looks up symbols in it.
 */
#include "platform/os/PathFacts.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "platform/os/DynamicLibrary.h"
#include "testing/TestFiles.h"

namespace {

class PathFacts : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ofstream(at("program")) << "#!/bin/sh\n";
    ASSERT_EQ(::chmod(at("program").c_str(), 0700), 0);
    std::ofstream(at("document")) << "text";
    ASSERT_EQ(::chmod(at("document").c_str(), 0600), 0);
    ASSERT_EQ(::mkdir(at("folder").c_str(), 0700), 0);
    // The target is relative, so it resolves against the link's own folder, where program lives.
    ASSERT_EQ(::symlink("program", at("programLink").c_str()), 0);
    ASSERT_EQ(::symlink("missing", at("dangling").c_str()), 0);
  }
  std::string at(const std::string& pName) const { return scratch_.at(pName); }
  vix::testing::ScratchFolder scratch_{"pathfacts"};
};

}  // namespace

TEST_F(PathFacts, ExistenceAndProgramsAreJudgedThroughLinks) {
  struct Case {
    const char* name;
    bool exists;
    bool executable;
  };
  // A folder carries the execute bit too, yet is no program.
  const Case cases[] = {{"program", true, true}, {"programLink", true, true}, {"document", true, false},
                        {"folder", true, false}, {"dangling", false, false},  {"missing", false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(vix::os::existsThroughLinks(at(c.name)), c.exists);
    EXPECT_EQ(vix::os::isExecutableFile(at(c.name)), c.executable);
  }
}

TEST_F(PathFacts, DeviceOfTheNameOrOfWhatItNames) {
  struct stat own {};
  ASSERT_EQ(::stat(scratch_.path().c_str(), &own), 0);
  // With the second argument true, the device of the named file is reported; it matches the
  // scratch folder's device.
  EXPECT_EQ(vix::os::deviceOf(at("document"), true), uint64_t(own.st_dev));
  // A dangling link has a device of its own but leads nowhere.
  EXPECT_EQ(vix::os::deviceOf(at("dangling"), false), uint64_t(own.st_dev));
  EXPECT_EQ(vix::os::deviceOf(at("dangling"), true), std::nullopt);
  // Without following links, a name that is missing has no device.
  EXPECT_EQ(vix::os::deviceOf(at("missing"), false), std::nullopt);
  // /proc is a file system of its own.
  EXPECT_NE(vix::os::deviceOf("/proc/self/status", true), vix::os::deviceOf(at("document"), true));
}

TEST(DynamicLibrary, SymbolsOfALoadedLibraryOnly) {
  const vix::os::DynamicLibrary libc("libc.so.6");
  ASSERT_TRUE(libc.loaded());
  EXPECT_NE(libc.symbol("strlen"), nullptr);
  // Lookup gives null for an unknown name, and below it for any name once loading has failed.
  EXPECT_EQ(libc.symbol("vix_no_such_function"), nullptr);

  const vix::os::DynamicLibrary missing("libvix-no-such-library.so.0");
  EXPECT_FALSE(missing.loaded());
  EXPECT_EQ(missing.symbol("strlen"), nullptr);
}
