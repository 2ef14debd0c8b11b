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

// A SIGTERM from the program's first line on ends it in order, as it does once it runs: 0.
void sigtermDuringTheStart(const std::vector<std::string>& pArguments) {
  ScratchFolder folder("vix-screenclient-term");
  std::filesystem::create_directories(folder.at("registry"));
  std::filesystem::create_directories(folder.at("runtime"));
  std::filesystem::permissions(folder.at("runtime"), std::filesystem::perms::owner_all);
  for (int round = 0; round < 8; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    ChildProcess::Options options;
    options.arguments = pArguments;
    options.environment = {{"QT_QPA_PLATFORM", "offscreen"},
                           {"VIX_REGISTRY_DIR", folder.at("registry")},
                           {"XDG_RUNTIME_DIR", folder.at("runtime")}};
    ChildProcess client(VIX_BIN_DIR "/LumScreenClient", options);
    ASSERT_TRUE(
        waitFor(std::chrono::seconds(30), [&] { return client.ended() || takesChargeOfTerm(client.pid()); }));
    pauseForRound(round);
    client.terminate();
    ASSERT_TRUE(client.waitForEnd(std::chrono::seconds(30)));
    EXPECT_EQ(client.exitCode(), 0);
  }
}

TEST(ScreenClientProcessGui, SigtermAtAnyMomentOfTheStartEndsInOrder) {
  sigtermDuringTheStart({"127.0.0.1:9"});
}

// Without an address the start asks for one and waits for the answer.
TEST(ScreenClientProcessGui, SigtermWhileTheAddressQuestionWaitsEndsInOrder) {
  sigtermDuringTheStart({});
}

}  // namespace
