// The update check of an installation that trusts update keys, with the real download driver
// against the loopback update server: answers signed in the test, refused when unsigned, signed
// by a key nobody trusts, changed by one byte, expired or older than one accepted before (nothing
// fetched, nothing changed, the "[E081]" error); files whose content does not have their line's
// digest, or are missing, handled as failed downloads; key rotation; packed replies; VixStarterAlt;
// and, without keys, answers with digests read exactly as before.
#include <gtest/gtest.h>

#include <QWidget>

#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/registry/Registry.h"
#include "platform/updatesign/UpdateSign.h"
#include "starter/tests/UpdateFixture.h"
#include "starter/update/UpdateChecker.h"
#include "starter/update/UpdateTrust.h"
#include "starter/update/WindowDownload.h"
#include "starter/update/mdl_Download.h"
#include "testing/ChildProcess.h"
#include "testing/GuiApp.h"
#include "testing/TestFiles.h"
#include "testing/UpdateServerFixture.h"

using namespace vix;

using namespace vix::starter;
using vix::testing::ScratchFolder;
using vix::testing::UpdateServer;
namespace sign = vix::updatesign;

namespace {

constexpr const char* kLast = "2026-11-01 00:00:00";
constexpr const char* kStamp = "2026-12-10 08:00:00";
constexpr const char* kNotes = "Apps\\Notizen\\Bin\\Notizen.exe";
const std::string kNewNotes = "notes, version 2";
const std::string kRefused = "error: " + toUtf8(UpdateChecker::kUntrusted);

std::string inDays(int pDays) {
  return sign::formatUtcStamp(sign::nowSeconds() + int64_t{pDays} * 86400);
}

std::string replaced(std::string pText, const std::string& pFrom, const std::string& pTo) {
  const size_t at = pText.find(pFrom);
  if (at == std::string::npos) throw std::logic_error("not in the text: " + pFrom);
  return pText.replace(at, pFrom.size(), pTo);
}

class SignedUpdateNet : public vix::testing::UpdateSandbox {
 protected:
  void SetUp() override {
    useGuiApp();
    UpdateSandbox::SetUp();
    saved_ = downloadSetup();
    gDownloadAborted = false;
    std::filesystem::create_directories(root_.at("files/Apps/Notizen/Bin"));
    served("Apps/Notizen/Bin/Notizen.exe", kNewNotes);
    machine(u"UpdateHost", fromUtf8(server_.host()));
    fresh();
  }
  void TearDown() override {
    vix::starter::DOWNLOADCLOSE();
    downloadSetup() = saved_;
    gDownloadAborted = false;
    UpdateSandbox::TearDown();
  }

  // The installation as before every run: old notes, no update folder, the last update kLast,
  // a new starter process with the real download driver, asking the user (who says yes).
  void fresh(StarterTraits pTraits = {}) {
    file("Apps/Notizen/Bin/Notizen.exe", "2026-12-01 00:00:00", "old notes");
    std::filesystem::remove_all(folder_.at("suite/_update"));
    newStarter(pTraits);
    starter_->setDownloader(std::make_shared<WindowDownload>(*starter_));
    downloadSetup().retryWaitSeconds = 0;
    lastUpdate(fromUtf8(kLast));
    windows_.shown.clear();
    windows_.answers = {6, 6};
  }
  void served(const std::string& pRelative, const std::string& pContent) {
    std::ofstream(root_.at("files/" + pRelative), std::ios::binary | std::ios::trunc) << pContent;
  }
  // The machine value UpdateKeys, one string per line.
  void trust(const std::vector<std::string>& pLines) {
    registry::Registry& store = registry::Registry::instance();
    registry::HKEY key = 0;
    ASSERT_EQ(store.createKey(registry::kLocalMachine, UpdateSource::kConfigKey, &key), registry::kSuccess);
    std::vector<Text> parts;
    for (const std::string& line : pLines) parts.push_back(fromUtf8(line));
    ASSERT_EQ(
        store.setValue(key, UpdateTrust::kKeysValue, registry::kRegMultiSz, registry::multiStringData(parts)),
        registry::kSuccess);
    store.closeKey(key);
  }
  std::string trusted(const sign::PrivateKey& pKey, const std::string& pId) {
    return sign::keyLine({pId, pKey.publicKey()});
  }
  std::string acceptedStamp() {
    return toUtf8(REGISTRY().READ().STRINGVAL(
        HKEY_LOCAL_MACHINE, Text(UpdateSource::kConfigKey) + UpdateTrust::kStampValue, u"", 1000));
  }

  // A file line with the digest of pContent.
  static std::string digestLine(const std::string& pPath, const std::string& pContent,
                                const std::string& pStamp = kStamp) {
    return pStamp + "\t" + pPath + "\t" + std::to_string(pContent.size()) +
           "\tsha256:" + sign::sha256Hex(pContent);
  }
  // The answer's lines with the download address first and, unless empty, the EXPIRES line.
  std::string body(const std::vector<std::string>& pLines, const std::string& pExpires) {
    std::vector<std::string> lines{"# Vix Update", "URL = " + server_.url("/files/")};
    if (!pExpires.empty()) lines.push_back("EXPIRES = " + pExpires);
    lines.insert(lines.end(), pLines.begin(), pLines.end());
    return answer(lines);
  }
  std::string signedBody(const sign::PrivateKey& pKey, const std::string& pId,
                         const std::vector<std::string>& pLines, const std::string& pExpires = inDays(7)) {
    return sign::signAnswer(body(pLines, pExpires), pKey, pId);
  }
  void serve(const std::string& pAnswer) {
    std::ofstream(root_.at("answer.txt"), std::ios::binary | std::ios::trunc) << pAnswer;
    server_.setControl(R"({"answer": "answer.txt"})");
  }
  void serve(const std::string& pAnswer, const std::string& pRules) {
    std::ofstream(root_.at("answer.txt"), std::ios::binary | std::ios::trunc) << pAnswer;
    server_.setControl(R"({"answer": "answer.txt", "rules": {)" + pRules + "}}");
  }
  // One update check; what it wrote to standard error goes to pcErrors.
  bool checkCapturing(std::string& pcErrors) {
    ::testing::internal::CaptureStderr();
    const bool installed = check();
    pcErrors = ::testing::internal::GetCapturedStderr();
    return installed;
  }
  void expectNothingChanged() {
    EXPECT_EQ(content("Apps/Notizen/Bin/Notizen.exe"), "old notes");
    EXPECT_EQ(stampOf("Apps/Notizen/Bin/Notizen.exe"), "2026-12-01 00:00:00");
    EXPECT_EQ(lastUpdate(), kLast);
  }
  void expectInstalled() {
    EXPECT_EQ(content("Apps/Notizen/Bin/Notizen.exe"), kNewNotes);
    EXPECT_EQ(stampOf("Apps/Notizen/Bin/Notizen.exe"), kStamp);
    EXPECT_FALSE(exists("_update"));
  }
  int fileRequests() { return server_.count("/files/Apps/Notizen/Bin/Notizen.exe"); }
  int queries() { return server_.count("/update/updater.php"); }
  std::string store(const char* pHive) { return folder_.at(std::string("registry/") + pHive + ".db"); }
  // Both stores new, with the update host and the serial of the installation.
  void newStores() {
    registry::Registry::resetInstance();
    std::filesystem::remove_all(folder_.at("registry"));
    std::filesystem::create_directories(folder_.at("registry"));
    machine(u"UpdateHost", fromUtf8(server_.host()));
    machine(u"Serial", u"SN 1");
  }

  ScratchFolder root_{"vix-signed-update-root"};
  UpdateServer server_{root_.path(), UpdateServer::Scheme::https};
  DownloadSetup saved_;
  const sign::PrivateKey main_ = sign::PrivateKey::generate();
  const sign::PrivateKey stranger_ = sign::PrivateKey::generate();
};

// The download window hashes a stored file as it writes it, packed replies after unpacking, and
// only when asked to; a failed download has no digest.
TEST_F(SignedUpdateNet, TheDownloadWindowHashesWhatItStores) {
  std::string large(3 << 20, '\0');
  for (size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>(i * 7 + i / 1000);
  served("Apps/Notizen/Bin/Large.bin", large);
  const struct {
    const char* name;
    std::string path;
    std::string rules;
    bool hash;
    std::string digest;
  } cases[] = {
      {"plain", "Apps/Notizen/Bin/Notizen.exe", "", true, sign::sha256Hex(kNewNotes)},
      {"large", "Apps/Notizen/Bin/Large.bin", "", true, sign::sha256Hex(large)},
      {"packed", "Apps/Notizen/Bin/Notizen.exe",
       R"("/files/Apps/Notizen/Bin/Notizen.exe": {"zip": "stored"})", true, sign::sha256Hex(kNewNotes)},
      {"not asked", "Apps/Notizen/Bin/Notizen.exe", "", false, ""},
      {"missing", "Apps/Notizen/Bin/Missing.exe", "", true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server_.setControl(R"({"rules": {)" + c.rules + "}}");
    downloadSetup().hashStored = c.hash;
    vix::starter::DOWNLOAD(fromUtf8(server_.url("/files/" + c.path)), u"_update\\file", 0, 0, 1, 1, 0, 0,
                           true, u"", u"", u"");
    EXPECT_EQ(lastStoredDigest(), c.digest);
  }
}

TEST_F(SignedUpdateNet, ASignedAnswerInstallsAndKeepsItsStamp) {
  trust({trusted(main_, "main")});
  serve(signedBody(main_, "main", {kStamp, digestLine(kNotes, kNewNotes)}));
  EXPECT_TRUE(check());
  expectInstalled();
  EXPECT_EQ(lastUpdate(), kStamp);
  EXPECT_EQ(acceptedStamp(), kStamp);
  EXPECT_EQ(fileRequests(), 1);
  ASSERT_EQ(windows_.shown.size(), 1u);
  EXPECT_NE(windows_.shown[0].find("Update verfügbar!"), std::string::npos);
}

// Each answer is refused before any file is fetched: the "[E081]" error, the reason on standard
// error, the installation, the update folder with what it held, the last update and the
// accepted stamp as they were.
TEST_F(SignedUpdateNet, UntrustedAnswersAreRefusedBeforeAnythingIsFetched) {
  const std::string good = signedBody(main_, "main", {kStamp, digestLine(kNotes, kNewNotes)});
  const std::string size = std::to_string(kNewNotes.size());
  const struct {
    const char* name;
    std::vector<std::string> keys;  // empty: the one trusted main key
    std::string answer;
    std::string reason;
  } cases[] = {
      {"no signature line",
       {},
       body({kStamp, digestLine(kNotes, kNewNotes)}, inDays(7)),
       "the answer has no SIGNATURE line"},
      {"an answer of the old form",
       {},
       answer({"URL = " + server_.url("/files/"), kStamp, line(kStamp, kNotes, size)}),
       "the answer has no SIGNATURE line"},
      {"signed by a key nobody trusts",
       {},
       signedBody(stranger_, "stranger", {kStamp, digestLine(kNotes, kNewNotes)}),
       "the answer is signed by key \"stranger\", which is not trusted"},
      {"the trusted id with another key",
       {},
       signedBody(stranger_, "main", {kStamp, digestLine(kNotes, kNewNotes)}),
       "the signature by key \"main\" does not match the answer"},
      {"one byte of the list stamp changed",
       {},
       replaced(good, "2026-12-10 08:00:00\r\n", "2026-12-10 08:00:01\r\n"),
       "the signature by key \"main\" does not match the answer"},
      {"one byte of the file line changed",
       {},
       replaced(good, "\t" + size + "\t", "\t" + size + "0\t"),
       "the signature by key \"main\" does not match the answer"},
      {"the download address changed",
       {},
       replaced(good, "/files/", "/filez/"),
       "the signature by key \"main\" does not match the answer"},
      {"expired",
       {},
       signedBody(main_, "main", {kStamp, digestLine(kNotes, kNewNotes)}, "2026-01-01 00:00:00"),
       "the answer expired at 2026-01-01 00:00:00 UTC"},
      {"no EXPIRES line",
       {},
       signedBody(main_, "main", {kStamp, digestLine(kNotes, kNewNotes)}, ""),
       "the answer has no EXPIRES line"},
      {"no list stamp", {}, signedBody(main_, "main", {}), "the answer has no valid list stamp"},
      {"UpdateKeys without a valid key",
       {"main not-base64", "bad id " + sign::base64Encode(main_.publicKey())},
       good,
       "UpdateKeys holds no valid key"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    trust(c.keys.empty() ? std::vector<std::string>{trusted(main_, "main")} : c.keys);
    fresh();
    file("_update/Apps/Notizen/Bin/Readme.txt", "2026-12-01 00:00:00", "fetched before");
    serve(c.answer);
    const int before = fileRequests();
    std::string errors;
    EXPECT_FALSE(checkCapturing(errors));
    EXPECT_EQ(windows_.shown, std::vector<std::string>{kRefused});
    EXPECT_NE(errors.find("update answer refused: " + c.reason), std::string::npos) << errors;
    EXPECT_EQ(fileRequests(), before);
    expectNothingChanged();
    EXPECT_EQ(content("_update/Apps/Notizen/Bin/Readme.txt"), "fetched before");
    EXPECT_EQ(std::distance(std::filesystem::recursive_directory_iterator(folder_.at("suite/_update")), {}),
              4);
    EXPECT_EQ(acceptedStamp(), "");
  }
}

TEST_F(SignedUpdateNet, TheRefusalShowsNothingInQuietMode) {
  trust({trusted(main_, "main")});
  serve(body({kStamp, digestLine(kNotes, kNewNotes)}, inDays(7)));
  for (const auto& [silent, mode] : {std::pair{true, 1}, std::pair{false, 2}}) {
    fresh();
    starter_->SILENT = silent;
    starter_->UPDATEMODE = mode;
    std::string errors;
    EXPECT_FALSE(checkCapturing(errors));
    EXPECT_TRUE(windows_.shown.empty());
    EXPECT_NE(errors.find("update answer refused: the answer has no SIGNATURE line"), std::string::npos);
    expectNothingChanged();
  }
}

// A file that is fetched but does not have its line's digest, or cannot be fetched at all, is a
// failed download: the "[E080]" question, deleted from the update folder, never installed; the
// other file of the list is installed and the last update keeps its value.
TEST_F(SignedUpdateNet, FilesWithoutTheirDigestAreFailedDownloads) {
  std::filesystem::create_directories(root_.at("files/Apps/Notizen/Hilfe"));
  served("Apps/Notizen/Hilfe/Hilfe.txt", "help, version 2");
  file("Apps/Notizen/Hilfe/Hilfe.txt", "2026-12-01 00:00:00", "old help");
  const struct {
    const char* name;
    std::string notesOnServer;
    std::string rules;
  } cases[] = {
      {"one byte of the file changed", "notes, version 3", ""},
      {"the file is longer", kNewNotes + "!", ""},
      {"the file is missing", kNewNotes, R"("/files/Apps/Notizen/Bin/Notizen.exe": {"status": 404})"},
  };
  trust({trusted(main_, "main")});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fresh();
    file("Apps/Notizen/Hilfe/Hilfe.txt", "2026-12-01 00:00:00", "old help");
    served("Apps/Notizen/Bin/Notizen.exe", c.notesOnServer);
    serve(signedBody(main_, "main",
                     {kStamp, digestLine(kNotes, kNewNotes),
                      digestLine("Apps\\Notizen\\Hilfe\\Hilfe.txt", "help, version 2")}),
          c.rules);
    std::string errors;
    EXPECT_TRUE(checkCapturing(errors));
    expectNothingChanged();
    EXPECT_EQ(content("Apps/Notizen/Hilfe/Hilfe.txt"), "help, version 2");
    EXPECT_FALSE(exists("_update"));
    ASSERT_EQ(windows_.shown.size(), 2u);
    EXPECT_NE(windows_.shown[1].find("message 4 Download fehlgeschlagen QUESTION: "), std::string::npos);
    EXPECT_NE(windows_.shown[1].find("Notizen.exe [E080] - Wollen Sie"), std::string::npos);
    // The answer itself was good: its stamp counts as accepted.
    EXPECT_EQ(acceptedStamp(), kStamp);
  }
  served("Apps/Notizen/Bin/Notizen.exe", kNewNotes);

  // Quiet: the same file is skipped without a question.
  fresh();
  served("Apps/Notizen/Bin/Notizen.exe", "notes, version 3");
  serve(signedBody(main_, "main", {kStamp, digestLine(kNotes, kNewNotes)}));
  starter_->SILENT = true;
  starter_->UPDATEMODE = 1;
  std::string errors;
  EXPECT_TRUE(checkCapturing(errors));
  EXPECT_TRUE(windows_.shown.empty());
  EXPECT_NE(errors.find("update file refused (its content does not have the digest of its line): " +
                        std::string(kNotes)),
            std::string::npos)
      << errors;
  expectNothingChanged();
  EXPECT_FALSE(exists("_update"));
}

TEST_F(SignedUpdateNet, AFileLineWithoutADigestIsNotNeeded) {
  std::filesystem::create_directories(root_.at("files/Apps/Notizen/Hilfe"));
  served("Apps/Notizen/Hilfe/Hilfe.txt", "help, version 2");
  file("Apps/Notizen/Hilfe/Hilfe.txt", "2026-12-01 00:00:00", "old help");
  trust({trusted(main_, "main")});
  const std::string help = "Apps\\Notizen\\Hilfe\\Hilfe.txt";
  for (const std::string& helpLine :
       {line(kStamp, help, "15"), line(kStamp, help, "15") + "\t", line(kStamp, help, "15") + "\tsha1:abc",
        line(kStamp, help, "15") + "\tsha256:" + sign::sha256Hex("help, version 2").substr(1),
        line(kStamp, help, "15") + "\tSHA256:" + sign::sha256Hex("help, version 2")}) {
    SCOPED_TRACE(helpLine);
    fresh();
    serve(signedBody(main_, "main", {kStamp, digestLine(kNotes, kNewNotes), helpLine}));
    std::string errors;
    EXPECT_TRUE(checkCapturing(errors));
    expectInstalled();
    EXPECT_EQ(content("Apps/Notizen/Hilfe/Hilfe.txt"), "old help");
    EXPECT_EQ(server_.count("/files/Apps/Notizen/Hilfe/Hilfe.txt"), 0);
    EXPECT_NE(errors.find("update line not used (no sha256 digest)"), std::string::npos);
    // The confirmation counts only the file with its digest.
    ASSERT_FALSE(windows_.shown.empty());
    EXPECT_NE(windows_.shown[0].find("insgesamt für 1 Dateien"), std::string::npos) << windows_.shown[0];
  }
}

// A line of UpdateKeys that is no key is named once for the check, not again for every file the
// installation then fetches, and the valid key beside it still counts.
TEST_F(SignedUpdateNet, AKeyLineLeftOutIsNamedOncePerCheck) {
  std::filesystem::create_directories(root_.at("files/Apps/Notizen/Hilfe"));
  served("Apps/Notizen/Hilfe/Hilfe.txt", "help, version 2");
  trust({trusted(main_, "main"), "not a key"});
  serve(signedBody(main_, "main",
                   {kStamp, digestLine(kNotes, kNewNotes),
                    digestLine("Apps\\Notizen\\Hilfe\\Hilfe.txt", "help, version 2")}));
  std::string errors;
  EXPECT_TRUE(checkCapturing(errors));
  expectInstalled();
  EXPECT_EQ(content("Apps/Notizen/Hilfe/Hilfe.txt"), "help, version 2");
  const std::string named = "UpdateKeys line left out";
  const size_t first = errors.find(named);
  EXPECT_NE(first, std::string::npos) << errors;
  EXPECT_EQ(errors.find(named, first + 1), std::string::npos) << errors;
}

// An older signed answer that comes after a newer one was accepted (as a second user of the
// machine, whose own last update is older, would be sent it) is refused; the same stamp again is
// taken.
TEST_F(SignedUpdateNet, AnOlderAnswerIsRefusedAfterANewerOne) {
  trust({trusted(main_, "main")});
  const std::string older = signedBody(
      main_, "main", {"2026-12-05 08:00:00", digestLine(kNotes, "notes, version 1b", "2026-12-05 08:00:00")});
  serve(signedBody(main_, "main", {kStamp, digestLine(kNotes, kNewNotes)}));
  EXPECT_TRUE(check());
  expectInstalled();
  EXPECT_EQ(acceptedStamp(), kStamp);

  served("Apps/Notizen/Bin/Notizen.exe", "notes, version 1b");
  fresh();
  serve(older);
  const int before = fileRequests();
  std::string errors;
  EXPECT_FALSE(checkCapturing(errors));
  EXPECT_EQ(windows_.shown, std::vector<std::string>{kRefused});
  EXPECT_NE(errors.find("the answer's list stamp 2026-12-05 08:00:00 is older than 2026-12-10 08:00:00"),
            std::string::npos)
      << errors;
  EXPECT_EQ(fileRequests(), before);
  expectNothingChanged();
  EXPECT_EQ(acceptedStamp(), kStamp);

  served("Apps/Notizen/Bin/Notizen.exe", kNewNotes);
  fresh();
  serve(signedBody(main_, "main", {kStamp, digestLine(kNotes, kNewNotes)}));
  EXPECT_TRUE(check());
  expectInstalled();
}

// A publisher moves to a new key: while the installation trusts both, answers signed by either
// install; once the old key is dropped its answers are refused.
TEST_F(SignedUpdateNet, BothKeysOfARotationAreTrusted) {
  const sign::PrivateKey next = sign::PrivateKey::generate();
  trust({trusted(main_, "key-2026"), trusted(next, "key-2027")});
  serve(signedBody(main_, "key-2026", {kStamp, digestLine(kNotes, kNewNotes)}));
  EXPECT_TRUE(check());
  expectInstalled();

  fresh();
  serve(signedBody(next, "key-2027", {kStamp, digestLine(kNotes, kNewNotes)}));
  EXPECT_TRUE(check());
  expectInstalled();

  trust({trusted(next, "key-2027")});
  fresh();
  serve(signedBody(main_, "key-2026", {kStamp, digestLine(kNotes, kNewNotes)}));
  EXPECT_FALSE(check());
  EXPECT_EQ(windows_.shown, std::vector<std::string>{kRefused});
  expectNothingChanged();
}

// The digest is of the content as installed: a packed reply is checked after unpacking.
// VixStarterAlt keeps replies as received, so a packed reply fails its digest there.
TEST_F(SignedUpdateNet, PackedRepliesAndVixStarterAlt) {
  trust({trusted(main_, "main")});
  const std::string packed = R"("/files/Apps/Notizen/Bin/Notizen.exe": {"zip": "stored"})";
  const struct {
    const char* name;
    StarterVariant variant;
    std::string rules;
    bool installs;
  } cases[] = {
      {"packed", StarterVariant::standard, packed, true},
      {"alt", StarterVariant::alt, "", true},
      {"alt, packed", StarterVariant::alt, packed, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fresh(StarterTraits{c.variant});
    serve(signedBody(main_, "main", {kStamp, digestLine(kNotes, kNewNotes)}), c.rules);
    EXPECT_TRUE(check());
    if (c.installs) {
      expectInstalled();
    } else {
      expectNothingChanged();
    }
  }
  fresh(StarterTraits{StarterVariant::alt});
  serve(body({kStamp, digestLine(kNotes, kNewNotes)}, inDays(7)));
  EXPECT_FALSE(check());
  EXPECT_EQ(windows_.shown, std::vector<std::string>{kRefused});
  expectNothingChanged();
}

// Without keys the fourth field and the key lines change nothing: a wrong digest, an expired
// EXPIRES and a signature nobody checks install as they always did.
TEST_F(SignedUpdateNet, WithoutKeysAnswersAreReadAsBefore) {
  const std::string wrongDigest =
      line(kStamp, kNotes, "16") + "\tsha256:" + sign::sha256Hex("something else");
  const std::string answers[] = {
      body({kStamp, wrongDigest}, "2020-01-01 00:00:00"),
      signedBody(stranger_, "stranger", {kStamp, wrongDigest + "\tmore"}),
      body({kStamp, line(kStamp, kNotes, "16")}, ""),
  };
  for (const std::string& text : answers) {
    SCOPED_TRACE(text);
    fresh();
    serve(text);
    EXPECT_TRUE(check());
    expectInstalled();
    EXPECT_EQ(lastUpdate(), kStamp);
    EXPECT_EQ(acceptedStamp(), "");
  }
  // A value of only blank lines asks for nothing.
  trust({"  "});
  fresh();
  serve(answers[2]);
  EXPECT_TRUE(check());
  expectInstalled();
}

// A store that cannot tell what the installation trusts is no permission: the check refuses
// before it asks the server, with the reason on standard error and the "[E081]" error.
TEST_F(SignedUpdateNet, AStoreThatCannotBeReadRefusesTheCheck) {
  const std::string good = signedBody(main_, "main", {kStamp, digestLine(kNotes, kNewNotes)});
  const std::string unsignedAnswer =
      body({kStamp, line(kStamp, kNotes, std::to_string(kNewNotes.size()))}, "");
  const std::string garbage(8192, 'x');
  const struct {
    const char* name;
    std::function<void()> spoil;
    std::string reason;
  } cases[] = {
      {"the machine store damaged",
       [&] { std::ofstream(store("machine"), std::ios::binary | std::ios::trunc) << garbage; },
       "the machine store cannot be read ("},
      {"the accepted stamp in the user store damaged",
       [&] {
         REGISTRY().STORE().STRINGVAL(HKEY_CURRENT_USER,
                                      Text(UpdateSource::kConfigKey) + UpdateTrust::kStampValue,
                                      u"2026-12-01 00:00:00");
         registry::Registry::resetInstance();
         std::ofstream(store("user"), std::ios::binary | std::ios::trunc) << garbage;
       },
       "the user store cannot be read ("},
      {"an accepted stamp that is no stamp",
       [&] {
         REGISTRY().STORE().STRINGVAL(HKEY_LOCAL_MACHINE,
                                      Text(UpdateSource::kConfigKey) + UpdateTrust::kStampValue, u"gestern");
       },
       "the machine value UpdateAcceptedStamp holds no list stamp: \"gestern\""},
  };
  for (const auto& c : cases) {
    for (const std::string* served : {&good, &unsignedAnswer}) {
      SCOPED_TRACE(std::string(c.name) + (served == &good ? ", signed answer" : ", unsigned answer"));
      newStores();
      trust({trusted(main_, "main")});
      fresh();
      serve(*served);
      c.spoil();
      const int before = queries();
      std::string errors;
      EXPECT_FALSE(checkCapturing(errors));
      EXPECT_EQ(windows_.shown, std::vector<std::string>{kRefused});
      EXPECT_NE(errors.find("update answer refused: " + c.reason), std::string::npos) << errors;
      EXPECT_EQ(queries(), before);
      EXPECT_EQ(content("Apps/Notizen/Bin/Notizen.exe"), "old notes");
      registry::Registry::resetInstance();
    }
  }
  newStores();
}

// Another process commits to the machine store and then holds it locked past the store's busy
// timeout while the check runs: the check refuses, asks nothing and installs nothing. Once the
// lock is gone the same check installs.
TEST_F(SignedUpdateNet, AMachineStoreHeldLockedRefusesTheCheck) {
  trust({trusted(main_, "main")});
  for (const bool isSigned : {true, false}) {
    SCOPED_TRACE(isSigned ? "signed answer" : "unsigned answer");
    fresh();
    serve(isSigned ? signedBody(main_, "main", {kStamp, digestLine(kNotes, kNewNotes)})
                   : body({kStamp, line(kStamp, kNotes, std::to_string(kNewNotes.size()))}, ""));
    vix::testing::ChildProcess::Options options;
    options.arguments = {"-cmd",
                         "BEGIN IMMEDIATE; CREATE TABLE commit_probe(x); DROP TABLE commit_probe; COMMIT; "
                         "BEGIN EXCLUSIVE; CREATE TABLE held(x); SELECT 'locked';",
                         store("machine")};
    options.input = vix::testing::ChildProcess::Stream::Pipe;
    options.output = vix::testing::ChildProcess::Stream::Pipe;
    options.errors = vix::testing::ChildProcess::Stream::Null;
    vix::testing::ChildProcess holder("/usr/bin/sqlite3", options);
    ASSERT_EQ(holder.line(std::chrono::seconds(20)), "locked");
    const int before = queries();
    std::string errors;
    EXPECT_FALSE(checkCapturing(errors));
    holder.closeInput();
    EXPECT_TRUE(holder.reap(std::chrono::seconds(20)));
    EXPECT_EQ(windows_.shown, std::vector<std::string>{kRefused});
    EXPECT_NE(errors.find("update answer refused: the machine store cannot be read (busy past its timeout)"),
              std::string::npos)
        << errors;
    EXPECT_EQ(queries(), before);
    expectNothingChanged();
  }
  fresh();
  serve(signedBody(main_, "main", {kStamp, digestLine(kNotes, kNewNotes)}));
  EXPECT_TRUE(check());
  expectInstalled();
}

// With keys trusted the server's "ERR:" words reach the user only when they are signed and
// valid; without keys they are shown as they come.
TEST_F(SignedUpdateNet, ErrorWordsNeedASignatureWhenKeysAreTrusted) {
  const std::string words = "Neue Version: http://example.invalid/fix.exe";
  const std::string shown = "error: Beim Versuch Updates zu empfangen ist ein Fehler aufgetreten: \r\n\r\n";
  const std::string errAnswer = "ERR:" + words + "\r\nEXPIRES = " + inDays(7) + "\r\n";
  const struct {
    const char* name;
    bool keys;
    std::string answer;
    std::string dialog;
    std::string reason;  // on standard error
  } cases[] = {
      {"unsigned", true, "ERR:" + words, kRefused, "the answer has no SIGNATURE line"},
      {"signed by a key nobody trusts", true, sign::signAnswer(errAnswer, stranger_, "stranger"), kRefused,
       "not trusted"},
      {"signed but expired", true,
       sign::signAnswer("ERR:" + words + "\r\nEXPIRES = 2026-01-01 00:00:00\r\n", main_, "main"), kRefused,
       "expired"},
      {"signed", true, sign::signAnswer(errAnswer, main_, "main"), shown + words + " [E078]", ""},
      {"without keys", false, "ERR:" + words, shown + words + " [E078]", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    newStores();
    if (c.keys) trust({trusted(main_, "main")});
    fresh();
    serve(c.answer);
    std::string errors;
    EXPECT_FALSE(checkCapturing(errors));
    EXPECT_EQ(windows_.shown, std::vector<std::string>{c.dialog});
    if (!c.reason.empty()) {
      EXPECT_NE(errors.find("update answer refused: "), std::string::npos) << errors;
      EXPECT_NE(errors.find(c.reason), std::string::npos) << errors;
    }
    EXPECT_EQ(fileRequests(), 0);
    expectNothingChanged();
  }
}

// A size the download cannot take (negative, 2 GiB and more, beyond the range of a number) makes
// its line a failed download, asked about as one; sizes that add up past 2 GiB are summed
// without overflow.
TEST_F(SignedUpdateNet, SizesTheDownloadCannotTakeAreFailedLines) {
  std::filesystem::create_directories(root_.at("files/Apps/Notizen/Hilfe"));
  served("Apps/Notizen/Hilfe/Hilfe.txt", "help, version 2");
  const std::string help = "Apps\\Notizen\\Hilfe\\Hilfe.txt";
  const struct {
    const char* name;
    std::vector<std::string> sizes;  // of the notes' lines, each its own file
    bool quiet;
  } cases[] = {
      {"2 GiB", {"2147483648"}, false},
      {"far past 2 GiB", {"99999999999999999999"}, false},
      {"beyond any number", {"2e1345"}, false},
      {"below any number", {"-2e1345"}, false},
      {"negative", {"-1"}, false},
      {"negative, quiet", {"-16"}, true},
      {"lines that add up past 2 GiB", {"2000000000", "2000000000", "2000000000"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fresh();
    file("Apps/Notizen/Hilfe/Hilfe.txt", "2026-12-01 00:00:00", "old help");
    std::vector<std::string> lines{kStamp};
    for (size_t i = 0; i < c.sizes.size(); ++i) {
      const std::string path =
          i == 0 ? std::string(kNotes) : "Apps\\Notizen\\Bin\\Extra" + std::to_string(i) + ".exe";
      if (i > 0) served("Apps/Notizen/Bin/Extra" + std::to_string(i) + ".exe", kNewNotes);
      lines.push_back(line(kStamp, path, c.sizes[i]));
    }
    lines.push_back(line(kStamp, help, "15"));
    serve(body(lines, ""));
    if (c.quiet) {
      starter_->SILENT = true;
      starter_->UPDATEMODE = 1;
    }
    windows_.answers.assign(c.sizes.size() + 1, 6);
    std::string errors;
    EXPECT_TRUE(checkCapturing(errors));
    EXPECT_EQ(content("Apps/Notizen/Bin/Notizen.exe"), "old notes");
    EXPECT_EQ(content("Apps/Notizen/Hilfe/Hilfe.txt"), "help, version 2");
    EXPECT_EQ(lastUpdate(), kLast);
    EXPECT_FALSE(exists("_update"));
    size_t failed = 0;
    for (const std::string& dialog : windows_.shown) {
      if (dialog.find("Download fehlgeschlagen") != std::string::npos &&
          dialog.find("[E080]") != std::string::npos)
        ++failed;
    }
    EXPECT_EQ(failed, c.quiet ? 0 : c.sizes.size()) << ::testing::PrintToString(windows_.shown);
    if (c.sizes[0].find_first_of("-e") != std::string::npos || c.sizes[0].size() > 10 ||
        c.sizes[0] == "2147483648") {
      EXPECT_NE(errors.find("update file not fetched (its size is negative or 2147483648 bytes or more): " +
                            std::string(kNotes)),
                std::string::npos)
          << errors;
      EXPECT_EQ(fileRequests(), 0);
    }
  }
}

// The answer is held in memory: one past the bound is no answer ("[E076]"), and nothing of
// it is used.
TEST_F(SignedUpdateNet, AnAnswerPastTheBoundIsNoAnswer) {
  std::string large = "# " + std::string(100, '-') + "\r\n";
  std::string padding;
  while (padding.size() < 17000000) padding += large;
  serve(body({kStamp, line(kStamp, kNotes, std::to_string(kNewNotes.size())), padding}, ""));
  std::string errors;
  EXPECT_FALSE(checkCapturing(errors));
  ASSERT_EQ(windows_.shown.size(), 1u);
  EXPECT_NE(windows_.shown[0].find("[E076]"), std::string::npos) << windows_.shown[0];
  EXPECT_EQ(fileRequests(), 0);
  expectNothingChanged();
  EXPECT_NE(errors.find("larger than 16777216 bytes"), std::string::npos) << errors.substr(0, 2000);

  // An answer of 20,000 lines is far below it.
  std::vector<std::string> lines{kStamp, line(kStamp, kNotes, std::to_string(kNewNotes.size()))};
  for (int i = 0; i < 20000; ++i) lines.push_back("# " + std::string(80, 'x'));
  fresh();
  serve(body(lines, ""));
  EXPECT_TRUE(check());
  expectInstalled();
}

}  // namespace
