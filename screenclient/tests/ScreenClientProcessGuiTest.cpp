// LumScreenClient as a process (offscreen): a SIGTERM at any moment of its start, while the
// address question waits or once the window stands, ends it in order.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/runtime/Pump.h"
#include "testing/ChildProcess.h"
#include "testing/TermSignal.h"
#include "testing/TestFiles.h"

namespace {

using namespace vix;
using namespace vix::testing;

TEST(ScreenClientProcessGui, SigtermAtAnyMomentOfTheStartEndsInOrder) {
  ScratchFolder folder("vix-screenclient-term");
  std::filesystem::create_directories(folder.at("registry"));
  std::filesystem::create_directories(folder.at("runtime"));
  std::filesystem::permissions(folder.at("runtime"), std::filesystem::perms::owner_all);
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
  };
  // No address: the start asks for one and waits for the answer.
  const Case cases[] = {{"with an address", {"127.0.0.1:9"}}, {"asking for the address", {}}};
  for (const Case& c : cases) {
    for (int round = 0; round < 8; ++round) {
      SCOPED_TRACE(std::string(c.what) + ", round " + std::to_string(round));
      ChildProcess::Options options;
      options.arguments = c.arguments;
      options.environment = {{"QT_QPA_PLATFORM", "offscreen"},
                             {"VIX_REGISTRY_DIR", folder.at("registry")},
                             {"XDG_RUNTIME_DIR", folder.at("runtime")}};
      ChildProcess client(VIX_BIN_DIR "/LumScreenClient", options);
      ASSERT_TRUE(waitFor(std::chrono::seconds(30),
                          [&] { return client.ended() || takesChargeOfTerm(client.pid()); }));
      pauseForRound(round);
      client.terminate();
      ASSERT_TRUE(client.waitForEnd(std::chrono::seconds(30)));
      EXPECT_EQ(client.exitCode(), 0);
    }
  }
}

}  // namespace
