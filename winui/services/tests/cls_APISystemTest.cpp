#include "winui/services/cls_APISystem.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <optional>

#include "corelib/cls_Registry.h"
#include "winui/services/MemorySource.h"
#include "winui/services/PowerControl.h"
#include "winui/services/tests/SystemFixture.h"

using namespace vix;

namespace {

// The memory table writes its fake sizes as multiples of this mebibyte.
constexpr uint64_t kMB = 1024 * 1024;

// Stands in for logind: remembers what was asked and does nothing.
class RecordingPower : public PowerControl {
 public:
  // Every call is kept in order, so a test can compare the whole sequence at once.
  void request(PowerAction pAction, bool pForce) override { requests.push_back({pAction, pForce}); }
  std::vector<std::pair<PowerAction, bool>> requests;
};

class APISystem : public vix::testing::SystemFixture {
 protected:
  void SetUp() override {
    SystemFixture::SetUp();
    recorder_ = std::make_shared<RecordingPower>();
    oldPower_ = setPowerControl(recorder_);
  }
  void TearDown() override {
    // An empty source undoes any fake size a test left behind, before the fixture's own teardown
    // runs.
    setMemorySource({});
    setPowerControl(oldPower_);
    SystemFixture::TearDown();
  }
  std::shared_ptr<RecordingPower> recorder_;
  std::shared_ptr<PowerControl> oldPower_;
};

}  // namespace

TEST_F(APISystem, UserComputerAndVersion) {
  cls_APISystem& s = API().SYSTEM();
  const passwd* pw = getpwuid(getuid());
  ASSERT_NE(pw, nullptr);
  EXPECT_EQ(s.USER(), fromUtf8(pw->pw_name));

  char host[256] = {};
  // Passing one byte less than the buffer leaves the final zero in place even if the name fills
  // the rest.
  ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
  const std::string h = host;
  // Only the part before the first dot is expected, so a fully qualified host name compares as its
  // short name.
  EXPECT_EQ(s.COMPUTER(), fromUtf8(h.substr(0, h.find('.'))));

  utsname u{};
  ASSERT_EQ(uname(&u), 0);
  const std::string release = u.release;  // "6.1.0-18-amd64"
  const size_t first = release.find('.');
  // With the example release, the first dot is at index 1 and the first non-digit after it is at
  // index 3, so the expected OS text is "6.1": major and minor only.
  const size_t second = release.find_first_not_of("0123456789", first + 1);
  EXPECT_EQ(s.OS(), fromUtf8(release.substr(0, second)));
  EXPECT_TRUE(s.NT());
}

TEST_F(APISystem, MemoryFromOverridesOrTheMeasuredSize) {
  const Text overrideRam = u"Software\\Quillmark\\Settings\\override_RAM";
  const Text overrideRam2 = u"Software\\Quillmark\\Settings\\OverrideRAM";
  struct Case {
    std::optional<int32_t> first;   // override_RAM
    std::optional<int32_t> second;  // OverrideRAM
    uint64_t bytes;
    bool onlyMegabytes;
    int32_t expected;
  };
  // Overrides win over the measured size. A positive override_RAM is returned as is, even when
  // bytes are asked for. A value of 0, or a negative value other than -1, means the measured size
  // and OverrideRAM is not read; -1 or no value falls through to OverrideRAM. In megabytes, the
  // table expects 6, 7 and 10 to become 8, 130 to become 128 and 514 to become 512, while 5, 11,
  // 509 and 515 stay. In bytes, anything from 2048 MB minus one upward gives INT32_MAX.
  const Case cases[] = {
      {{}, {}, 515 * kMB, true, 515},
      {{}, {}, 509 * kMB, true, 509},
      {{}, {}, 512 * kMB, true, 512},
      {{}, {}, 7 * kMB, true, 8},
      {{}, {}, 5 * kMB, true, 5},
      {{}, {}, 6 * kMB, true, 8},
      {{}, {}, 10 * kMB + kMB - 1, true, 8},  // megabytes truncate first
      {{}, {}, 11 * kMB, true, 11},
      {{}, {}, 130 * kMB, true, 128},
      {{}, {}, 514 * kMB, true, 512},
      {{}, {}, 16384 * kMB, true, 16384},
      {{}, {}, 512 * kMB, false, 512 * 1024 * 1024},
      {{}, {}, 4096 * kMB, false, 2147483647},  // saturates instead of wrapping
      {{}, {}, 2048 * kMB - 1, false, 2147483647},
      {{}, {}, 1000, true, 0},
      {0, 300, 515 * kMB, true, 515},  // 0 is an answer: OverrideRAM is not read
      {-5, 300, 515 * kMB, true, 515},
      {{}, 300, 515 * kMB, false, 300},
      {-1, 300, 515 * kMB, true, 300},
      {2048, 300, 515 * kMB, false, 2048},
      {1, {}, 515 * kMB, true, 1},
  };
  cls_APISystem& s = API().SYSTEM();
  for (const Case& c : cases) {
    // Both values are deleted at the start of each case, so an override from the previous case
    // never leaks into this one.
    REGISTRY().DEL().value(HKEY_CURRENT_USER, overrideRam);
    REGISTRY().DEL().value(HKEY_CURRENT_USER, overrideRam2);
    if (c.first) {
      ASSERT_TRUE(REGISTRY().STORE().LONGVAL(HKEY_CURRENT_USER, overrideRam, *c.first));
    }
    if (c.second) {
      ASSERT_TRUE(REGISTRY().STORE().LONGVAL(HKEY_CURRENT_USER, overrideRam2, *c.second));
    }
    // The lambda captures c by reference; it is called only inside MEMORY on the next line, while
    // c is still alive.
    setMemorySource([&] { return c.bytes; });
    EXPECT_EQ(s.MEMORY(c.onlyMegabytes), c.expected)
        << c.first.value_or(-99) << " " << c.second.value_or(-99) << " " << c.bytes << " " << c.onlyMegabytes;
  }
  // With the source cleared, MEMORY measures the real machine again.
  setMemorySource({});
  REGISTRY().DEL().value(HKEY_CURRENT_USER, overrideRam);
  REGISTRY().DEL().value(HKEY_CURRENT_USER, overrideRam2);
  EXPECT_GT(s.MEMORY(), 0) << "the real machine has memory";
  EXPECT_GT(systemPhysicalMemory(), 0u);
}

TEST_F(APISystem, PowerRequestsGoThroughThePowerInterface) {
  cls_APISystem& s = API().SYSTEM();
  s.SHUTDOWN();
  s.SHUTDOWN(true);
  s.REBOOT();
  s.REBOOT(true);
  s.LOGOFF();
  s.LOGOFF(true);
  using P = PowerAction;
  const std::vector<std::pair<PowerAction, bool>> expected = {{P::shutdown, false}, {P::shutdown, true},
                                                              {P::reboot, false},   {P::reboot, true},
                                                              {P::logoff, false},   {P::logoff, true}};
  // Each method maps to its PowerAction, and its optional argument becomes the force flag, which
  // defaults to false.
  EXPECT_EQ(recorder_->requests, expected);
}

TEST_F(APISystem, LogindIsAskedWithTheseCommands) {
  // Only the command vectors: the real requests are never made here (tests may run as root).
  using P = PowerAction;
  using V = std::vector<Text>;
  // A forced shutdown or reboot adds --ignore-inhibitors.
  EXPECT_EQ(LogindPower::commandFor(P::shutdown, false), (V{u"systemctl", u"poweroff"}));
  EXPECT_EQ(LogindPower::commandFor(P::shutdown, true),
            (V{u"systemctl", u"poweroff", u"--ignore-inhibitors"}));
  EXPECT_EQ(LogindPower::commandFor(P::reboot, false), (V{u"systemctl", u"reboot"}));
  EXPECT_EQ(LogindPower::commandFor(P::reboot, true), (V{u"systemctl", u"reboot", u"--ignore-inhibitors"}));
  // With XDG_SESSION_ID set, a forced logoff ends that one session; with it unset, an unforced
  // logoff ends the user given by the current uid.
  setenv("XDG_SESSION_ID", "c7", 1);
  EXPECT_EQ(LogindPower::commandFor(P::logoff, true), (V{u"loginctl", u"terminate-session", u"c7"}));
  unsetenv("XDG_SESSION_ID");
  EXPECT_EQ(LogindPower::commandFor(P::logoff, false),
            (V{u"loginctl", u"terminate-user", fromUtf8(std::to_string(getuid()))}));
}
