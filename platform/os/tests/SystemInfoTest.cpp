#include "platform/os/SystemInfo.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace {

// The first line of a file of /proc, or nothing.
std::string procLine(const char* pPath) {
  std::ifstream in(pPath);
  std::string line;
  std::getline(in, line);
  return line;
}

}  // namespace

// The answers agree with what the kernel shows in /proc and the passwd database holds.
TEST(SystemInfo, AnswersAgreeWithTheSystemsOwnRecords) {
  const passwd* entry = ::getpwuid(::getuid());
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(vix::os::userName(), entry->pw_name);

  EXPECT_EQ(vix::os::machineName(), procLine("/proc/sys/kernel/hostname"));

  const auto release = vix::os::systemRelease();
  ASSERT_TRUE(release);
  EXPECT_EQ(*release, procLine("/proc/sys/kernel/osrelease"));

  // MemTotal is the kernel's total of usable memory, the figure sysinfo reports too.
  std::ifstream meminfo("/proc/meminfo");
  std::string key;
  uint64_t kibibytes = 0;
  while (meminfo >> key && key != "MemTotal:") meminfo.ignore(256, '\n');
  meminfo >> kibibytes;
  ASSERT_GT(kibibytes, 0u);
  EXPECT_EQ(vix::os::physicalMemoryBytes(), kibibytes * 1024);
}
