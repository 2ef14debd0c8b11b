// The store of uploaded pictures against a scratch folder: the result of each picture on the
// program's thread from its event loop, the last of several pictures for one name staying,
// missing folders made, failures named, and a reader beside it that only ever sees a whole
// picture, the old one or the new one.
#include "screenserver/server/UploadStore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/forms/Application.h"
#include "platform/runtime/Pump.h"
#include "testing/TestFiles.h"

using namespace vix;
using namespace vix::screenserver;
using vix::testing::readFile;
using vix::testing::ScratchFolder;
namespace fs = std::filesystem;

namespace {

class UploadStoreGui : public ::testing::Test {
 protected:
  void SetUp() override { forms::startOffscreen(); }
  // Lets events run until every picture given has its result.
  bool settle(UploadStore& prStore) {
    return waitFor(std::chrono::seconds(20), [&] { return prStore.pending() == 0; });
  }
  ScratchFolder folder_{"vix-upload-store"};
};

TEST_F(UploadStoreGui, StoresInOrderAndReportsOnTheProgramsThread) {
  UploadStore store;
  const std::string target = folder_.at("web/ScreenServer/Clients/10_0_0_7.jpg");
  const std::thread::id program = std::this_thread::get_id();
  std::vector<std::string> results;
  bool reportedOnProgramThread = true;
  for (const char* bytes : {"first", "second", "third"}) {
    store.store(target, bytes, [&](const std::string& pError) {
      results.push_back(pError);
      reportedOnProgramThread = reportedOnProgramThread && std::this_thread::get_id() == program;
    });
  }
  // Results come from the event loop only, never from inside store().
  EXPECT_TRUE(results.empty());
  EXPECT_EQ(store.pending(), 3u);
  ASSERT_TRUE(settle(store));
  EXPECT_EQ(results, (std::vector<std::string>{"", "", ""}));
  EXPECT_TRUE(reportedOnProgramThread);
  EXPECT_EQ(readFile(target), "third");
  // Nothing but the picture is left in its folder.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(fs::path(target).parent_path()))
    names.push_back(entry.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"10_0_0_7.jpg"});
}

TEST_F(UploadStoreGui, AFailureIsNamedAndLeavesTheOldPicture) {
  std::ofstream(folder_.at("plain")) << "a file, no folder";
  fs::create_directories(folder_.at("pictures"));
  std::ofstream(folder_.at("pictures/kept.jpg")) << "old";
  fs::create_directories(folder_.at("pictures/a.jpg"));  // a folder by the picture's name
  UploadStore store;
  const struct {
    std::string target;
    std::string kept;  // what the target holds afterwards ("" when it does not exist as a file)
  } cases[] = {
      {folder_.at("plain/Clients/x.jpg"), ""},
      {folder_.at("pictures/a.jpg"), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    std::string error = "none yet";
    store.store(c.target, "new", [&](const std::string& pError) { error = pError; });
    ASSERT_TRUE(settle(store));
    EXPECT_FALSE(error.empty());
    EXPECT_NE(error, "none yet");
    EXPECT_FALSE(fs::is_regular_file(c.target));
  }
  EXPECT_EQ(readFile(folder_.at("pictures/kept.jpg")), "old");
  EXPECT_TRUE(fs::is_directory(folder_.at("pictures/a.jpg")));
}

// Pictures of 256 KB, each all one letter, replace each other while a reader reads the name
// as fast as it can: every read is one whole picture.
TEST_F(UploadStoreGui, AReaderNeverSeesHalfAPicture) {
  const std::string target = folder_.at("Clients/127_0_0_1.jpg");
  UploadStore store;
  store.store(target, std::string(256 * 1024, 'a'), {});
  ASSERT_TRUE(settle(store));
  std::atomic<bool> done = false;
  std::atomic<int> reads = 0, torn = 0;
  std::thread reader([&] {
    while (!done) {
      const std::string picture = readFile(target);
      ++reads;
      const bool whole =
          picture.size() == 256 * 1024 && picture.find_first_not_of(picture.front()) == std::string::npos;
      if (!whole) ++torn;
    }
  });
  for (int i = 0; i < 100; ++i)
    store.store(target, std::string(256 * 1024, static_cast<char>('b' + i % 20)), {});
  const bool settled = settle(store);
  done = true;
  reader.join();
  ASSERT_TRUE(settled);
  EXPECT_GT(reads.load(), 0);
  EXPECT_EQ(torn.load(), 0);
  EXPECT_EQ(readFile(target), std::string(256 * 1024, static_cast<char>('b' + 99 % 20)));
}

}  // namespace
