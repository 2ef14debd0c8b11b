// The update check: the answer format, the path rule of file lines, the query address and
// its fallback, the choice of the needed files, and the ways the check ends before the
// installation, with a download driver that answers from a table.
#include <gtest/gtest.h>

#include "starter/tests/UpdateFixture.h"
#include "starter/update/UpdateList.h"

using namespace vix;

using namespace vix::starter;
using vix::testing::ProcessEnded;
using vix::testing::UpdateSandbox;

namespace {

// Converts each Text to UTF-8 so that whole vectors can be compared with EXPECT_EQ and are printed
// readably when a row fails.
std::vector<std::string> utf8(const std::vector<Text>& pTexts) {
  std::vector<std::string> result;
  for (const Text& t : pTexts) result.push_back(toUtf8(t));
  return result;
}

TEST(UpdateList, ReadsKeyLinesCommentsAndFileLines) {
  struct Row {
    const char* answer;
    const char* url;
    const char* user;
    const char* password;
    std::vector<std::string> files;
  };
  const Row rows[] = {
      // blanks around "=", a comment, a stamp: the address gets its trailing slash
      {"URL = https://h/dl\r\n# ein Kommentar\r\n2026-12-02 10:00:00\r\n",
       "https://h/dl/",
       "",
       "",
       {"2026-12-02 10:00:00", ""}},
      // keys in any case; a later line wins; an address that ends with "/" keeps one
      {"url=https://a/\r\nUserName=u1\r\nURL=https://b/x/\r\npassword = geheim \r\n",
       "https://b/x/",
       "u1",
       "geheim",
       {""}},
      // a "#" line with "=" is a key line whose key is ignored; no address gives "/"
      {"#URL=https://evil/\r\nS\r\n", "/", "", "", {"S", ""}},
      // empty lines are passed over; a lone LF does not split; the value keeps later "="
      {"\r\n\r\nA\nB\r\nPASSWORD=a=b\r\n\tx\r\n", "/", "", "a=b", {"A\nB", "\tx", ""}},
      {"", "/", "", "", {""}},
  };
  // SCOPED_TRACE attaches the raw answer to any failure, so the failing row can be identified.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.answer);
    const UpdateList list = UpdateList::parse(fromUtf8(row.answer));
    EXPECT_EQ(toUtf8(list.url), row.url);
    EXPECT_EQ(toUtf8(list.userName), row.user);
    EXPECT_EQ(toUtf8(list.password), row.password);
    EXPECT_EQ(utf8(list.files), row.files);
  }
}

// splitLine cuts at tabs into stamp, path and size. A fourth field does not end up in size, which
// stays "123". A line with only two fields gets an empty size.
TEST(UpdateList, SplitsFileLinesAtTabs) {
  const auto full = UpdateList::splitLine(u"2026-12-01 10:00:00\tApps\\X\\a.exe\t123\textra");
  EXPECT_EQ(full.stamp, u"2026-12-01 10:00:00");
  EXPECT_EQ(full.path, u"Apps\\X\\a.exe");
  EXPECT_EQ(full.size, u"123");
  const auto shortLine = UpdateList::splitLine(u"2026-12-01 10:00:00\tApps\\a.txt");
  EXPECT_EQ(shortLine.path, u"Apps\\a.txt");
  EXPECT_EQ(shortLine.size, u"");
}

// refusal returns empty text for a usable relative backslash path, which may contain blanks,
// non-ASCII letters or a dot-prefixed folder. It refuses empty paths, "..", rooted or drive paths,
// colons, forward slashes, empty segments, a trailing backslash, segments that end in a dot or
// blank, "..." and control characters including DEL.
TEST(UpdateList, PathsMustStayBelowTheSuiteRoot) {
  const std::pair<const char16_t*, bool> rows[] = {
      {u"Apps\\Notizen\\Bin\\Notizen.exe", true},
      {u"VixRoot.inf", true},
      {u"Apps\\Über Uns\\a b.txt", true},
      {u"Apps\\.hidden\\x.txt", true},
      {u"", false},
      {u"..\\outside.txt", false},
      {u"Apps\\..\\..\\outside.txt", false},
      {u"Apps\\x\\..", false},
      {u"\\etc\\passwd", false},
      {u"C:\\Windows\\x.dll", false},
      {u"Apps\\a:b", false},
      {u"Apps/../x", false},
      {u"Apps/x.txt", false},
      {u"Apps\\\\x.txt", false},
      {u"Apps\\x\\", false},
      {u"Apps\\x.", false},
      {u"Apps\\x \\y.txt", false},
      {u"Apps\\...\\y.txt", false},
      {u"Apps\\x\001.txt", false},
      {u"Apps\\x\n.txt", false},
      {u"Apps\\x\177.txt", false},
  };
  for (const auto& [path, usable] : rows) {
    SCOPED_TRACE(toUtf8(path));
    // Only emptiness is compared, so the wording of a refusal is free to change without breaking
    // this test.
    EXPECT_EQ(UpdateList::refusal(path).empty(), usable);
  }
}

// encode percent-encodes the UTF-8 bytes of every character except letters, digits and "-._~". For
// example, "ö" becomes %C3%B6, a blank becomes %20, "&" becomes %26 and "#" becomes %23. Because
// "=", "+", "/" and "?" are encoded too, a value cannot inject extra query parameters.
TEST(UpdateSource, EncodesQueryValuesAsUtf8) {
  EXPECT_EQ(UpdateSource::encode(u"Jörg & Co#1"), u"J%C3%B6rg%20%26%20Co%231");
  EXPECT_EQ(UpdateSource::encode(u"a-b.c_d~e"), u"a-b.c_d~e");
  EXPECT_EQ(UpdateSource::encode(u"x=1&beta=true"), u"x%3D1%26beta%3Dtrue");
  EXPECT_EQ(UpdateSource::encode(u"a+b/c?"), u"a%2Bb%2Fc%3F");

  // base(true) gives https and base(false) gives http. The serial "S/1" is sent as S%2F1, and an
  // empty domain still contributes "domain=".
  UpdateSource source;
  source.host = u"127.0.0.1:8443";
  source.serial = u"S/1";
  EXPECT_EQ(
      source.query(source.base(true), u"PC 1", u"anna", u"", 2, false),
      u"https://127.0.0.1:8443/update/updater.php?package=vixsuite&serial=S%2F1&computer=PC%201&user=anna"
      u"&domain=&version=2");
  // "&beta=true" is appended only when the last argument is true; otherwise the address ends at
  // the version.
  EXPECT_EQ(source.query(source.base(false), u"PC", u"u", u"DOM", 1, true),
            u"http://127.0.0.1:8443/update/updater.php?package=vixsuite&serial=S%2F1&computer=PC&user=u"
            u"&domain=DOM&version=1&beta=true");
}

// https passes in any letter case whatever allowHttp says. http passes only when allowHttp is set.
// Other schemes and relative addresses are always refused, which is why the loop checks both
// settings.
TEST(UpdateSource, PlainHttpOnlyWhenAllowed) {
  UpdateSource source;
  for (const bool allow : {false, true}) {
    source.allowHttp = allow;
    EXPECT_TRUE(source.allowed(u"https://h/x"));
    EXPECT_TRUE(source.allowed(u"HTTPS://h/x"));
    EXPECT_EQ(source.allowed(u"http://h/x"), allow);
    EXPECT_EQ(source.allowed(u"Http://h/x"), allow);
    EXPECT_FALSE(source.allowed(u"ftp://h/x"));
    EXPECT_FALSE(source.allowed(u"/x"));
    EXPECT_FALSE(source.allowed(u"file:///etc/passwd"));
  }
}

// Gives these tests UpdateSandbox's suite folders, registry values and fakes.
class UpdateCheck : public UpdateSandbox {};

// read takes host and serial from the machine hive written in SetUp. A stored "1", even with
// blanks around it, turns allowHttp on, while "0" or a word such as "yes" leaves it off.
TEST_F(UpdateCheck, ReadsTheServerSettingsFromTheMachineHive) {
  UpdateSource source = UpdateSource::read();
  EXPECT_EQ(source.host, u"updates.test");
  EXPECT_EQ(source.serial, u"SN 1");
  EXPECT_FALSE(source.allowHttp);
  for (const auto& [stored, allowed] :
       {std::pair{u"1", true}, {u" 1 ", true}, {u"0", false}, {u"yes", false}}) {
    machine(u"UpdateAllowHttp", stored);
    EXPECT_EQ(UpdateSource::read().allowHttp, allowed) << toUtf8(stored);
  }
  // A numeric 1 also turns the flag on, so read accepts both a string and a number.
  REGISTRY().STORE().LONGVAL(HKEY_LOCAL_MACHINE, Text(UpdateSource::kConfigKey) + u"UpdateAllowHttp", 1);
  EXPECT_TRUE(UpdateSource::read().allowHttp);
  // the user's hive does not count
  REGISTRY().STORE().LONGVAL(HKEY_LOCAL_MACHINE, Text(UpdateSource::kConfigKey) + u"UpdateAllowHttp", 0);
  // With the machine value set to 0, a "1" under the current user leaves allowHttp false, because
  // only HKEY_LOCAL_MACHINE is read.
  REGISTRY().STORE().STRINGVAL(HKEY_CURRENT_USER, Text(UpdateSource::kConfigKey) + u"UpdateAllowHttp", u"1");
  EXPECT_FALSE(UpdateSource::read().allowHttp);
}

// The folders below Apps are listed in upper case and sorted. Notizen and Starter come from SetUp,
// and Adressbuch comes from make.
TEST_F(UpdateCheck, ListsTheInstalledApplicationsInUpperCase) {
  make("suite/Apps/Adressbuch");
  EXPECT_EQ(utf8(UpdateChecker::localApplications()),
            (std::vector<std::string>{"ADRESSBUCH", "NOTIZEN", "STARTER"}));
}

// select blanks every line it drops and counts the ones it keeps. It drops lines whose stamp is
// unreadable or earlier than the last check, lines whose local file is dated at or after the stamp
// (the path comparison ignores case), and lines for applications that are not installed. A file
// already waiting in _update with the same stamp counts as fetched and adds no size, while an
// older waiting file is fetched again.
TEST_F(UpdateCheck, ChoosesTheNeededAndFetchedFiles) {
  // With the last check at 2026-11-01 00:00:00, Early (one second before) is dropped and AtLast
  // (exactly that time) is kept.
  lastUpdate(u"2026-11-01 00:00:00");
  file("Apps/Notizen/Bin/Older.exe", "2026-12-01 09:59:59");
  file("Apps/Notizen/Bin/Same.exe", "2026-12-01 10:00:00");
  file("Apps/Notizen/Bin/Newer.exe", "2026-12-01 10:00:01");
  file("_update/Apps/Notizen/Bin/Waiting.exe", "2026-12-01 10:00:00");
  file("_update/Apps/Notizen/Bin/Stale.exe", "2026-12-01 09:00:00");
  struct Row {
    std::string line;
    bool kept;
  };
  const std::vector<Row> rows = {
      {line("2026-12-01 10:00:00", "Apps\\Notizen\\Bin\\Older.exe", "100"), true},
      {line("2026-12-01 10:00:00", "Apps\\Notizen\\Bin\\Same.exe"), false},
      {line("2026-12-01 10:00:00", "APPS\\NOTIZEN\\BIN\\NEWER.EXE"), false},
      {line("2026-12-01 10:00:00", "Apps\\Notizen\\Bin\\Waiting.exe", "1000"), true},  // fetched: no size
      {line("2026-12-01 10:00:00", "Apps\\Notizen\\Bin\\Stale.exe", "20"), true},
      {line("2026-12-01 10:00:00", "Apps\\Notizen\\Bin\\Missing.exe", "abc"), true},  // no number: 0
      {line("2026-10-31 23:59:59", "Apps\\Notizen\\Bin\\Early.exe"), false},
      {line("2026-11-01 00:00:00", "Apps\\Notizen\\Bin\\AtLast.exe", "3"), true},
      {line("kein Datum", "Apps\\Notizen\\Bin\\Bad.exe"), false},
      {line("2026-12-01 10:00:00", "Apps\\Fremd\\Bin\\Fremd.exe"), false},
      {line("2026-12-01 10:00:00", "apps\\notizen\\bin\\klein.exe", "4"), true},
      {line("2026-12-01 10:00:00", "Apps\\liesmich.txt", "5"), true},
      {line("2026-12-01 10:00:00", "Apps\\Notizen\\..\\..\\x.exe"), false},
      {line("2026-12-01 10:00:00", "Libs\\Shared\\bin\\neu.dll", ""), true},
  };
  // The list is built by hand in the shape that parse produces: the stamp line, then the file
  // lines, then a trailing empty entry.
  UpdateList list;
  list.files.push_back(u"2026-12-01 10:00:00");
  for (const Row& row : rows) list.files.push_back(fromUtf8(row.line));
  list.files.emplace_back();

  UpdateChecker check(*starter_, windows_, *download_, *progress_);
  // Index i + 1 skips the stamp line at the front of the list.
  ASSERT_TRUE(check.select(list, UpdateChecker::localApplications()));
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(!list.files[i + 1].empty(), rows[i].kept) << rows[i].line;
  }
  // Seven lines are kept, and only Waiting counts as fetched. The total is 100 + 20 + 3 + 4 + 5 =
  // 132: Waiting's 1000 is left out, Missing's "abc" counts 0, and neu.dll's empty size counts 0.
  EXPECT_EQ(list.needed, 7);
  EXPECT_EQ(list.fetched, 1);
  EXPECT_EQ(list.totalSize, 100 + 20 + 3 + 4 + 5);
  // One progress window is opened, with a maximum of rows plus one, which is every entry after the
  // stamp including the trailing empty one.
  EXPECT_EQ(progress_->opened,
            (std::vector<std::string>{
                "Prüfe Dateien: Überprüfe, für welche Dateien Aktualisierungen vorliegen... (" +
                std::to_string(rows.size() + 1) + ")"}));
  EXPECT_FALSE(progress_->open);
}

// The fake dialog reports an abort once "Prüfe Dateien" reaches the value 2. The check then
// returns false without showing any window, and it closes the progress window.
TEST_F(UpdateCheck, AnAbortedSelectionEndsTheCheck) {
  download_->httpsAnswer = answer({"2026-12-01 10:00:00", line("2026-12-01 10:00:00", "Apps\\Neu.txt"),
                                   line("2026-12-01 10:00:00", "Apps\\Neu2.txt")});
  progress_->abortFrom["Prüfe Dateien"] = 2;
  EXPECT_FALSE(check());
  EXPECT_TRUE(windows_.shown.empty());
  EXPECT_FALSE(progress_->open);
  EXPECT_EQ(progress_->opened.size(), 1u);
}

// How the check ends before the installation, by the answer.
TEST_F(UpdateCheck, EndsByTheAnswer) {
  // This message is expected whenever no usable answer arrives: no answer, an empty answer, an
  // error page, or an http answer that is not allowed.
  const std::string noSource =
      "error: Beim Versuch Updates zu suchen ist ein Fehler aufgetreten. Die Update-Quelle scheint nicht "
      "korrekt zu "
      "sein [E076]";
  // This message is expected when the answer is read but nothing needs fetching.
  const std::string noUpdates =
      "message 0 Info : Es wurden keine Updates gefunden - Ihre Installation ist auf dem aktuellsten Stand";
  // queries is the number of download calls the check makes. folderKept says whether the waiting
  // file in _update survives.
  struct Row {
    const char* name;
    std::optional<std::string> https;
    std::optional<std::string> http;
    bool allowHttp;
    std::vector<std::string> shown;  // in normal mode; quiet mode shows nothing
    int queries;
    bool folderKept;
  };
  // When https gives no answer and http is allowed, a second query goes out over http. An "ERR:"
  // answer shows the server's text with E078. A stamp that is not later than the last check ends
  // silently and keeps _update. An unreadable stamp, no file lines or nothing needed show
  // noUpdates and remove the waiting file.
  const std::vector<Row> rows = {
      {"no answer", std::nullopt, std::nullopt, false, {noSource}, 1, true},
      {"no answer, http allowed", std::nullopt, std::nullopt, true, {noSource}, 2, true},
      {"empty answer", std::string(), std::nullopt, false, {noSource}, 1, true},
      {"http not allowed", std::nullopt, answer({"2026-12-20 10:00:00"}), false, {noSource}, 1, true},
      {"http allowed", std::nullopt, answer({"2026-12-20 10:00:00"}), true, {noUpdates}, 2, false},
      {"Error 404", "<html>Error 404 - Not Found</html>", std::nullopt, false, {noSource}, 1, true},
      {"ERR:",
       "ERR:Seriennummer unbekannt",
       std::nullopt,
       false,
       {"error: Beim Versuch Updates zu empfangen ist ein Fehler aufgetreten: \r\n\r\nSeriennummer unbekannt "
        "[E078]"},
       1,
       true},
      {"stamp not later",
       answer({"2026-11-01 00:00:00", line("2026-12-01 10:00:00", "Apps\\x.txt")}),
       std::nullopt,
       false,
       {},
       1,
       true},
      {"stamp earlier",
       answer({"2020-01-01 00:00:00", line("2026-12-01 10:00:00", "Apps\\x.txt")}),
       std::nullopt,
       false,
       {},
       1,
       true},
      {"stamp later, no file lines",
       answer({"URL = https://h/dl", "# Kommentar", "2026-11-02 00:00:00"}),
       std::nullopt,
       false,
       {noUpdates},
       1,
       false},
      {"no file-list line", answer({"URL=https://h/"}), std::nullopt, false, {noUpdates}, 1, false},
      {"invalid stamp",
       answer({"irgendwann", line("2020-01-01 00:00:00", "Apps\\x.txt")}),
       std::nullopt,
       false,
       {noUpdates},
       1,
       false},
      {"nothing needed",
       answer({"2026-12-01 10:00:00", line("2026-12-01 10:00:00", "Apps\\Fremd\\x.txt")}),
       std::nullopt,
       false,
       {noUpdates},
       1,
       false},
  };
  // Each row runs once normally and once quietly. Per pass, the last-check stamp, the http flag,
  // the waiting file, the download fake and the starter are all renewed, so that calls and windows
  // do not carry over between rows.
  for (const bool quiet : {false, true}) {
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(row.name) + (quiet ? " (quiet)" : ""));
      lastUpdate(u"2026-11-01 00:00:00");
      machine(u"UpdateAllowHttp", row.allowHttp ? u"1" : u"0");
      file("_update/Apps/Notizen/Bin/Waiting.exe", "2026-12-01 10:00:00");
      // download_ is replaced before newStarter so that the new starter receives this fake.
      download_ = std::make_shared<vix::testing::FakeDownload>();
      download_->httpsAnswer = row.https;
      download_->httpAnswer = row.http;
      windows_.shown.clear();
      newStarter();
      starter_->SILENT = quiet;
      starter_->UPDATEMODE = 1;
      EXPECT_FALSE(check());
      // In quiet mode (SILENT) nothing is shown on any of these paths.
      EXPECT_EQ(windows_.shown, quiet ? std::vector<std::string>{} : row.shown);
      EXPECT_EQ(static_cast<int>(download_->calls.size()), row.queries);
      EXPECT_EQ(exists("_update/Apps/Notizen/Bin/Waiting.exe"), row.folderKept);
      // None of these endings writes a new last-check stamp.
      EXPECT_EQ(lastUpdate(), "2026-11-01 00:00:00");
    }
  }
}

// USERDOMAIN is expected to appear, encoded, as the domain value, and gBeta adds beta=true. The
// default variant sends version=2, and the alt variant sends version=1.
TEST_F(UpdateCheck, QueriesHiddenWithEncodedValues) {
  ::setenv("USERDOMAIN", "Büro & Co", 1);
  gBeta = true;
  EXPECT_FALSE(check());
  ::unsetenv("USERDOMAIN");
  ASSERT_EQ(download_->calls.size(), 1u);
  const vix::testing::DownloadCall& call = download_->calls[0];
  EXPECT_EQ(
      call.url.rfind("https://updates.test/update/updater.php?package=vixsuite&serial=SN%201&computer=", 0),
      0u);
  EXPECT_NE(call.url.find("&domain=B%C3%BCro%20%26%20Co&version=2&beta=true"), std::string::npos) << call.url;
  // The query is a hidden DIRECT download with no date, size, file count or credentials. For
  // DIRECT, the fake returns the answer as text.
  EXPECT_EQ(call.local, "DIRECT");
  EXPECT_TRUE(call.hidden);
  EXPECT_EQ(call.date, 0);
  EXPECT_EQ(call.size, 0);
  EXPECT_EQ(call.filesTotal, 0);
  EXPECT_EQ(call.user, "");
  EXPECT_EQ(call.password, "");

  download_->calls.clear();
  // gBeta is global, so it is reset before the next run, which checks that no beta parameter is
  // sent.
  gBeta = false;
  newStarter(StarterTraits{StarterVariant::alt});
  check();
  ASSERT_EQ(download_->calls.size(), 1u);
  EXPECT_NE(download_->calls[0].url.find("&version=1"), std::string::npos);
  EXPECT_EQ(download_->calls[0].url.find("beta"), std::string::npos);
}

// An empty host ends the check before any download and shows exactly one message.
TEST_F(UpdateCheck, WithoutAHostThereIsNoQuery) {
  machine(u"UpdateHost", u"");
  EXPECT_FALSE(check());
  EXPECT_TRUE(download_->calls.empty());
  EXPECT_EQ(windows_.shown.size(), 1u);
}

// The fake's loadTest raises error 429. The check shows it even though SILENT is set, changes
// UPDATEMODE from 1 to 2, and sends no query.
TEST_F(UpdateCheck, ALoadFailureIsShownInEveryMode) {
  download_->loadFails = true;
  starter_->SILENT = true;
  starter_->UPDATEMODE = 1;
  EXPECT_FALSE(check());
  EXPECT_EQ(starter_->UPDATEMODE, 2);
  EXPECT_EQ(windows_.shown, (std::vector<std::string>{"error: ActiveX component can't create object"}));
  EXPECT_TRUE(download_->calls.empty());
}

// With UPDATEMODE 3, the first of the two windows lists the application folders as "Bin\NAME"
// lines, each ending in CR LF.
TEST_F(UpdateCheck, ShowsTheUpdatableApplicationsFirst) {
  make("suite/Apps/Kalender");
  starter_->UPDATEMODE = 3;
  download_->httpsAnswer = answer({"2026-12-20 10:00:00"});
  EXPECT_FALSE(check());
  ASSERT_EQ(windows_.shown.size(), 2u);
  EXPECT_EQ(windows_.shown[0],
            "text Updatefähige Anwendungen: Bin\\KALENDER\r\nBin\\NOTIZEN\r\nBin\\STARTER\r\n");
}

// The commands and options that run the check in the main flow.
TEST_F(UpdateCheck, RunsForFullUpdateShowUpdateableAndUpdateNow) {
  // -FULLUPDATE, -SHOWUPDATEABLE and UPDATENOW each cause one query. -UPDATECHECK, -NOUPDATE and a
  // bare application name cause none.
  const std::pair<const char*, bool> rows[] = {
      {"-FULLUPDATE Notizen", true},   {"-SHOWUPDATEABLE Notizen", true}, {"UPDATENOW", true},
      {"-UPDATECHECK Notizen", false}, {"-NOUPDATE Notizen", false},      {"Notizen", false},
  };
  for (const auto& [lineText, queried] : rows) {
    SCOPED_TRACE(lineText);
    download_->calls.clear();
    programCommandLine = fromUtf8(lineText);
    newStarter();
    // A no-op runner keeps RUN from starting any program.
    starter_->setRunner([](const std::string&, const std::vector<Text>&, const std::string&, bool) {});
    // RUN or X may end the flow by throwing ProcessEnded. The exception is caught so that the call
    // count can still be checked.
    try {
      starter_->RUN(u"VixStarter-1");
      starter_->X();
    } catch (const ProcessEnded&) {
    }
    EXPECT_EQ(download_->calls.size(), queried ? 1u : 0u);
  }
}

}  // namespace
