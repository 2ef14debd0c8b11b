// RemoveDrive.exe: ejects a removable volume, as the installer asks for after a suite was copied
// onto a stick or from one: "RemoveDrive.exe DRIVE [-l]". DRIVE is the volume's mount point or
// any folder on it, as a native path or as Windows path text, or a drive ("E:", through the
// drive map of VIX_DRIVES). An existing folder is the drive even where it reads like an option
// ("/mnt").
//
// - A program that runs from the stick keeps the stick busy, so the tool first copies itself into
//   a fresh private temporary folder and goes on from there: it replaces itself with the copy
//   (execv, so the process and the exit status stay the caller's), and the copy removes its file
//   and folder at once and works from "/", with no file descriptor of the caller left open.
// - The volume is unmounted and then powered off with Debian's udisksctl ("udisksctl unmount -b
//   DEVICE", "udisksctl power-off -b DEVICE"), found on PATH only and started with argument
//   vectors. With "-l" a failing unmount is tried again every half second for up to 10 seconds,
//   since the installer that started the tool may still run from the stick.
// - The volume that holds "/" is never ejected.
// - The mount table is /proc/self/mounts; the setting VIX_MOUNT_TABLE names another file of its
//   form (tests).
//
// Exit status: 0 ejected, 1 the volume could not be unmounted or powered off, 2 a command line
// it cannot read or a drive that names no ejectable volume. Failures go to standard error.

#include <fcntl.h>
#include <limits.h>
#include <mntent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/os/FileStatus.h"
#include "platform/os/ProgramPath.h"
#include "platform/os/SafeFile.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/Text.h"
#include "platform/tools/ToolCommand.h"
#include "platform/winpath/ProcessStart.h"

using namespace vix;

namespace {

constexpr int kEjected = 0;
constexpr int kFailEject = 1;
constexpr int kFailArguments = 2;
constexpr const char* kUsage = "usage: RemoveDrive.exe DRIVE [-l]\n";
// Names the private folder of the running copy, set only by the tool for its own copy.
constexpr const char* kCopyVariable = "VIX_REMOVEDRIVE_COPY";
constexpr auto kBusyPatience = std::chrono::seconds(10);
constexpr auto kBusyRound = std::chrono::milliseconds(500);

int fail(int pCode, const std::string& pMessage) {
  std::cerr << "RemoveDrive: " << pMessage << "\n";
  return pCode;
}

std::string realPath(const std::string& pPath) {
  char* real = ::realpath(pPath.c_str(), nullptr);
  if (!real) return {};
  std::string result(real);
  std::free(real);
  return result;
}

std::string folderOf(const std::string& pPath) {
  const size_t slash = pPath.find_last_of('/');
  return slash == 0 || slash == std::string::npos ? std::string("/") : pPath.substr(0, slash);
}

bool isOwnFolder(const char* pPath) {
  return pPath && pPath[0] == '/' && os::isOwnFolder(pPath, true);
}

// Copies this program into a new private folder and continues as that copy; returns only when
// that cannot be done, and the tool then goes on where it is.
void continueFromCopy(char** pArgv) {
  const std::string self = realPath(os::programPath());
  if (self.empty()) return;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::string folder =
      (isOwnFolder(runtime) ? std::string(runtime) : std::string("/tmp")) + "/vix-removedrive-XXXXXX";
  if (!::mkdtemp(folder.data())) return;
  const std::string copy = folder + "/RemoveDrive.exe";
  try {
    const os::UniqueFd in(::open(self.c_str(), O_RDONLY | O_CLOEXEC));
    if (!in) os::raiseFileError(errno, self);
    {
      const os::UniqueFd out = os::createExclusive(copy, 0700);
      if (!out) os::raiseFileError(EEXIST, copy);
      char buffer[1 << 16];
      for (;;) {
        const ssize_t got = ::read(in.get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) os::raiseFileError(errno, self);
        if (got == 0) break;
        os::writeAll(out.get(), std::string_view(buffer, static_cast<size_t>(got)), copy);
      }
    }
    ::setenv(kCopyVariable, folder.c_str(), 1);
    if (::chdir("/") == 0) ::execv(copy.c_str(), pArgv);
    fail(0, std::string("cannot run the copy ") + copy + ": " + std::strerror(errno));
  } catch (const VixError& error) {
    fail(0, error.description());
  }
  ::unsetenv(kCopyVariable);
  ::unlink(copy.c_str());
  ::rmdir(folder.c_str());
}

// The running copy takes its file and folder away; the running image stays until it ends.
void removeOwnCopy() {
  const char* folder = std::getenv(kCopyVariable);
  if (!folder) return;
  const std::string expected = realPath(folder);
  ::unsetenv(kCopyVariable);
  const std::string self = realPath(os::programPath());
  // Only a program that really runs from the named folder removes anything there.
  if (expected.empty() || self.empty() || folderOf(self) != expected) return;
  ::unlink(self.c_str());
  ::rmdir(expected.c_str());
}

struct Volume {
  std::string device;
  std::string point;
};

// The mounted volume whose mount point holds pPath (the longest such point; a later mount on
// the same point hides an earlier one).
std::optional<Volume> volumeOf(const std::string& pPath) {
  const char* setting = std::getenv("VIX_MOUNT_TABLE");
  const std::string tableFile = setting && *setting ? setting : "/proc/self/mounts";
  std::unique_ptr<FILE, int (*)(FILE*)> table(::setmntent(tableFile.c_str(), "r"), ::endmntent);
  if (!table) return std::nullopt;
  std::optional<Volume> best;
  char buffer[4096];
  struct mntent entry;
  while (::getmntent_r(table.get(), &entry, buffer, sizeof buffer)) {
    const std::string point = entry.mnt_dir;
    const bool holds = point == "/" || pPath == point || pPath.rfind(point + "/", 0) == 0;
    if (holds && (!best || point.size() >= best->point.size())) best = Volume{entry.mnt_fsname, point};
  }
  return best;
}

bool stillMounted(const Volume& pVolume) {
  const std::optional<Volume> now = volumeOf(pVolume.point);
  return now && now->point == pVolume.point && now->device == pVolume.device;
}

int udisks(const std::string& pProgram, const char16_t* pVerb, const std::string& pDevice) {
  try {
    return waitForExit(startProgram(pProgram, {pVerb, u"-b", fromUtf8(pDevice)}, "/"));
  } catch (const VixError& error) {
    fail(0, error.description());
    return -1;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (std::getenv(kCopyVariable)) {
    removeOwnCopy();
  } else {
    continueFromCopy(argv);
  }
  // Nothing the caller had open may keep the volume busy.
  ::close_range(3, ~0U, 0);
  if (::chdir("/") != 0) return fail(kFailEject, "cannot leave the working folder");

  // A mount point such as "/mnt" reads like an option; an existing folder is taken as the drive.
  std::vector<const char*> rest{argv[0]};
  std::vector<std::string> folders;
  for (int i = 1; i < argc; ++i) {
    struct stat st;
    if (argv[i][0] == '/' && ::stat(argv[i], &st) == 0 && S_ISDIR(st.st_mode)) {
      folders.push_back(argv[i]);
    } else {
      rest.push_back(argv[i]);
    }
  }
  tools::ToolArguments arguments = tools::splitArguments(static_cast<int>(rest.size()), rest.data());
  arguments.files.insert(arguments.files.begin(), folders.begin(), folders.end());
  const std::string unknown = arguments.unknownOption("l");
  if (!unknown.empty()) return fail(kFailArguments, "unknown option /" + unknown + "\n" + kUsage);
  if (arguments.files.size() != 1) return fail(kFailArguments, std::string("one drive expected\n") + kUsage);

  std::string drive = arguments.files[0];
  // A bare drive letter means the drive's root folder, not the current folder there.
  if (drive.size() == 2 && drive[1] == ':') drive += '\\';
  std::string native, error;
  if (!tools::nativeFile(drive, native, error)) return fail(kFailArguments, drive + ": " + error);
  const std::string real = realPath(native);
  if (real.empty()) return fail(kFailArguments, drive + ": no such folder");
  const std::optional<Volume> volume = volumeOf(real);
  if (!volume) return fail(kFailArguments, drive + ": no mounted volume holds it");
  if (volume->point == "/") return fail(kFailArguments, drive + ": the system volume is not ejected");
  if (volume->device.rfind("/dev/", 0) != 0)
    return fail(kFailArguments,
                drive + ": " + volume->point + " is no block device (" + volume->device + ")");

  const std::string udisksctl = findOnSearchPath("udisksctl");
  if (udisksctl.empty()) return fail(kFailEject, "udisksctl was not found on PATH (Debian package udisks2)");

  const auto deadline = std::chrono::steady_clock::now() + kBusyPatience;
  for (;;) {
    if (udisks(udisksctl, u"unmount", volume->device) == 0 || !stillMounted(*volume)) break;
    if (!arguments.has("l") || std::chrono::steady_clock::now() + kBusyRound > deadline)
      return fail(kFailEject, "cannot unmount " + volume->point + " (" + volume->device + ")");
    std::this_thread::sleep_for(kBusyRound);
  }
  if (udisks(udisksctl, u"power-off", volume->device) != 0)
    return fail(kFailEject, volume->device + " was unmounted but cannot be powered off");
  std::cout << "RemoveDrive: " << volume->point << " (" << volume->device << ") can be removed now\n";
  return kEjected;
}
