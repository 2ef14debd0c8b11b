// The build of a site as a writer of its served folder: a build killed while it writes the answer
// leaves the served answer as it was beside a cut-off temporary, and the next build clears that
// temporary and the folder the killed build made.
#include "vixpublish/SiteBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/os/TemporaryBeside.h"
#include "testing/MidFileKill.h"
#include "testing/RunProcess.h"
#include "testing/TestFiles.h"

using namespace vix;
using vix::testing::readFile;
namespace fs = std::filesystem;

namespace {

const std::string kTool = VIX_BIN_DIR "/vixpublish";

void put(const fs::path& pFile, const std::string& pBytes) {
  fs::create_directories(pFile.parent_path());
  std::ofstream(pFile, std::ios::binary) << pBytes;
}

class SiteBuilderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    put(options_.suite + "/VixRoot.inf", "[Vix]\r\n");
    // Many small files make an answer larger than any of them, so that the answer is the
    // first file of the build that passes the limit.
    for (int i = 0; i < 120; ++i)
      put(options_.suite + "/Apps/Notizen/Daten/Notiz-" + std::to_string(i) + ".txt", "n");
    const vix::testing::ProcessResult made = vix::testing::runProcess(
        kTool, {"keygen", options_.keyFile, "--id", "pub-1"}, {}, std::chrono::seconds(60));
    ASSERT_EQ(made.status, 0) << made.err;
    options_.url = "https://updates.example.com/update/";
  }
  std::string answer() const { return readFile(options_.site + "/update/updater.php"); }
  std::vector<std::string> names(bool pTemporaries) const {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(options_.site + "/update")) {
      const std::string name = entry.path().filename();
      if (os::isTemporaryBeside(name) == pTemporaries && name != "updater.php") found.push_back(name);
    }
    std::sort(found.begin(), found.end());
    return found;
  }

  vix::testing::ScratchFolder folder_{"vix-sitebuilder"};
  publish::BuildOptions options_{folder_.at("suite - Kopie"), folder_.at("site"), folder_.at("key.pem")};
};

}  // namespace

TEST_F(SiteBuilderTest, AnAnswerCutOffByAKillIsClearedByTheNextBuild) {
  publish::buildSite(options_);
  const std::string first = answer();
  const std::vector<std::string> firstFolders = names(false);
  ASSERT_EQ(firstFolders.size(), 1u);

  put(options_.suite + "/Apps/Notizen/Daten/neu.txt", "neu");
  const bool caught = vix::testing::killMidFile([&] { publish::buildSite(options_); }, 8 * 1024,
                                                [&] {
                                                  EXPECT_EQ(names(true).size(), 1u);
                                                  EXPECT_EQ(names(false).size(),
                                                            2u);  // the served build and the killed one's
                                                });
  ASSERT_TRUE(caught);
  const std::vector<std::string> left = names(true);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].rfind(".updater.php.~vixcopy-", 0), 0u) << left[0];
  EXPECT_EQ(answer(), first);

  // The next run of the program.
  const vix::testing::ProcessResult next = vix::testing::runProcess(
      kTool, {"build", options_.suite, options_.site, "--key", options_.keyFile, "--url", options_.url}, {},
      std::chrono::seconds(120));
  ASSERT_EQ(next.status, 0) << next.err;
  EXPECT_TRUE(names(true).empty());
  EXPECT_NE(answer().find("neu.txt"), std::string::npos);
  // The new build and the one the answer replaced; the killed one's folder is gone.
  const std::vector<std::string> kept = names(false);
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_TRUE(std::find(kept.begin(), kept.end(), firstFolders[0]) != kept.end());
  EXPECT_NE(answer().find("/update/" + (kept[0] == firstFolders[0] ? kept[1] : kept[0]) + "/"),
            std::string::npos);
}
