// The update check's refusals on the whole road: an installation that trusts a key, the real
// VixStarter.exe UPDATENOW against a site served by a real nginx over HTTPS, and for each case
// the dialog shown, the reason on standard error, the requests nginx logged and an
// installation left as it was.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <set>

#include "corelib/cls_Registry.h"
#include "platform/registry/Registry.h"
#include "platform/updatesign/UpdateSign.h"
#include "starter/update/UpdateSource.h"
#include "starter/update/UpdateTrust.h"
#include "testing/ChildProcess.h"
#include "testing/NginxServer.h"
#include "testing/SuiteRun.h"
#include "testing/TestFiles.h"

using namespace vix;

using namespace vix::starter;
using namespace vix::testing;
namespace fs = std::filesystem;
namespace sign = vix::updatesign;

namespace {

// The file's path as an answer line writes it, with backslashes, relative to the suite root.
constexpr const char* kNotes = "Apps\\Notizen\\Bin\\Notizen.exe";
// The bytes served as the new version. Their size (16) and SHA-256 go into the file line.
const std::string kNewNotes = "notes, version 2";

// What the started programs write to standard error while the object lives goes to pPath.
class StderrToFile {
 public:
  // Opens or truncates pPath with mode 0600, keeps a duplicate of descriptor 2 in saved_, and
  // points descriptor 2 at the file. If the open fails it throws before anything is redirected.
  explicit StderrToFile(const std::string& pPath) {
    const int fd = ::open(pPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) throw std::runtime_error("cannot write " + pPath);
    saved_ = ::dup(2);
    ::dup2(fd, 2);
    ::close(fd);
  }
  // A copy would restore and close the same saved descriptor twice.
  StderrToFile(const StderrToFile&) = delete;
  StderrToFile& operator=(const StderrToFile&) = delete;
  // Points descriptor 2 back at the saved original, then closes the duplicate.
  ~StderrToFile() {
    ::dup2(saved_, 2);
    ::close(saved_);
  }

 private:
  int saved_ = -1;
};

struct Refusal {
  const char* name;
  std::string answer;           // served as update/updater.php
  std::function<void()> spoil;  // right before the run, may be empty
  std::string dialog;           // a piece of the one dialog shown
  std::string reason;           // a piece of standard error
  int queries;                  // of the update answer; -1: several, a failed query is asked again
};

}  // namespace

// Each case rebuilds the machine store with one trusted key and the nginx host, serves its answer,
// runs UPDATENOW, and then checks the dialog, standard error, the requests logged and the
// untouched installation.
TEST(UpdateRefusalsNginxE2E, TheInstallationRefusesAndKeepsWhatItHas) {
  becomeSubreaper();
  ScratchFolder folder("vix-update-refusals");
  const ExampleSuite suite(folder.at("suite"));
  RunEnvironment run(folder.at("run"));
  run.set("MORVANE", suite.root());
  fs::create_directories(folder.at("site/update"));
  fs::create_directories(folder.at("site/files/Apps/Notizen/Bin"));
  writeText(folder.at("site/files/Apps/Notizen/Bin/Notizen.exe"), kNewNotes);
  NginxServer nginx(folder.at("site"));
  const std::string notes = readText(suite.at("Apps/Notizen/Bin/Notizen.exe"));

  const sign::PrivateKey key = sign::PrivateKey::generate();
  const std::string stamp = localStamp(::time(nullptr) + 3600);
  // Every answer carries an EXPIRES a week ahead (7 * 86400 = 604800 seconds), so no case is
  // refused for its age.
  const std::string expires = sign::formatUtcStamp(sign::nowSeconds() + 7 * 86400);
  // The size comes in as text so that one case can claim 2147483648 bytes. The hash is always that
  // of kNewNotes.
  const auto fileLine = [&](const std::string& pSize) {
    return stamp + "\t" + kNotes + "\t" + pSize + "\tsha256:" + sign::sha256Hex(kNewNotes);
  };
  const auto body = [&](const std::vector<std::string>& pLines) {
    // Each line ends in CRLF. The answers are signed under the name "main", the same name as the
    // trusted key line written into the store.
    std::string text = "# Vix Update\r\nURL = " + nginx.url("/files/") + "\r\nEXPIRES = " + expires + "\r\n";
    for (const std::string& line : pLines) text += line + "\r\n";
    return text;
  };
  const auto signedBody = [&](const std::vector<std::string>& pLines) {
    return sign::signAnswer(body(pLines), key, "main");
  };
  // The valid answer: the stamp line, then the file line with the true size of 16.
  const std::string good = signedBody({stamp, fileLine(std::to_string(kNewNotes.size()))});
  const std::string words = "Neue Version: http://example.invalid/fix.exe";
  // Each padding line is 104 bytes ("# ", 100 dashes, CRLF). The loop stops at 163462 lines,
  // 17000048 bytes, above the 16777216-byte limit.
  std::string padding;
  while (padding.size() < 17000000) padding += "# " + std::string(100, '-') + "\r\n";
  const std::string machineStore = run.at("registry/machine.db");

  // Declared outside the cases so that the sqlite3 process, and with it its lock, outlives the
  // spoil lambda and lasts through the run.
  std::unique_ptr<ChildProcess> holder;
  const Refusal cases[] = {
      {"the machine store held locked by another process", good,
       [&] {
         ChildProcess::Options options;
         // BEGIN EXCLUSIVE leaves an open transaction, and 'locked' is printed once it holds.
         options.arguments = {"-cmd",
                              "BEGIN IMMEDIATE; CREATE TABLE commit_probe(x); DROP TABLE commit_probe; "
                              "COMMIT; BEGIN EXCLUSIVE; CREATE TABLE held(x); SELECT 'locked';",
                              machineStore};
         // With stdin piped, sqlite3 keeps waiting for input, holding the transaction until
         // closeInput.
         options.input = ChildProcess::Stream::Pipe;
         options.output = ChildProcess::Stream::Pipe;
         options.errors = ChildProcess::Stream::Null;
         holder = std::make_unique<ChildProcess>("/usr/bin/sqlite3", options);
         // The run starts only after sqlite3 reports the lock, with up to 20 s to wait.
         ASSERT_EQ(holder->line(std::chrono::seconds(20)), "locked");
       },
       "[E081]", "update answer refused: the machine store cannot be read (busy past its timeout)", 0},
      {"a damaged machine store", good,
       [&] {
         registry::Registry::resetInstance();
         // The store is overwritten with 8192 bytes of 'x', which is no SQLite database.
         writeText(machineStore, std::string(8192, 'x'));
       },
       "[E081]", "update answer refused: the machine store cannot be read (", 0},
      {"an unsigned ERR: answer",
       "ERR:" + words,
       {},
       "[E081]",
       "update answer refused: the answer has no SIGNATURE line",
       1},
      {"a signed ERR: answer",
       sign::signAnswer("ERR:" + words + "\r\nEXPIRES = " + expires + "\r\n", key, "main"),
       {},
       words + " [E078]",
       "",
       1},
      {"a size line of 2 GiB",
       signedBody({stamp, fileLine("2147483648")}),
       {},
       "[E080]",
       std::string("update file not fetched (its size is negative or 2147483648 bytes or more): ") + kNotes,
       1},
      {"an answer of 17 MB",
       signedBody({stamp, fileLine(std::to_string(kNewNotes.size())), padding}),
       {},
       "[E076]",
       "larger than 16777216 bytes",
       -1},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.name);
    // The store folder is rebuilt for each case, so a locked or damaged store does not carry over
    // into the next.
    registry::Registry::resetInstance();
    fs::remove_all(run.at("registry"));
    fs::create_directories(run.at("registry"));
    {
      registry::Registry& store = registry::Registry::instance();
      registry::HKEY handle = 0;
      ASSERT_EQ(store.createKey(registry::kLocalMachine, UpdateSource::kConfigKey, &handle),
                registry::kSuccess);
      ASSERT_EQ(
          store.setValue(handle, UpdateTrust::kKeysValue, registry::kRegMultiSz,
                         registry::multiStringData({fromUtf8(sign::keyLine({"main", key.publicKey()}))})),
          registry::kSuccess);
      store.closeKey(handle);
      ASSERT_TRUE(REGISTRY().STORE().STRINGVAL(HKEY_LOCAL_MACHINE, u"Software\\Morvane\\Config\\UpdateHost",
                                               fromUtf8(nginx.host())));
      registry::Registry::resetInstance();
    }
    writeText(folder.at("site/update/updater.php"), c.answer);
    // Clicks the first button of up to two message dialogs, so the run never waits on one.
    writeText(run.dialogScript(), "frm_DialogMessage click but_Sel(0)\nfrm_DialogMessage click but_Sel(0)\n");
    fs::remove(run.dialogLog());
    // The count and log are taken before the run, so the checks below see only this case's
    // requests.
    const int queriesBefore = nginx.count("/update/updater.php");
    const std::string logBefore = nginx.accessLog();

    // Children that already exist, and the lock holder, are left out of the wait.
    std::set<pid_t> keep;
    for (const pid_t child : suiterun::childrenOfThisProcess()) keep.insert(child);
    if (c.spoil) c.spoil();
    if (holder) keep.insert(holder->pid());
    RunOutcome outcome;
    {
      // Standard error is redirected only while the program starts and is waited for.
      StderrToFile errors(folder.at("errors.txt"));
      startProgram(suite.at("VixStarter.exe"), {u"UPDATENOW"}, suite.root());
      outcome = waitForChildrenBut(keep, std::chrono::seconds(90));
    }
    // Closing its input ends sqlite3, which releases the lock.
    if (holder) {
      holder->closeInput();
      EXPECT_TRUE(holder->reap(std::chrono::seconds(20)));
      holder.reset();
    }
    EXPECT_FALSE(outcome.timedOut);

    const std::string dialogs = readText(run.dialogLog());
    EXPECT_NE(dialogs.find(c.dialog), std::string::npos) << dialogs;
    const std::string errors = readText(folder.at("errors.txt"));
    // An empty reason, as for the signed ERR: answer, means that no refusal may appear at all.
    if (c.reason.empty()) {
      EXPECT_EQ(errors.find("update answer refused: "), std::string::npos) << errors;
    } else {
      EXPECT_NE(errors.find(c.reason), std::string::npos) << errors.substr(0, 4000);
    }

    // Only the answer was asked for, if anything: no file of it was fetched.
    const int queries = nginx.count("/update/updater.php") - queriesBefore;
    // A count of -1 allows any number of queries above one, because a failed query is asked again.
    if (c.queries < 0) {
      EXPECT_GT(queries, 1) << nginx.accessLog();
    } else {
      EXPECT_EQ(queries, c.queries) << nginx.accessLog();
    }
    const std::string log = nginx.accessLog().substr(logBefore.size());
    // One log line per query of the answer means that nginx served no other request, so no file
    // was fetched.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), queries) << log;

    // The installed file, the absence of _update and no added starters together show the
    // installation as it was.
    EXPECT_TRUE(readText(suite.at("Apps/Notizen/Bin/Notizen.exe")) == notes);
    EXPECT_FALSE(fs::exists(suite.at("_update")));
    EXPECT_TRUE(suite.addedStarters().empty()) << ::testing::PrintToString(suite.addedStarters());
  }
  registry::Registry::resetInstance();
}
