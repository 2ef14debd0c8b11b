/*
 * Tests the two support libraries loaded by name through SupportLibrary: one exports the port
 * functions and the other exports File_Cut, and each must not export the other's names. Every
 * function pointer is fetched with get<T> and a signature alias declared here. Both libraries live
 * in function-local statics, so all tests in the process share one loaded copy of each. The
 * FileCut fixture writes files into a scratch folder and compares their bytes after each cut. The
 * last test points VIX_WINROOT at a scratch tree to check that a library is found in the system
 * folder and that a failed search names every folder it tried.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "platform/runtime/Error.h"
#include "platform/winpath/SupportLibrary.h"
#include "testing/TestFiles.h"

using namespace vix;
namespace fs = std::filesystem;

namespace {
using PortDelay = int16_t (*)(int16_t);
using PortInput = int16_t (*)(int16_t);
using PortOutput = int16_t (*)(int16_t, int16_t);
using FileCutFunction = void (*)(const char*, int32_t);

// The static is built on the first call, so a library loads only when a test needs it and then
// stays loaded for every later test.
SupportLibrary& prutime() {
  static SupportLibrary library("libprutime.so");
  return library;
}
SupportLibrary& prufile() {
  static SupportLibrary library("libprufile.so");
  return library;
}

class FileCut : public ::testing::Test {
 protected:
  std::string file(const std::string& name, const std::string& content) {
    // The temporary ofstream is closed at the end of this statement, so the bytes are on disk
    // before the path is returned.
    std::ofstream(scratch.at(name), std::ios::binary) << content;
    return scratch.at(name);
  }
  static std::string contentOf(const std::string& path) { return vix::testing::readFile(path); }
  vix::testing::ScratchFolder scratch{"vix-filecut"};
  fs::path folder{scratch.path()};
  FileCutFunction cut = prufile().get<FileCutFunction>("File_Cut");
};
}  // namespace

TEST(SupportLibs, PrutimeDelaysAndHandsTheArgumentBack) {
  const auto delay = prutime().get<PortDelay>("Port_Delay");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(delay(25), 25);
  // The argument is a wait in milliseconds: 25 must take at least 25 ms on the steady clock.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(25));
  EXPECT_EQ(delay(0), 0);
  EXPECT_EQ(delay(-5), -5);  // no wait at all, and certainly not an endless one
}

TEST(SupportLibs, PrutimePortsTouchNothing) {
  // Both port functions return 0 here, whatever port and value they are given.
  EXPECT_EQ(prutime().get<PortInput>("Port_Input")(0x378), 0);
  EXPECT_EQ(prutime().get<PortOutput>("Port_Output")(0x378, 0xFF), 0);
}

TEST(SupportLibs, OnlyTheNamedFunctionsAreExported) {
  // Asking a library for the other library's function fails with kNoEntryPoint instead of finding
  // it.
  EXPECT_EQ(vix::testing::errorNumberOf([] { prutime().function("File_Cut"); }), err::kNoEntryPoint);
  EXPECT_EQ(vix::testing::errorNumberOf([] { prufile().function("Port_Delay"); }), err::kNoEntryPoint);
}

TEST_F(FileCut, ShortensAndLengthensKeepingTheContent) {
  const std::string path = file("a.bin", "0123456789");
  cut(path.c_str(), 4);
  EXPECT_EQ(contentOf(path), "0123");
  cut(path.c_str(), 8);
  // Growing a file pads it with zero bytes; the explicit length of 8 is needed because the literal
  // holds NULs.
  EXPECT_EQ(contentOf(path), std::string("0123\0\0\0\0", 8));
  cut(path.c_str(), 0);
  EXPECT_EQ(fs::file_size(path), 0u);
}

TEST_F(FileCut, CreatesAMissingFile) {
  const std::string path = (folder / "new.bin").string();
  cut(path.c_str(), 3);
  EXPECT_EQ(contentOf(path), std::string(3, '\0'));
}

TEST_F(FileCut, FailuresAreSilent) {
  const std::string path = file("keep.bin", "abc");
  cut(path.c_str(), -1);  // no such end: the file stays
  EXPECT_EQ(contentOf(path), "abc");
  // A path whose parent folders are missing fails, and no folders are created on the way.
  cut((folder / "no" / "such" / "folder.bin").string().c_str(), 5);
  EXPECT_FALSE(fs::exists(folder / "no"));
  cut(folder.string().c_str(), 5);  // a folder cannot be opened for writing
  EXPECT_TRUE(fs::is_directory(folder));
  // Empty and null paths must return without effect or crash.
  cut("", 5);
  cut(nullptr, 5);
  // Root ignores permission bits, so the read-only case runs only for other users.
  if (geteuid() != 0) {
    const std::string locked = file("locked.bin", "xyz");
    fs::permissions(locked, fs::perms::owner_read);
    cut(locked.c_str(), 1);
    EXPECT_EQ(contentOf(locked), "xyz");
  }
}

// A program started from a copy in another folder (the starter's cache) finds the library in
// the system folder, where the installation check put it.
TEST(SupportLibs, LoadedFromTheSystemFolderWhenNotBesideTheProgram) {
  vix::testing::ScratchFolder scratch{"vix-sysfolder"};
  vix::testing::EnvironmentScope environment;
  environment.set("VIX_WINROOT", scratch.at("windows"));
  environment.unset("VIX_DRIVES");
  fs::create_directories(scratch.at("windows/SysWOW64"));
  // A name that no program folder holds: only the system folder's copy can answer.
  fs::copy_file(VIX_BIN_DIR "/libprutime.so", scratch.at("windows/SysWOW64/libvixsystemprobe.so"));
  SupportLibrary library("libvixsystemprobe.so");
  const auto delay = library.get<PortDelay>("Port_Delay");
  EXPECT_EQ(delay(0), 0);

  // Gone from every folder: the error names the library and each folder looked in.
  SupportLibrary missing("libvixnowhere.so");
  try {
    missing.function("Port_Delay");
    ADD_FAILURE() << "loaded from nowhere";
  } catch (const VixError& e) {
    EXPECT_EQ(e.number(), err::kFileNotFound);
    EXPECT_NE(e.description().find("libvixnowhere.so"), std::string::npos);
    // The message lists the program folder, the system folder with its trailing slash, and the
    // Windows folder right before a closing parenthesis.
    EXPECT_NE(e.description().find(programFolder()), std::string::npos) << e.description();
    EXPECT_NE(e.description().find(scratch.at("windows/SysWOW64/")), std::string::npos) << e.description();
    EXPECT_NE(e.description().find(scratch.at("windows/") + ")"), std::string::npos) << e.description();
  }
}
