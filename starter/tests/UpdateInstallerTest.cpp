// The update installation: the confirmation, the downloads into "_update\", the copies over
// the installation (the starter under a new numbered name), the failures that keep
// "LastUpdateCheck", the aborts, quiet mode, and hostile file lines that must never write
// outside the suite.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <regex>

#include "starter/tests/UpdateFixture.h"
#include "starter/update/UpdateInstaller.h"
#include "testing/SmallDisk.h"

using namespace vix;

using namespace vix::starter;
using vix::testing::UpdateSandbox;

namespace {

// The download address the served answer names; offer() builds each file's address from it, so the
// fake's keys match the addresses the tests expect the installer to ask for.
constexpr const char* kBase = "https://dl.test/files/";
// The list stamp, served as the answer's fourth line and, by default, as each file line's stamp;
// after a complete installation it becomes LastUpdateCheck and each installed file's stamp.
constexpr const char* kStamp = "2026-12-10 08:00:00";
// The start of the confirmation question as the fake window records it; tests append the file
// count, the formatted total size and the closing question.
const std::string kConfirm = "message 4 Update verfügbar! QUESTION: Es sind insgesamt für ";

// Starts each test with LastUpdateCheck on an earlier stamp and one scripted window answer, 6, the
// yes that confirms; a test that needs more questions replaces the whole answer list.
class UpdateInstall : public UpdateSandbox {
 protected:
  void SetUp() override {
    UpdateSandbox::SetUp();
    // The earlier stamp lets each test tell a completed update, which stores kStamp, from a failed
    // one, which keeps this value.
    lastUpdate(u"2026-11-01 00:00:00");
    windows_.answers = {6};
  }
  // An answer with the download address, credentials and pLines after the list stamp.
  void serve(const std::vector<std::string>& pLines, const std::string& pUrl = kBase) {
    // The answer's first four lines are the address, the user name, the password and the list
    // stamp, in that order; file lines follow. The download calls later carry "kunde" and "pw"
    // from here.
    std::vector<std::string> lines = {"URL=" + pUrl, "USERNAME=kunde", "PASSWORD=pw", kStamp};
    lines.insert(lines.end(), pLines.begin(), pLines.end());
    // Stored as the fake's HTTPS answer, so the list query, call 0 in download_->calls, receives
    // these lines.
    download_->httpsAnswer = answer(lines);
  }
  // A file the server offers at pPath (backslashes) with pContent.
  std::string offer(const std::string& pPath, const std::string& pContent,
                    const std::string& pStamp = kStamp) {
    std::string address = std::string(kBase) + pPath;
    std::replace(address.begin(), address.end(), '\\', '/');
    download_->files[address] = pContent;
    // The line's size is the content's byte count, so "new notes" gives "9"; these sizes add up to
    // the total in the confirmation.
    return line(pStamp, pPath, std::to_string(pContent.size()));
  }
  // Sorted names of everything in the starter's Bin folder, so a test can pick out the numbered
  // starter the update added beside the existing VixStarter-1.exe.
  std::vector<std::string> starters() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder_.at("suite/Apps/Starter/Bin"))) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  // The address of each recorded download in call order; index 0 is the list query.
  std::vector<std::string> urls() {
    std::vector<std::string> result;
    for (const auto& call : download_->calls) result.push_back(call.url);
    return result;
  }
};

TEST_F(UpdateInstall, InstallsAFileAndANewStarter) {
  serve({offer("Apps\\Notizen\\Bin\\Notizen.exe", "new notes"),
         offer("APPS\\STARTER\\BIN\\VIXSTARTER.EXE", "new starter"),
         offer("Apps\\Notizen\\Hilfe.txt", "help")});
  EXPECT_TRUE(check());

  // The total is 9 + 11 + 4 = 24 bytes, the lengths of the three contents, shown in the text
  // FILETOOL().SIZEFORMAT gives for it.
  EXPECT_EQ(windows_.shown,
            (std::vector<std::string>{
                kConfirm + "3 Dateien Aktualisierungen verfügbar. Die Gesamtgröße des Updates beträgt " +
                toUtf8(FILETOOL().SIZEFORMAT(9 + 11 + 4)) + ". Wollen Sie das Update jetzt installieren?"}));
  // Each installed file carries the served content and the stamp from its file line.
  EXPECT_EQ(content("Apps/Notizen/Bin/Notizen.exe"), "new notes");
  EXPECT_EQ(stampOf("Apps/Notizen/Bin/Notizen.exe"), kStamp);
  EXPECT_EQ(content("Apps/Notizen/Hilfe.txt"), "help");
  EXPECT_EQ(stampOf("Apps/Notizen/Hilfe.txt"), kStamp);

  const std::vector<std::string> names = starters();
  ASSERT_EQ(names.size(), 2u);
  // The new starter is whichever of the two names is not the old one, so the test does not depend
  // on which number the installer chose.
  const std::string added = names[0] == "VixStarter-1.exe" ? names[1] : names[0];
  EXPECT_TRUE(std::regex_match(added, std::regex("VixStarter-[0-9]{1,3}\\.exe"))) << added;
  EXPECT_EQ(content("Apps/Starter/Bin/VixStarter-1.exe"), "old starter");
  EXPECT_EQ(content("Apps/Starter/Bin/" + added), "new starter");
  // The server's upper-case starter name never lands on disk; the new starter exists only under
  // its numbered name.
  EXPECT_FALSE(exists("Apps/Starter/Bin/VIXSTARTER.EXE"));

  // The new starter and the .exe under Bin both end up with the owner's execute bit.
  struct stat status {};
  ASSERT_EQ(::stat(folder_.at("suite/Apps/Starter/Bin/" + added).c_str(), &status), 0);
  EXPECT_NE(status.st_mode & S_IXUSR, 0u);
  ASSERT_EQ(::stat(folder_.at("suite/Apps/Notizen/Bin/Notizen.exe").c_str(), &status), 0);
  EXPECT_NE(status.st_mode & S_IXUSR, 0u);

  // After success the update folder is gone and LastUpdateCheck holds the answer's list stamp.
  EXPECT_FALSE(exists("_update"));
  EXPECT_EQ(lastUpdate(), kStamp);

  // the query, then the three files with their counters and the answer's credentials
  ASSERT_EQ(download_->calls.size(), 4u);
  // calls[0] is the list query, so calls[1] is the first file download.
  const auto& first = download_->calls[1];
  EXPECT_EQ(first.url, "https://dl.test/files/Apps/Notizen/Bin/Notizen.exe");
  // Each file is fetched into the suite's "_update" folder, at its Windows-form path under that
  // folder.
  EXPECT_EQ(first.local, toUtf8(win("suite")) + "\\_update\\Apps\\Notizen\\Bin\\Notizen.exe");
  EXPECT_EQ(toUtf8(starterStamp(first.date)), kStamp);
  EXPECT_FALSE(first.hidden);
  EXPECT_EQ(first.user, "kunde");
  EXPECT_EQ(first.password, "pw");
  EXPECT_EQ(first.plain, "Apps\\Notizen\\Bin\\Notizen.exe");
  // For each file: its size, its number, the file total, the bytes before it and the byte total.
  // The second file gives 11, 2, 3, 9, 24 and the third 4, 3, 3, 20 (9 + 11), 24.
  std::vector<std::array<int, 5>> counters;
  for (size_t i = 1; i < download_->calls.size(); ++i) {
    const auto& c = download_->calls[i];
    counters.push_back({c.size, c.fileCur, c.filesTotal, c.sizeCur, c.sizeTotal});
  }
  EXPECT_EQ(counters,
            (std::vector<std::array<int, 5>>{{9, 1, 3, 0, 24}, {11, 2, 3, 9, 24}, {4, 3, 3, 20, 24}}));
  EXPECT_GE(download_->closes, 2);
  // The installation's progress window is titled with the file count, here 3.
  EXPECT_EQ(progress_->opened.back(), "Installiere: Aktualisierungen werden installiert (3)");
}

TEST_F(UpdateInstall, ANewStarterBringsItsWindowModuleBesideTheOlderOnes) {
  // An older window module already in Bin keeps its name and content after the update.
  file("Apps/Starter/Bin/libvixstarterui-1.0.0-old.so", "2026-12-01 00:00:00", "old windows");
  // The upper-case module directly in Bin is installed under its lower-cased name; the same kind
  // of name in Bin\Sub keeps its case.
  serve({offer("APPS\\STARTER\\BIN\\VIXSTARTER.EXE", "new starter"),
         offer("APPS\\STARTER\\BIN\\LIBVIXSTARTERUI-1.0.1-20270101-AB12CD.SO", "new windows"),
         offer("Apps\\Starter\\Bin\\Sub\\LIBVIXSTARTERUI-X.SO", "not a module")});
  EXPECT_TRUE(check());
  EXPECT_EQ(content("Apps/Starter/Bin/libvixstarterui-1.0.1-20270101-ab12cd.so"), "new windows");
  EXPECT_FALSE(exists("Apps/Starter/Bin/LIBVIXSTARTERUI-1.0.1-20270101-AB12CD.SO"));
  EXPECT_EQ(content("Apps/Starter/Bin/libvixstarterui-1.0.0-old.so"), "old windows");
  // Only a module beside the starters is named anew.
  EXPECT_EQ(content("Apps/Starter/Bin/Sub/LIBVIXSTARTERUI-X.SO"), "not a module");
  // starters() also lists the modules, so only names starting "VixStarter-" are counted: the old
  // starter and the new one.
  const std::vector<std::string> names = starters();
  EXPECT_EQ(std::count_if(names.begin(), names.end(),
                          [](const std::string& pName) { return pName.rfind("VixStarter-", 0) == 0; }),
            2);
}

// The execute bit follows the name: the new .exe gets S_IXUSR, while the .txt gets none of the
// three execute bits (0111).
TEST_F(UpdateInstall, ANewFileGetsExecutePermissionByItsName) {
  serve({offer("Apps\\Notizen\\Bin\\Neu.exe", "x"), offer("Apps\\Notizen\\Neu.txt", "y")});
  EXPECT_TRUE(check());
  struct stat status {};
  ASSERT_EQ(::stat(folder_.at("suite/Apps/Notizen/Bin/Neu.exe").c_str(), &status), 0);
  EXPECT_NE(status.st_mode & S_IXUSR, 0u);
  ASSERT_EQ(::stat(folder_.at("suite/Apps/Notizen/Neu.txt").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0111, 0u);
}

// A killed earlier update left its copy beside the program; the next update clears it, and a
// file whose name reaches the name limit is installed.
TEST_F(UpdateInstall, LongNamesAreInstalledAndAKilledUpdatesCopyIsCleared) {
  // 251 letters plus ".txt" make a name of 255 characters.
  const std::string longest = std::string(251, 'N') + ".txt";
  // A leftover named like an unfinished copy of Notizen.exe, placed beside it before the run;
  // installing Notizen.exe must remove it.
  const std::string leftover = ".Notizen.exe.~vixcopy-00000000000000ab.tmp~";
  std::filesystem::create_directories(folder_.at("suite/Apps/Notizen/Bin"));
  std::ofstream(folder_.at("suite/Apps/Notizen/Bin/" + leftover)) << "half a copy";
  serve({offer("Apps\\Notizen\\Bin\\Notizen.exe", "neu"), offer("Apps\\Notizen\\Bin\\" + longest, "lang")});
  EXPECT_TRUE(check());
  EXPECT_EQ(content("Apps/Notizen/Bin/Notizen.exe"), "neu");
  EXPECT_EQ(content("Apps/Notizen/Bin/" + longest), "lang");
  EXPECT_FALSE(std::filesystem::exists(folder_.at("suite/Apps/Notizen/Bin/" + leftover)));
}

TEST_F(UpdateInstall, BuildsAddressesWithSingleSlashes) {
  // Backslashes in the path become slashes and are appended to the base.
  EXPECT_EQ(UpdateInstaller::downloadAddress(u"https://h.test/dl/", u"APPS\\X\\Bin\\a.exe"),
            u"https://h.test/dl/APPS/X/Bin/a.exe");
  // A leading backslash in the path does not double the base's trailing slash, and a doubled
  // backslash inside the path becomes one slash.
  EXPECT_EQ(UpdateInstaller::downloadAddress(u"https://h.test/dl/", u"\\APPS\\\\a.exe"),
            u"https://h.test/dl/APPS/a.exe");
  // one pass of each replacement, as the address has always been made
  EXPECT_EQ(UpdateInstaller::downloadAddress(u"http://h.test/dl//", u"\\a.exe"), u"http://h.test/dl//a.exe");
  EXPECT_EQ(UpdateInstaller::downloadAddress(u"/", u"APPS\\a.exe"), u"/APPS/a.exe");
}

TEST_F(UpdateInstall, AFetchedFileCountsInTheFilesButNotInTheSize) {
  // A copy with the line's stamp already waits in "_update".
  file("_update/Apps/Notizen/Bin/Waiting.exe", kStamp, "waiting");
  download_->files["https://dl.test/files/Apps/Notizen/Bin/Waiting.exe"] = "waiting";
  // The waiting file's line claims 5000 bytes, yet the confirmation counts 2 files and only the 3
  // bytes of "abc".
  serve({line(kStamp, "Apps\\Notizen\\Bin\\Waiting.exe", "5000"), offer("Apps\\Notizen\\a.txt", "abc")});
  EXPECT_TRUE(check());
  ASSERT_EQ(windows_.shown.size(), 1u);
  EXPECT_EQ(windows_.shown[0], kConfirm +
                                   "2 Dateien Aktualisierungen verfügbar. Die Gesamtgröße des Updates "
                                   "beträgt " +
                                   toUtf8(FILETOOL().SIZEFORMAT(3)) +
                                   ". Wollen Sie das Update jetzt installieren?");
  // a fetched file is asked for again like every other
  EXPECT_EQ(urls()[1], "https://dl.test/files/Apps/Notizen/Bin/Waiting.exe");
  EXPECT_EQ(content("Apps/Notizen/Bin/Waiting.exe"), "waiting");
  EXPECT_EQ(lastUpdate(), kStamp);
}

// Both 7 and 0 decline the confirmation. Each pass expects check() to fail, "_update" (including
// the waiting file) to be removed, the old content to stay and only the list query to have been
// made.
TEST_F(UpdateInstall, DecliningTheConfirmationDeletesTheUpdateFolder) {
  file("_update/Apps/Notizen/Bin/Waiting.exe", kStamp, "waiting");
  serve({offer("Apps\\Notizen\\Bin\\Notizen.exe", "new")});
  for (const int32_t answerCode : {7, 0}) {
    windows_.answers = {answerCode};
    EXPECT_FALSE(check());
    EXPECT_FALSE(exists("_update"));
    EXPECT_EQ(content("Apps/Notizen/Bin/Notizen.exe"), "old notes");
    EXPECT_EQ(download_->calls.size(), 1u);
    download_->calls.clear();
  }
}

// A failed download: the E080 question; yes skips the file, no ends.
TEST_F(UpdateInstall, AFailedDownloadIsSkippedOrEndsTheUpdate) {
  // The E080 question for b.txt, naming its address and the local target under "_update".
  const std::string e080 =
      "message 4 Download fehlgeschlagen QUESTION: Beim Versuch das Update herunterzuladen ist ein Fehler "
      "aufgetreten. Überprüfen Sie Ihre Internetverbindung und versuchen Sie es ggf. später erneut! Datei: "
      "https://dl.test/files/Apps/Notizen/b.txt => " +
      toUtf8(win("suite")) +
      "\\_update\\Apps\\Notizen\\b.txt [E080] - Wollen Sie jetzt versuchen, zumindest die restlichen Updates "
      "zu "
      "installieren?";
  // quiet sets SILENT, answer is the reply to E080 and installed is whether a.txt and c.txt arrive
  // and check() succeeds.
  struct Row {
    bool quiet;
    int32_t answer;
    bool installed;
  };
  for (const Row& row :
       {Row{false, 6, true}, Row{false, 0, true}, Row{false, 7, false}, Row{true, 0, true}}) {
    SCOPED_TRACE(std::to_string(row.answer) + (row.quiet ? " quiet" : ""));
    std::filesystem::remove_all(folder_.at("suite/Apps/Notizen/a.txt"));
    std::filesystem::remove_all(folder_.at("suite/Apps/Notizen/c.txt"));
    windows_.shown.clear();
    download_->calls.clear();
    download_->files.clear();
    // b.txt has a file line but no file in the fake, so its download fails while a.txt and c.txt
    // are served.
    serve({offer("Apps\\Notizen\\a.txt", "A"), line(kStamp, "Apps\\Notizen\\b.txt", "1"),
           offer("Apps\\Notizen\\c.txt", "C")});
    // 6 confirms and the row's answer replies to E080.
    windows_.answers = {6, row.answer};
    newStarter();
    starter_->SILENT = row.quiet;
    starter_->UPDATEMODE = 1;
    EXPECT_EQ(check(), row.installed);
    if (row.quiet) {
      EXPECT_TRUE(windows_.shown.empty());
    } else {
      ASSERT_EQ(windows_.shown.size(), 2u);
      EXPECT_EQ(windows_.shown[1], e080);
    }
    EXPECT_EQ(exists("Apps/Notizen/a.txt"), row.installed);
    EXPECT_EQ(exists("Apps/Notizen/c.txt"), row.installed);
    EXPECT_FALSE(exists("Apps/Notizen/b.txt"));
    // "_update" is kept only when the update ended at the failed file.
    EXPECT_EQ(exists("_update"), !row.installed);
    // Going on gives the query plus all three downloads; ending at b.txt leaves c.txt unasked, 3
    // calls in all.
    EXPECT_EQ(urls().size(), row.installed ? 4u : 3u);
    // Even when the other files are installed, the failed file keeps LastUpdateCheck at its
    // earlier stamp.
    EXPECT_EQ(lastUpdate(), "2026-11-01 00:00:00");
  }
}

TEST_F(UpdateInstall, AnAbortInTheDownloadWindowEndsAtOnce) {
  serve({offer("Apps\\Notizen\\a.txt", "A"), offer("Apps\\Notizen\\b.txt", "B"),
         offer("Apps\\Notizen\\c.txt", "C")});
  // The fake reports an abort when b.txt is asked for.
  download_->abortAt = "https://dl.test/files/Apps/Notizen/b.txt";
  // A partial b.txt in "_update" that the abort must remove.
  file("_update/Apps/Notizen/b.txt", "2026-12-01 00:00:00", "partial");
  EXPECT_FALSE(check());
  EXPECT_EQ(windows_.shown.size(), 1u);  // the confirmation only
  // The query, a.txt and b.txt; c.txt is never asked for.
  EXPECT_EQ(urls().size(), 3u);
  // a.txt stays fetched in "_update" but is not installed.
  EXPECT_TRUE(exists("_update/Apps/Notizen/a.txt"));
  EXPECT_FALSE(exists("_update/Apps/Notizen/b.txt"));
  EXPECT_FALSE(exists("Apps/Notizen/a.txt"));
  EXPECT_GE(download_->closes, 2);
  EXPECT_EQ(lastUpdate(), "2026-11-01 00:00:00");
}

// An abort in the installation's progress dialog, by where it comes and what is answered.
TEST_F(UpdateInstall, AnAbortedInstallation) {
  const std::string question =
      "message 4 Sicher? QUESTION: Es wurden bereits ein oder mehrere Dateien aktualisiert! Wenn Sie jetzt "
      "abbrechen kann es sein, dass die Installation beschädigt wird! Wollen Sie trotzdem abbrechen?";
  struct Row {
    // The fake progress window reports the abort once the file number reaches this value.
    int from;  // the file number from which the dialog reports the abort
    bool quiet;
    std::vector<int32_t> answers;  // after the confirmation
    std::vector<bool> installed;
    bool result;
  };
  // An abort at the first file ends at once with nothing copied. A later abort asks the question
  // unless quiet: yes ends, no goes on, and in quiet mode the abort has no effect.
  const std::vector<Row> rows = {
      {1, false, {}, {false, false}, false},  // at the first file: nothing is copied
      {1, true, {}, {false, false}, false},   // also in quiet mode
      {2, false, {6}, {true, false}, false},  // later: yes ends
      {2, false, {7}, {true, true}, true},    // no goes on
      {2, true, {}, {true, true}, true},      // quiet: no effect
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.from) + (row.quiet ? " quiet" : ""));
    // Each row starts with no "_update", no installed files and a fresh progress fake that aborts
    // in the window titled "Installiere".
    std::filesystem::remove_all(folder_.at("suite/_update"));
    std::filesystem::remove_all(folder_.at("suite/Apps/Notizen/a.txt"));
    std::filesystem::remove_all(folder_.at("suite/Apps/Notizen/b.txt"));
    windows_.shown.clear();
    serve({offer("Apps\\Notizen\\a.txt", "A"), offer("Apps\\Notizen\\b.txt", "B")});
    progress_ = std::make_shared<vix::testing::FakeProgress>();
    progress_->abortFrom["Installiere"] = row.from;
    newStarter();
    lastUpdate(u"2026-11-01 00:00:00");
    starter_->SILENT = row.quiet;
    starter_->UPDATEMODE = 1;
    // 6 confirms; the row's answers reply to the abort question.
    windows_.answers = {6};
    windows_.answers.insert(windows_.answers.end(), row.answers.begin(), row.answers.end());
    EXPECT_EQ(check(), row.result);
    EXPECT_EQ(exists("Apps/Notizen/a.txt"), row.installed[0]);
    EXPECT_EQ(exists("Apps/Notizen/b.txt"), row.installed[1]);
    // "_update" stays exactly when check() fails, and b.txt, not yet copied, is still in it.
    EXPECT_EQ(exists("_update"), !row.result);
    if (!row.result) {
      EXPECT_TRUE(exists("_update/Apps/Notizen/b.txt"));
    }
    const size_t questions = std::count(windows_.shown.begin(), windows_.shown.end(), question);
    // Without quiet mode the question is asked once per scripted answer; in quiet mode never.
    EXPECT_EQ(questions, row.quiet ? 0u : row.answers.size());
    // The progress window is closed in every row.
    EXPECT_FALSE(progress_->open);
  }
}

TEST_F(UpdateInstall, AMissingUpdateCopyIsAFailure) {
  serve({offer("Apps\\Notizen\\a.txt", "A"), offer("Apps\\Notizen\\b.txt", "B")});
  // the second copy vanishes between the download and the installation
  download_->files["https://dl.test/files/Apps/Notizen/b.txt"] = "B";
  // Deletes b.txt from "_update" when the window titled "Installiere" opens, after the downloads
  // and before any copy.
  struct Vanishing : vix::testing::FakeProgress {
    std::string path;
    void openWindow(const Text& pText, const Text& pTitle, int32_t pMax) override {
      if (pTitle == u"Installiere") std::filesystem::remove(path);
      FakeProgress::openWindow(pText, pTitle, pMax);
    }
  };
  auto progress = std::make_shared<Vanishing>();
  progress->path = folder_.at("suite/_update/Apps/Notizen/b.txt");
  // The starter uses this progress window in place of the fixture's.
  starter_->setProgress(progress);
  // The vanished copy does not fail check(): a.txt is installed and "_update" removed, but
  // LastUpdateCheck keeps its earlier stamp.
  EXPECT_TRUE(check());
  EXPECT_TRUE(exists("Apps/Notizen/a.txt"));
  EXPECT_FALSE(exists("Apps/Notizen/b.txt"));
  EXPECT_FALSE(exists("_update"));
  EXPECT_EQ(lastUpdate(), "2026-11-01 00:00:00");
}

TEST_F(UpdateInstall, PlainHttpFileAddressesOnlyWhenAllowed) {
  for (const bool allow : {false, true}) {
    SCOPED_TRACE(allow);
    std::filesystem::remove_all(folder_.at("suite/Apps/Notizen/a.txt"));
    download_->calls.clear();
    download_->files = {{"http://dl.test/files/Apps/Notizen/a.txt", "A"}};
    // The answer names a plain "http" address without a trailing slash; the fake serves the file
    // under the address with one slash after "files".
    serve({line(kStamp, "Apps\\Notizen\\a.txt", "1")}, "http://dl.test/files");
    // The machine value UpdateAllowHttp decides whether a plain-http file address may be used.
    machine(u"UpdateAllowHttp", allow ? u"1" : u"0");
    newStarter();
    starter_->SILENT = true;
    starter_->UPDATEMODE = 1;
    // check() succeeds either way. When refused, only the query is made, nothing is installed and
    // LastUpdateCheck stays; when allowed, the file is fetched and kStamp is recorded.
    EXPECT_TRUE(check());
    EXPECT_EQ(exists("Apps/Notizen/a.txt"), allow);
    EXPECT_EQ(urls().size(), allow ? 2u : 1u);
    EXPECT_EQ(lastUpdate(), allow ? kStamp : "2026-11-01 00:00:00");
    // Resets the stamp for the next pass.
    lastUpdate(u"2026-11-01 00:00:00");
  }
}

TEST_F(UpdateInstall, WhenEveryStarterNameIsTakenTheStarterIsAFailure) {
  // Takes every name VixStarter-0.exe to VixStarter-999.exe.
  for (int n = 0; n < 1000; ++n)
    touch("suite/Apps/Starter/Bin/VixStarter-" + std::to_string(n) + ".exe", "x");
  serve({offer("Apps\\Starter\\Bin\\VixStarter.exe", "new starter"), offer("Apps\\Notizen\\a.txt", "A")});
  // The starter that cannot be placed fails only itself: no numbered name is added or overwritten,
  // a.txt is installed, "_update" is removed, and LastUpdateCheck keeps its earlier stamp.
  EXPECT_TRUE(check());
  EXPECT_EQ(starters().size(), 1000u);
  EXPECT_EQ(content("Apps/Starter/Bin/VixStarter-1.exe"), "x");
  EXPECT_TRUE(exists("Apps/Notizen/a.txt"));
  EXPECT_FALSE(exists("_update"));
  EXPECT_EQ(lastUpdate(), "2026-11-01 00:00:00");
}

// A copy that cannot be made (the target is a folder): quiet mode tries 10 more times, a
// second apart; otherwise the retry question, where no at the first file ends.
TEST_F(UpdateInstall, ACopyThatKeepsFailing) {
  // A folder named like the offered file blocks its copy; its time is set 30 days back.
  setTime(make("suite/Apps/Notizen/Blockiert.txt"), -30 * 86400);
  const std::string retry =
      "message 4 Sicher? QUESTION: Die Datei '" + toUtf8(win("suite")) +
      "\\Apps\\Notizen\\Blockiert.txt' konnte nicht aktualisiert werden. Möglicherweise ist "
      "die Datei noch göffnet! Bitte schließen Sie alle offenen Programme. Wollen Sie es nun "
      "erneut veruschen?";
  serve({offer("Apps\\Notizen\\Blockiert.txt", "B"), offer("Apps\\Notizen\\a.txt", "A")});

  starter_->SILENT = true;
  starter_->UPDATEMODE = 1;
  EXPECT_TRUE(check());
  // In quiet mode the failed copy is retried 10 times, with no window, and the other file is still
  // installed.
  EXPECT_EQ(windows_.waited, 10);
  EXPECT_TRUE(windows_.shown.empty());
  EXPECT_TRUE(exists("Apps/Notizen/a.txt"));
  EXPECT_EQ(lastUpdate(), "2026-11-01 00:00:00");

  std::filesystem::remove(folder_.at("suite/Apps/Notizen/a.txt"));
  newStarter();
  // 6 confirms, two 6s retry and 7 at the first file ends, so the retry question is asked 3 times
  // and a.txt stays only in "_update".
  windows_.answers = {6, 6, 6, 7};  // confirm; retry, retry; no at the first file ends
  EXPECT_FALSE(check());
  EXPECT_EQ(std::count(windows_.shown.begin(), windows_.shown.end(), retry), 3);
  EXPECT_FALSE(exists("Apps/Notizen/a.txt"));
  EXPECT_TRUE(exists("_update/Apps/Notizen/a.txt"));
}

TEST_F(UpdateInstall, AFailedCopyAfterTheFirstFileAsksWhetherToAbort) {
  setTime(make("suite/Apps/Notizen/Blockiert.txt"), -30 * 86400);
  serve({offer("Apps\\Notizen\\a.txt", "A"), offer("Apps\\Notizen\\Blockiert.txt", "B"),
         offer("Apps\\Notizen\\c.txt", "C")});
  // After a.txt is installed, the blocked copy asks to retry (7, no), then whether to abort (6,
  // yes); c.txt is then never copied and stays in "_update".
  windows_.answers = {6, 7, 6};  // confirm; no retry; yes abort
  EXPECT_FALSE(check());
  EXPECT_TRUE(exists("Apps/Notizen/a.txt"));
  EXPECT_FALSE(exists("Apps/Notizen/c.txt"));
  EXPECT_TRUE(exists("_update/Apps/Notizen/c.txt"));
}

// The retry question and the abort question after its no, closed without a button (a dialog
// script with no line left): the installation ends there, each asked once, as an abort ends it.
TEST_F(UpdateInstall, AQuestionClosedWithoutAButtonEndsTheInstallation) {
  const std::string retry = "message 4 Sicher? QUESTION: Die Datei '" + toUtf8(win("suite")) +
                            "\\Apps\\Notizen\\Blockiert.txt' konnte nicht aktualisiert werden.";
  const std::string abort =
      "message 4 Sicher? QUESTION: Es wurden bereits ein oder mehrere Dateien aktualisiert!";
  const struct {
    const char* name;
    // blockedFirst: the blocked file leads the list; otherwise a.txt is installed before it.
    bool blockedFirst;            // the file that cannot be copied is the first one
    std::deque<int32_t> answers;  // the rest are closed without a button
    int retries, aborts;          // questions asked
  } rows[] = {
      {"the retry question at the first file", true, {6}, 1, 0},
      {"the retry question after the first file", false, {6}, 1, 0},
      {"the abort question after a no", false, {6, 7}, 1, 1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    std::filesystem::remove_all(folder_.at("suite/Apps/Notizen"));
    std::filesystem::remove_all(folder_.at("suite/_update"));
    setTime(make("suite/Apps/Notizen/Blockiert.txt"), -30 * 86400);
    std::vector<std::string> lines = {offer("Apps\\Notizen\\Blockiert.txt", "B"),
                                      offer("Apps\\Notizen\\c.txt", "C")};
    if (!row.blockedFirst) lines.insert(lines.begin(), offer("Apps\\Notizen\\a.txt", "A"));
    serve(lines);
    newStarter();
    windows_.shown.clear();
    // Once the scripted answers run out, each further question is closed without a button.
    windows_.answers = row.answers;
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(check());
    const std::string errors = ::testing::internal::GetCapturedStderr();
    // Counts shown texts that start with pStart.
    const auto asked = [&](const std::string& pStart) {
      return std::count_if(windows_.shown.begin(), windows_.shown.end(),
                           [&](const std::string& pShown) { return pShown.rfind(pStart, 0) == 0; });
    };
    EXPECT_EQ(asked(retry), row.retries);
    EXPECT_EQ(asked(abort), row.aborts);
    EXPECT_FALSE(progress_->open);
    EXPECT_EQ(exists("Apps/Notizen/a.txt"), !row.blockedFirst);
    EXPECT_FALSE(exists("Apps/Notizen/c.txt"));
    EXPECT_TRUE(exists("_update/Apps/Notizen/c.txt"));
    // Before the question, the reason the copy failed.
    EXPECT_NE(errors.find("VixStarter: update file not installed: "), std::string::npos) << errors;
    EXPECT_EQ(lastUpdate(), "2026-11-01 00:00:00");
  }
}

// An update file that cannot be installed on a full disk says so on standard error before
// the question: the copy's disk is a small tmpfs with no room left.
TEST_F(UpdateInstall, AFileThatCannotBeInstalledOnAFullDiskNamesTheReason) {
  const std::string bin = folder_.at("suite/Apps/Notizen/Bin");
  std::filesystem::create_directories(bin);
  // 64 KiB of content, twice the 32 KiB disk mounted on Bin.
  serve({offer("Apps\\Notizen\\Bin\\Notizen.exe", std::string(64 * 1024, 'n'))});
  const std::string errorsFile = folder_.at("errors.txt"), shownFile = folder_.at("shown.txt");
  std::string skip;
  // A 32 KiB tmpfs on Bin. run() executes the lambda and fills skip with a reason when the disk
  // cannot be used, in which case the test is skipped.
  const vix::testing::SmallDisk disk(bin, "size=32k");
  const int rc = disk.run(
      [&] {
        // Leaves no free room, so the copy into Bin fails.
        disk.fill();
        // Standard error and the shown texts go to files and the lambda returns a code (2 and 3
        // mark failures), because the assertions run after run() returns.
        if (!std::freopen(errorsFile.c_str(), "w", stderr)) return 2;
        windows_.answers = {6, 7};  // confirm; no retry at the first file ends
        const bool installed = check();
        std::fflush(stderr);
        std::ofstream shown(shownFile);
        for (const std::string& line : windows_.shown) shown << line << "\n";
        return installed ? 3 : 0;
      },
      &skip);
  if (!skip.empty()) GTEST_SKIP() << skip;
  EXPECT_EQ(rc, 0);
  const std::string errors = vix::testing::readFile(errorsFile);
  // The message names the target in Windows form and, after "Disk full:", a path inside the
  // mounted Bin.
  EXPECT_NE(errors.find("VixStarter: update file not installed: " + toUtf8(win("suite")) +
                        "\\Apps\\Notizen\\Bin\\Notizen.exe (Disk full: " + bin + "/"),
            std::string::npos)
      << errors;
  EXPECT_NE(vix::testing::readFile(shownFile).find("Notizen.exe' konnte nicht aktualisiert werden."),
            std::string::npos);
}

TEST_F(UpdateInstall, TheUpdateFolderCannotBeMade) {
  // A file named "_update" keeps the update folder from being made.
  touch("suite/_update", "a file in the way");
  serve({offer("Apps\\Notizen\\a.txt", "A")});
  windows_.answers = {6};
  EXPECT_FALSE(check());
  EXPECT_EQ(windows_.shown.back(),
            "error: Der temporäre Ordner für die Aktualisierung konnte nicht angelegt werden! Möglicherweise "
            "verfügen Sie nicht über die erforderlichen Berechtigungen! [E079]");
  // After the E079 error nothing is downloaded beyond the list query.
  EXPECT_EQ(urls().size(), 1u);
}

// Hostile file lines: whatever the server names, nothing is fetched or written outside the
// suite root.
TEST_F(UpdateInstall, HostileFileLinesNeverWriteOutsideTheSuite) {
  // A folder beside the suite that must still be empty after the run.
  make("outside");
  // Parent steps, rooted and drive paths, forward slashes, a trailing dot or space, a control
  // character, a colon, a final "..", and a trailing backslash.
  const std::vector<std::string> hostile = {
      "..\\outside\\a.txt",       "Apps\\..\\..\\outside\\b.txt",
      "\\outside\\c.txt",         "Z:\\tmp\\d.txt",
      "Apps/../../outside/e.txt", "Apps\\Notizen\\\\..\\f.txt",
      "Apps\\Notizen\\g.txt.",    "Apps\\Notizen\\h.txt ",
      "Apps\\Notizen\\i\001.txt", "Apps\\Notizen\\j:stream",
      "Apps\\Notizen\\..",        "Apps\\Notizen\\",
  };
  std::vector<std::string> lines;
  for (const std::string& path : hostile) lines.push_back(offer(path, "evil"));
  lines.push_back(offer("Apps\\Notizen\\gut.txt", "good"));
  serve(lines);
  starter_->SILENT = true;
  starter_->UPDATEMODE = 1;
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(check());
  const std::string log = ::testing::internal::GetCapturedStderr();
  // Only the query and gut.txt are fetched; no hostile line leads to a download.
  EXPECT_EQ(urls(), (std::vector<std::string>{urls()[0], "https://dl.test/files/Apps/Notizen/gut.txt"}));
  EXPECT_TRUE(std::filesystem::is_empty(folder_.at("outside")));
  EXPECT_EQ(content("Apps/Notizen/gut.txt"), "good");
  // The log starts with the note and has one line per hostile entry, 12 in all.
  EXPECT_EQ(log.rfind("VixStarter: update line not used (", 0), 0u) << log;
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), static_cast<long>(hostile.size()));
  // Refused lines do not count as failures: check() succeeds and kStamp is recorded.
  EXPECT_EQ(lastUpdate(), kStamp);
}

}  // namespace
