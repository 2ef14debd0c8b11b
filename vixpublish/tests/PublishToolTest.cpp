// vixpublish as a publisher runs it: keys, builds, checks; every refusal leaves the site as it
// was, and a build killed at any moment leaves a site that checks whole.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <thread>

#include "platform/quicklz/QuickLz.h"
#include "platform/updatesign/UpdateSign.h"
#include "testing/ChildProcess.h"
#include "testing/LoopbackServers.h"
#include "testing/RunProcess.h"
#include "testing/SmallDisk.h"
#include "testing/TestFiles.h"

using namespace vix;
using namespace vix::testing;
namespace fs = std::filesystem;

namespace {

// The tool as the build placed it: VIX_BIN_DIR is a build-time string macro joined to the literal,
// so every run below starts that binary.
const std::string kTool = VIX_BIN_DIR "/vixpublish";
const std::string kUrl = "https://updates.example.com/update/";

// Runs the tool with the given words, no extra environment and the 120-second limit that
// runProcess takes; most runs of the tool in these tests go through here.
ProcessResult publish(const std::vector<std::string>& pArguments) {
  return runProcess(kTool, pArguments, {}, std::chrono::seconds(120));
}

// Makes the parent folders first, so callers may name a file at any depth. The stream truncates,
// so put also puts a changed file back to saved bytes, and binary mode keeps CR LF as written.
void put(const fs::path& pFile, const std::string& pBytes) {
  fs::create_directories(pFile.parent_path());
  std::ofstream(pFile, std::ios::binary) << pBytes;
}

// Every folder and file below pRoot with the files' bytes; a link as its target's name.
std::map<std::string, std::string> snapshot(const fs::path& pRoot) {
  // Folders get a trailing "/", so an empty folder and an empty file of one name differ; two
  // snapshots compare equal only when no entry was added, removed or changed.
  std::map<std::string, std::string> all;
  // A missing root yields an empty map, so a site that was never made compares equal before and
  // after a refused build.
  if (!fs::exists(pRoot)) return all;
  for (const auto& entry : fs::recursive_directory_iterator(pRoot)) {
    const std::string name = fs::relative(entry.path(), pRoot).generic_string();
    // The link test comes first because is_directory and is_regular_file follow links. Otherwise a
    // link would be recorded as its target's bytes, and a link to a folder as a folder.
    if (entry.is_symlink()) {
      all[name] = "link to " + fs::read_symlink(entry.path()).string();
    } else if (entry.is_directory()) {
      all[name + "/"] = "";
    } else if (entry.is_regular_file()) {
      all[name] = readFile(entry.path());
    } else {
      // Pipes, sockets and devices all read as one word, so their content is never opened.
      all[name] = "special";
    }
  }
  return all;
}

// Same seed, same bytes: words are drawn until the text reaches pSize and then cut, so the last
// word may be partial. If "alpha " (6) and "beta " are drawn for pSize 10, that gives 11 bytes,
// cut to 10. One word carries CR LF, so the text has line breaks.
std::string randomText(size_t pSize, unsigned pSeed) {
  std::mt19937 gen(pSeed);
  static const char kWords[][8] = {"alpha ", "beta ", "gamma ", "delta\r\n", "Notiz ", "Datei "};
  std::string s;
  while (s.size() < pSize) s += kWords[gen() % 6];
  s.resize(pSize);
  return s;
}

// A small suite tree and a signing key in a scratch folder of their own.
class PublishFixture : public ::testing::Test {
 public:
  // Five plain files lie outside _update and one inside it, and the listing test counts on exactly
  // these; VixRoot.inf is 7 bytes, "[Vix]" plus CR LF. keygen with --id pub-1 makes the private
  // key, and its standard output, the trusted key line, becomes keys.txt for verify. A failed
  // keygen ends SetUp with a fatal failure, so no test body runs.
  void SetUp() override {
    suite_ = folder_.at("suite");
    site_ = folder_.at("site");
    key_ = folder_.at("key.pem");
    put(suite_ + "/VixRoot.inf", "[Vix]\r\n");
    put(suite_ + "/Apps/Notizen/Bin/Notizen.exe", randomText(50000, 1));
    put(suite_ + "/Apps/Notizen/Bin/notes.dat", std::string(3000, '\0'));
    put(suite_ + "/Apps/Starter/Bin/VixStarter.exe", randomText(20000, 2));
    put(suite_ + "/Libs/empty.txt", "");
    put(suite_ + "/_update/Apps/left.txt", "a file of an unfinished update");
    const ProcessResult made = publish({"keygen", key_, "--id", "pub-1"});
    ASSERT_EQ(made.status, 0) << made.err;
    put(folder_.at("keys.txt"), made.out);
  }

  // Always the same seven words, suite and site as operands with the fixture's key and address;
  // pMore goes after them, so any option follows the operands.
  ProcessResult build(std::vector<std::string> pMore = {}) {
    std::vector<std::string> arguments = {"build", suite_, site_, "--key", key_, "--url", kUrl};
    arguments.insert(arguments.end(), pMore.begin(), pMore.end());
    return publish(arguments);
  }
  // Checks the site against the key line that keygen printed in SetUp.
  ProcessResult verify() { return publish({"verify", site_, "--keys", folder_.at("keys.txt")}); }
  // Reads the served answer from the site's update folder.
  std::string answer() { return readFile(site_ + "/update/updater.php"); }
  // The site file of a file line's path below the answer's build folder.
  fs::path served(const std::string& pRelative) {
    const std::string text = answer();
    // The address runs from after the first "URL = " to that line's CR LF, and the build folder is
    // whatever follows "/update/" in it. For an address ending "/update/B/", build is "B/", and
    // "Apps/x" maps to SITE/update/B/Apps/x.
    const size_t url = text.find("URL = ");
    const std::string address = text.substr(url + 6, text.find("\r\n", url) - url - 6);
    const std::string build = address.substr(address.find("/update/") + 8);
    return fs::path(site_) / "update" / build / pRelative;
  }

  ScratchFolder folder_{"vix-publish"};
  // The suite tree, the site folder and the private key file, set in SetUp and given to every
  // build as its operands.
  std::string suite_, site_, key_;
};

using PublishTool = PublishFixture;

}  // namespace

// Without --id the tool picks an id beginning "key-", and the key file gets mode 0600 exactly. A
// second keygen on the same file, or one whose id holds a blank, exits 1 and leaves no new or
// changed key file.
TEST_F(PublishTool, KeygenWritesAPrivateKeyOnceAndPrintsItsTrustedLine) {
  const std::string file = folder_.at("second.pem");
  const ProcessResult made = publish({"keygen", file});
  ASSERT_EQ(made.status, 0) << made.err;
  // The mask with perms::all keeps only the nine permission bits, so exactly owner read and write
  // must remain.
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  std::string line = made.out;
  ASSERT_FALSE(line.empty());
  // The output ends with one newline; parseKeyLine gets the line without it.
  line.pop_back();
  std::string why;
  const auto key = updatesign::parseKeyLine(line, &why);
  ASSERT_TRUE(key) << why << ": " << made.out;
  // rfind from position 0 can only match at the start, so this is a prefix test; the same idiom
  // recurs below.
  EXPECT_EQ(key->id.rfind("key-", 0), 0u) << key->id;
  const std::string before = readFile(file);

  const ProcessResult again = publish({"keygen", file, "--id", "other"});
  EXPECT_EQ(again.status, 1);
  EXPECT_NE(again.err.find("exists already"), std::string::npos) << again.err;
  EXPECT_EQ(readFile(file), before);

  const ProcessResult badId = publish({"keygen", folder_.at("third.pem"), "--id", "a b"});
  EXPECT_EQ(badId.status, 1);
  EXPECT_NE(badId.err.find("letters, digits"), std::string::npos) << badId.err;
  EXPECT_FALSE(fs::exists(folder_.at("third.pem")));
}

TEST_F(PublishTool, BuildListsEveryFileAsInstalledAndVerifyAcceptsIt) {
  // Set 30 hours back: without --since the build still lists a file however old its stamp.
  const auto stamp = fs::file_time_type::clock::now() - std::chrono::hours(30);
  fs::last_write_time(suite_ + "/Apps/Notizen/Bin/Notizen.exe", stamp);
  const ProcessResult built = build();
  ASSERT_EQ(built.status, 0) << built.err;
  const std::string text = answer();
  EXPECT_NE(text.find("\r\nEXPIRES = "), std::string::npos) << text;
  // rfind from the end finds the last signature line. It must begin right after the last CR LF
  // before "SIGNATURE", so it is a line of its own naming the algorithm and key id pub-1.
  EXPECT_EQ(text.rfind("SIGNATURE = ed25519:pub-1:", text.size() - 1), text.rfind("\r\nSIGNATURE") + 2);
  // Every file but the update folder's, with its exact size and digest, in path order.
  const std::string notes = readFile(suite_ + "/Apps/Notizen/Bin/Notizen.exe");
  // Each file line holds a stamp before the first tab, then the path with backslashes, the size,
  // and "sha256:" with the hex digest. Only the line of Notizen.exe is checked through its CR LF.
  for (const std::string& line :
       {std::string("\tApps\\Notizen\\Bin\\Notizen.exe\t50000\tsha256:") + updatesign::sha256Hex(notes) +
            "\r\n",
        std::string("\tApps\\Notizen\\Bin\\notes.dat\t3000\tsha256:"),
        std::string("\tLibs\\empty.txt\t0\tsha256:"), std::string("\tVixRoot.inf\t7\tsha256:"),
        std::string("\tApps\\Starter\\Bin\\VixStarter.exe\t20000\t")}) {
    EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
  }
  // Nothing below _update is listed, so left.txt never appears.
  EXPECT_EQ(text.find("left.txt"), std::string::npos);
  // Path order: "Apps\Notizen" sorts before "Apps\Starter", and both sort before "VixRoot.inf".
  EXPECT_LT(text.find("Notizen.exe"), text.find("VixStarter.exe"));
  EXPECT_LT(text.find("VixStarter.exe"), text.find("VixRoot.inf"));
  // Without --pack the served copy holds exactly the suite file's bytes.
  EXPECT_EQ(readFile(served("Apps/Notizen/Bin/Notizen.exe")), notes);
  const ProcessResult checked = verify();
  EXPECT_EQ(checked.status, 0) << checked.err;
  // The count is 5, the five plain files outside _update.
  EXPECT_NE(checked.out.find("5 files, signed with pub-1"), std::string::npos) << checked.out;
}

TEST_F(PublishTool, PackedSitesServeZipBlocksWhereSmallerAndFilesThatLookPackedAlways) {
  // 4000 bytes straight from mt19937 have no pattern, so a packed copy would not be smaller, and
  // the build serves them plain even with --pack.
  put(suite_ + "/Apps/Notizen/Bin/random.bin", [] {
    std::mt19937 gen(5);
    std::string s(4000, '\0');
    for (char& c : s) c = char(gen());
    return s;
  }());
  // A file that itself begins with "ZIP!" would be unpacked by an installation: it is served
  // packed in any case, also without --pack.
  put(suite_ + "/Apps/Notizen/Bin/looks.zip", "ZIP!not really packed");
  // Three runs: no packing, --pack and --pack=3. The site is removed first each time, so each
  // build starts without one.
  for (const std::vector<std::string>& more :
       std::vector<std::vector<std::string>>{{}, {"--pack"}, {"--pack=3"}}) {
    SCOPED_TRACE(more.empty() ? "without --pack" : more[0]);
    fs::remove_all(site_);
    const ProcessResult built = build(more);
    ASSERT_EQ(built.status, 0) << built.err;
    for (const char* name : {"Apps/Notizen/Bin/Notizen.exe", "Apps/Notizen/Bin/notes.dat",
                             "Apps/Notizen/Bin/random.bin", "Apps/Notizen/Bin/looks.zip", "Libs/empty.txt"}) {
      SCOPED_TRACE(name);
      const std::string original = readFile(fs::path(suite_) / name);
      const std::string site = readFile(served(name));
      // A served file counts as packed when it begins with "ZIP!", and the rest is the quicklz
      // block.
      const bool packed = site.rfind("ZIP!", 0) == 0;
      // Expected: looks.zip is always packed, random.bin and the empty file never, and the others
      // only when a pack option is given.
      const bool shouldPack = std::string(name).find("looks") != std::string::npos ||
                              (!more.empty() && std::string(name).find("random") == std::string::npos &&
                               std::string(name).find("empty") == std::string::npos);
      EXPECT_EQ(packed, shouldPack);
      if (packed) {
        const std::string_view block = std::string_view(site).substr(4);
        EXPECT_EQ(quicklz::unpack(block), original);
        if (more.size() == 1 && more[0] == "--pack=3") {
          // Only --pack=3 names a level here; the level of a bare --pack is checked where --pack
          // takes its next word.
          EXPECT_EQ(quicklz::readHeader(block).level, 3);
        }
      } else {
        EXPECT_EQ(site, original);
      }
    }
    // Every variant, packed or not, must verify.
    const ProcessResult checked = verify();
    EXPECT_EQ(checked.status, 0) << checked.err;
  }
}

// LumScreenServer makes web/ from the WebInit/ beside it at every start and keeps its clients'
// uploads there: the server's output is never published, whatever the letter case; a web
// folder without WebInit beside it is the suite's own.
TEST_F(PublishTool, TheScreenServersOutputBesideItsWebInitIsLeftOut) {
  // ScreenServer's web has WebInit beside it, Other-Server_2 pairs webinit with WEB, so the match
  // ignores case, and Notizen's web has no WebInit and is published.
  put(suite_ + "/Apps/ScreenServer/Bin/WebInit/index.html", "<html>");
  put(suite_ + "/Apps/ScreenServer/Bin/web/index.html", "<html>");
  put(suite_ + "/Apps/ScreenServer/Bin/web/ScreenServer/Clients/127_0_0_1.jpg", "a client's picture");
  put(suite_ + "/Apps/Other-Server_2/webinit/page.html", "<html>");
  put(suite_ + "/Apps/Other-Server_2/WEB/page.html", "<html>");
  put(suite_ + "/Apps/Notizen/web/Hilfe.html", "the suite's own help pages");
  const ProcessResult r = build();
  ASSERT_EQ(r.status, 0) << r.err;
  // The left-out folders come in one line, in path order, as suite-relative paths joined by ", ".
  EXPECT_NE(r.out.find("vixpublish: not published, as the screen server's own output (made anew from the "
                       "WebInit folder beside it at every start): Apps/Other-Server_2/WEB, "
                       "Apps/ScreenServer/Bin/web\n"),
            std::string::npos)
      << r.out;
  // Standard output holds exactly two lines, this note being one of them.
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 2) << r.out;
  const std::string text = answer();
  EXPECT_EQ(text.find("Clients"), std::string::npos) << text;
  EXPECT_EQ(text.find("Bin\\web\\"), std::string::npos) << text;
  EXPECT_EQ(text.find("WEB\\page"), std::string::npos) << text;
  EXPECT_NE(text.find("Apps\\ScreenServer\\Bin\\WebInit\\index.html"), std::string::npos) << text;
  EXPECT_NE(text.find("Apps\\Notizen\\web\\Hilfe.html"), std::string::npos) << text;
  EXPECT_EQ(verify().status, 0);

  // Without such a folder the build says nothing of it.
  fs::remove_all(suite_ + "/Apps/ScreenServer");
  fs::remove_all(suite_ + "/Apps/Other-Server_2");
  const ProcessResult plain = build();
  ASSERT_EQ(plain.status, 0) << plain.err;
  EXPECT_EQ(plain.out.find("not published"), std::string::npos) << plain.out;
}

TEST_F(PublishTool, SinceListsOnlyTheFilesChangedFromThatTimeOn) {
  // Every plain file is dated 48 hours back and Notizen.exe now, so a cut one hour ago lies
  // between them with a wide margin either way.
  const auto now = fs::file_time_type::clock::now();
  for (const auto& entry : fs::recursive_directory_iterator(suite_)) {
    if (entry.is_regular_file()) fs::last_write_time(entry.path(), now - std::chrono::hours(48));
  }
  fs::last_write_time(suite_ + "/Apps/Notizen/Bin/Notizen.exe", now);
  // time and localtime give the cut as local time in "YYYY-MM-DD HH:MM:SS", the form --since
  // takes; the split holds only if the tool reads it in the same local zone.
  const std::time_t cut = ::time(nullptr) - 3600;
  char since[32];
  std::strftime(since, sizeof since, "%Y-%m-%d %H:%M:%S", std::localtime(&cut));
  const ProcessResult built = build({"--since", since});
  ASSERT_EQ(built.status, 0) << built.err;
  const std::string text = answer();
  EXPECT_NE(text.find("Notizen.exe"), std::string::npos);
  for (const char* other : {"notes.dat", "VixStarter.exe", "VixRoot.inf", "empty.txt"}) {
    EXPECT_EQ(text.find(other), std::string::npos) << other;
  }
  // A file left off the list is not copied either: VixRoot.inf has no file under the new build
  // folder, and the site still verifies.
  EXPECT_FALSE(fs::exists(served("VixRoot.inf")));
  EXPECT_EQ(verify().status, 0);
}

// What an installation would refuse, verify names: the site as built is good, each change
// breaks it, and undoing the change makes it good again.
TEST_F(PublishTool, VerifyFindsWhatInstallationsWouldRefuse) {
  // --pack, so the cases below find a packed Notizen.exe, while VixRoot.inf stays plain.
  ASSERT_EQ(build({"--pack"}).status, 0);
  ASSERT_EQ(verify().status, 0);
  // One change to one site file: file picks it, change maps its bytes to new ones, and problem and
  // summary are pieces that stderr must hold.
  struct Case {
    const char* what;
    std::function<fs::path(PublishTool&)> file;
    std::function<std::string(std::string)> change;
    std::string problem;
    const char* summary;  // the count, in English
  };
  const auto answerFile = [](PublishTool& t) { return fs::path(t.site_) / "update/updater.php"; };
  // The empty file's line, after its stamp; the file is never packed. A change to the line
  // breaks the signature too.
  const std::string digest = updatesign::sha256Hex("");
  const std::string emptyLine = "\tLibs\\empty.txt\t0\tsha256:" + digest;
  // Returns a change that swaps the empty file's line for pLine; the stamp stays because emptyLine
  // begins at the tab after it.
  const auto emptyLineAs = [emptyLine](std::string pLine) {
    return
        [emptyLine, pLine](std::string s) { return s.replace(s.find(emptyLine), emptyLine.size(), pLine); };
  };
  // Changes to the answer report 2 problems, as each also breaks the signature, and a change to
  // one served file reports 1. The stamp case replaces the 19 characters before the empty file's
  // line, 10 of date, a blank and 8 of time, with "gestern". Messages show a tab as "\t" and the
  // escape byte as "\x1b".
  const Case cases[] = {
      {"one byte of the answer", answerFile,
       [](std::string s) {
         // Lowers the "L" of the first "Libs\empty.txt"; the signature no longer matches, so
         // verify says "refused".
         s[s.find("Libs\\empty.txt")] = 'l';
         return s;
       },
       "refused", ": 2 problems; "},
      {"a file line without its digest", answerFile, emptyLineAs("\tLibs\\empty.txt\t0"),
       "(Libs\\empty.txt): no digest field", ": 2 problems; "},
      {"a digest one digit short", answerFile,
       emptyLineAs("\tLibs\\empty.txt\t0\tsha256:" + digest.substr(1)),
       "(Libs\\empty.txt): no digest \"sha256:" + digest.substr(1, 8), ": 2 problems; "},
      {"a size that is no number", answerFile, emptyLineAs("\tLibs\\empty.txt\t0x\tsha256:" + digest),
       "(Libs\\empty.txt): no size \"0x\"", ": 2 problems; "},
      {"a path that leaves the suite", answerFile,
       emptyLineAs("\tLibs\\..\\..\\empty.txt\t0\tsha256:" + digest), "installations pass the path over",
       ": 2 problems; "},
      {"a name with \"=\"", answerFile, emptyLineAs("\tLibs\\a=b.txt\t0\tsha256:" + digest),
       "a=b.txt\\t0\\tsha256:" + digest +
           "): reads as a setting (\"=\" in it), installations leave its file out",
       ": 2 problems; "},
      {"a size of 2 GiB", answerFile, emptyLineAs("\tLibs\\empty.txt\t2147483648\tsha256:" + digest),
       "(Libs\\empty.txt): a size of 2147483648 bytes, installations take at most 2147483647",
       ": 2 problems; "},
      {"a control character in a name", answerFile, emptyLineAs("\tLibs\\e\x1bmpty.txt\t0\tsha256:" + digest),
       "(Libs\\e\\x1bmpty.txt): installations pass the path over (control character)", ": 2 problems; "},
      {"a stamp that is no time", answerFile,
       [emptyLine](std::string s) { return s.replace(s.find(emptyLine) - 19, 19, "gestern"); },
       "(Libs\\empty.txt): no valid stamp \"gestern\"", ": 2 problems; "},
      {"one byte of a plain file", [](PublishTool& t) { return t.served("VixRoot.inf"); },
       [](std::string s) {
         // Flips the low bit of the first byte of the plain VixRoot.inf, which changes its digest
         // but not its size.
         s[0] ^= 1;
         return s;
       },
       "another digest", ": 1 problem; "},
      {"one byte inside a packed file",
       [](PublishTool& t) { return t.served("Apps/Notizen/Bin/Notizen.exe"); },
       [](std::string s) {
         // Flips one bit of the packed file's last byte; the expected message only has to name the
         // file.
         s[s.size() - 1] ^= 0x20;
         return s;
       },
       "Notizen.exe", ": 1 problem; "},
      {"a file cut short", [](PublishTool& t) { return t.served("Apps/Starter/Bin/VixStarter.exe"); },
       [](std::string s) { return s.substr(0, s.size() / 2); }, "VixStarter.exe", ": 1 problem; "},
      {"a plain file that begins with \"ZIP!\"", [](PublishTool& t) { return t.served("VixRoot.inf"); },
       [](std::string s) { return "ZIP!" + s; },
       "VixRoot.inf is served packed (\"ZIP!\") but cannot be unpacked", ": 1 problem; "},
  };
  // Each case runs on a good site: change, verify must exit 1 with the problem and its count, then
  // put restores the saved bytes and verify must pass again, so no case leaks into the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path file = c.file(*this);
    const std::string original = readFile(file);
    put(file, c.change(original));
    const ProcessResult broken = verify();
    EXPECT_EQ(broken.status, 1) << broken.out;
    EXPECT_NE(broken.err.find(c.problem), std::string::npos) << broken.err;
    EXPECT_NE(broken.err.find(c.summary), std::string::npos) << broken.err;
    put(file, original);
    EXPECT_EQ(verify().status, 0);
  }
  // Deleting a listed file is a problem of its own: verify says it is not on the site.
  const fs::path missing = served("Libs/empty.txt");
  fs::remove(missing);
  const ProcessResult gone = verify();
  EXPECT_EQ(gone.status, 1);
  EXPECT_NE(gone.err.find("is not on the site"), std::string::npos) << gone.err;

  // A key the site was not signed with.
  const ProcessResult other = publish({"keygen", folder_.at("other.pem"), "--id", "other"});
  // The other key's line becomes a keys file of its own, holding no key line of pub-1.
  put(folder_.at("other.txt"), other.out);
  // The removed empty file comes back first, so the untrusted key is the only problem left.
  put(missing, "");
  const ProcessResult untrusted = publish({"verify", site_, "--keys", folder_.at("other.txt")});
  EXPECT_EQ(untrusted.status, 1);
  EXPECT_NE(untrusted.err.find("refused"), std::string::npos) << untrusted.err;
}

// The trusted keys as the machine value holds them, with comments and blank lines between;
// a file that holds none, or a line that is no key line, ends verify before it reads the site.
TEST_F(PublishTool, VerifyReadsTheTrustedKeysOrSaysWhyNot) {
  ASSERT_EQ(build().status, 0);
  std::string line = readFile(folder_.at("keys.txt"));
  // The trusted line without its newline, framed below by each case's own line ends.
  line.pop_back();
  struct Case {
    const char* what;
    std::optional<std::string> keys;  // none: no such file
    int status;
    const char* message;
  };
  // Each unusable keys file exits 1 with its reason. The first case must pass, and its message is
  // empty, which find matches in any stderr.
  const Case cases[] = {
      {"comments, blank lines and CR LF", "# the publisher's key\r\n\r\n \t\r\n" + line + "\r\n", 0, ""},
      {"no such file", std::nullopt, 1, "the trusted keys cannot be read"},
      {"only comments", "# no key yet\n\n", 1, "holds no key line"},
      {"a line that is no key line", "# the key\n" + line + "\nnot a key\n", 1, ", line 3: no key line"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string keys = folder_.at("trusted.txt");
    fs::remove(keys);
    if (c.keys) put(keys, *c.keys);
    const ProcessResult checked = publish({"verify", site_, "--keys", keys});
    EXPECT_EQ(checked.status, c.status) << checked.err;
    EXPECT_NE(checked.err.find(c.message), std::string::npos) << checked.err;
  }
}

namespace {

// One refused build: prepare changes the suite, the key file or the command words, status is the
// exit code expected, and message a piece of stderr.
struct BadInput {
  const char* name;
  std::function<void(PublishTool&, std::vector<std::string>&)> prepare;  // on the tree, the key or the words
  int status;
  const char* message;
};

// Runs openssl genpkey with pHow between the command and "-out FILE", for key files of other kinds
// than keygen makes.
void makeKey(const std::string& pFile, std::vector<std::string> pHow) {
  pHow.insert(pHow.begin(), {"/usr/bin/openssl", "genpkey"});
  pHow.insert(pHow.end(), {"-out", pFile});
  ASSERT_TRUE(runQuietly(pHow));
}

// Exit 2 where the words do not read as a command line: no --url, a word where a number or time
// belongs, pack level 2, an unknown option. Exit 1 where they parse but a value, the suite or the
// key is refused. Word edits index the fixture's seven words, where 5 and 6 are "--url" and its
// address.
const BadInput kBadInputs[] = {
    {"NoRootMark", [](PublishTool& t, auto&) { fs::remove(t.suite_ + "/VixRoot.inf"); }, 1, "no VixRoot.inf"},
    {"SuiteMissing", [](PublishTool& t, auto&) { fs::remove_all(t.suite_); }, 1, "no suite folder"},
    {"Fifo", [](PublishTool& t, auto&) { ASSERT_EQ(::mkfifo((t.suite_ + "/Libs/pipe").c_str(), 0600), 0); },
     1, "Libs/pipe: no plain file"},
    {"LinkToNowhere",
     [](PublishTool& t, auto&) { fs::create_symlink("/nonexistent/x", t.suite_ + "/Libs/gone"); }, 1,
     "Libs/gone: a link that leaves the suite tree (to \"/nonexistent/x\")"},
    {"LinkToAFolder",
     [](PublishTool& t, auto&) { fs::create_directory_symlink(t.suite_ + "/Apps", t.suite_ + "/Libs/apps"); },
     1, "Libs/apps: a link to a folder"},
    {"NameEndingInADot", [](PublishTool& t, auto&) { put(t.suite_ + "/Apps/Notizen/readme.", "x"); }, 1,
     "readme.: the update check would pass over it"},
    {"NameWithABlank", [](PublishTool& t, auto&) { put(t.suite_ + "/Apps/my notes.txt", "x"); }, 1,
     "my notes.txt: \" \" cannot stand in a download address"},
    {"NameOutsideTheCodePage", [](PublishTool& t, auto&) { put(t.suite_ + "/Apps/\xc4\xb3.txt", "x"); }, 1,
     "Windows-1252"},
    {"NamesDifferingInCase",
     [](PublishTool& t, auto&) { put(t.suite_ + "/Apps/Notizen/Bin/NOTIZEN.EXE", "x"); }, 1,
     "only in letter case"},
    {"LooksPackedAndTooLarge",
     [](PublishTool& t, auto&) {
       // The file begins "ZIP!" and grows to 20,000,000 bytes through resize_file, which fills
       // with zeros; such a file must be served packed, and this one is too large for that.
       put(t.suite_ + "/Apps/big.bin", "ZIP!");
       fs::resize_file(t.suite_ + "/Apps/big.bin", 20000000);
     },
     1, "too large to be served packed"},
    {"KeyFileMissing", [](PublishTool& t, auto&) { fs::remove(t.key_); }, 1, "cannot be read"},
    {"KeyFileNoKey", [](PublishTool& t, auto&) { put(t.key_, "no key at all\n"); }, 1, "no unencrypted PEM"},
    {"KeyFileRsa",
     [](PublishTool& t, auto&) {
       fs::remove(t.key_);
       // A key of another algorithm; the refusal names it as not Ed25519.
       makeKey(t.key_, {"-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:2048"});
     },
     1, "not an Ed25519 key"},
    {"KeyFileEc",
     [](PublishTool& t, auto&) {
       fs::remove(t.key_);
       makeKey(t.key_, {"-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:prime256v1"});
     },
     1, "not an Ed25519 key"},
    {"KeyFileEncrypted",
     [](PublishTool& t, auto&) {
       fs::remove(t.key_);
       // Encrypted with a pass phrase: the tool reads only unencrypted PEM and says so.
       makeKey(t.key_, {"-algorithm", "ed25519", "-aes-128-cbc", "-pass", "pass:secret"});
     },
     1, "no unencrypted PEM"},
    {"NoUrl", [](PublishTool&, auto& w) { w.erase(w.begin() + 5, w.begin() + 7); }, 2,
     "--url BASE is missing"},
    {"UrlNotHttps", [](PublishTool&, auto& w) { w[6] = "ftp://example.com/update/"; }, 1,
     "must begin with https://"},
    {"ExpiresNotANumber",
     [](PublishTool&, auto& w) {
       w.insert(w.end(), {"--expires", "soon"});
     },
     2, "--expires takes a whole number"},
    {"ExpiresZero",
     [](PublishTool&, auto& w) {
       w.insert(w.end(), {"--expires", "0"});
     },
     1, "1 or more"},
    {"SinceBadForm",
     [](PublishTool&, auto& w) {
       w.insert(w.end(), {"--since", "2026-12-01"});
     },
     2, "--since takes a time"},
    {"PackLevelTwo", [](PublishTool&, auto& w) { w.push_back("--pack=2"); }, 2, "level 1 or 3"},
    {"PackLevelTwoApart",
     [](PublishTool&, auto& w) {
       w.insert(w.end(), {"--pack", "2"});
     },
     2, "level 1 or 3"},
    {"SinceNoRealDay",
     [](PublishTool&, auto& w) {
       // February 30 and hour 24 have the right form but name no real time, and still end with
       // exit 2.
       w.insert(w.end(), {"--since", "2026-02-30 10:00:00"});
     },
     2, "--since takes a time that exists"},
    {"SinceNoRealHour",
     [](PublishTool&, auto& w) {
       w.insert(w.end(), {"--since", "2026-12-01 24:00:00"});
     },
     2, "--since takes a time that exists"},
    // Names an installation would read back otherwise than they were written; the message
    // shows every control character escaped.
    {"NameWithEquals", [](PublishTool& t, auto&) { put(t.suite_ + "/Apps/a=b.ini", "x"); }, 1,
     "Apps/a=b.ini: its name holds \"=\", so an installation reads its line as a setting"},
    {"NameWithTab", [](PublishTool& t, auto&) { put(t.suite_ + "/Apps/a\tb.ini", "x"); }, 1,
     "Apps/a\\tb.ini: "},
    {"NameWithCr", [](PublishTool& t, auto&) { put(t.suite_ + "/Apps/a\rb.ini", "x"); }, 1,
     "Apps/a\\rb.ini: "},
    {"NameWithLf", [](PublishTool& t, auto&) { put(t.suite_ + "/Apps/a\nb.ini", "x"); }, 1,
     "control character"},
    {"NameWithEscape", [](PublishTool& t, auto&) { put(t.suite_ + "/Apps/a\x1b[2Jb.ini", "x"); }, 1,
     "Apps/a\\x1b[2Jb.ini: "},
    {"FileOf2GiB",
     [](PublishTool& t, auto&) {
       put(t.suite_ + "/Apps/Notizen/Bin/huge.dat", "");
       // 1 << 31 is 2147483648, one byte over 2147483647, the largest size the 32-bit field takes;
       // int64_t keeps the shift out of int.
       fs::resize_file(t.suite_ + "/Apps/Notizen/Bin/huge.dat", int64_t{1} << 31);
     },
     1,
     "at most 2147483647 bytes a file (sizes are 32-bit); nothing was written:\n  Apps/Notizen/Bin/huge.dat: "
     "2147483648 bytes"},
    {"KeyFileReadableByTheGroup", [](PublishTool& t, auto&) { fs::permissions(t.key_, fs::perms(0640)); }, 1,
     "the key file's mode 0640 lets its group or others read it"},
    {"KeyFileReadableByAll", [](PublishTool& t, auto&) { fs::permissions(t.key_, fs::perms(0644)); }, 1,
     "the key file's mode 0644"},
    {"UnknownOption", [](PublishTool&, auto& w) { w.push_back("--fast"); }, 2, "unknown option --fast"},
};

// The fixture's suite and key, with one BadInput per instance.
class PublishBadInput : public PublishFixture, public ::testing::WithParamInterface<BadInput> {};

}  // namespace

// A clear message, and nothing written: neither a new site nor a change to an existing one.
TEST_P(PublishBadInput, IsRefusedAndWritesNothing) {
  // A good site first, so each refusal is checked against a site that exists.
  const BadInput& c = GetParam();
  ASSERT_EQ(build().status, 0);
  const auto before = snapshot(site_);
  std::vector<std::string> words = {"build", suite_, site_, "--key", key_, "--url", kUrl};
  c.prepare(*this, words);
  const ProcessResult refused = publish(words);
  EXPECT_EQ(refused.status, c.status) << refused.out;
  EXPECT_NE(refused.err.find(c.message), std::string::npos) << refused.err;
  // Refusals write only to stderr.
  EXPECT_EQ(refused.out, "");
  EXPECT_TRUE(snapshot(site_) == before) << "the existing site changed";
  // The same against a site folder that does not exist yet.
  words[2] = folder_.at("fresh/site");
  const ProcessResult again = publish(words);
  EXPECT_EQ(again.status, c.status);
  EXPECT_FALSE(fs::exists(folder_.at("fresh"))) << "a new site was begun";
  // The first site, untouched, still verifies after both refusals.
  EXPECT_EQ(verify().status, 0);
}
// Each instance is named after its BadInput, which is why every name is a plain identifier.
INSTANTIATE_TEST_SUITE_P(Build, PublishBadInput, ::testing::ValuesIn(kBadInputs),
                         [](const auto& pInfo) { return std::string(pInfo.param.name); });

namespace {

// The build folders below the site's update folder.
std::vector<std::string> buildFolders(const std::string& pSite) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(pSite + "/update")) {
    const std::string name = entry.path().filename().string();
    if (entry.is_directory() && name.rfind("files-", 0) == 0) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Counts with an error_code and stops at the first error, so a folder the running build changes
// mid-count ends the count instead of throwing.
size_t filesBelow(const fs::path& pFolder) {
  size_t n = 0;
  std::error_code error;
  for (fs::recursive_directory_iterator it(pFolder, error), end; !error && it != end; it.increment(error)) {
    if (it->is_regular_file(error)) ++n;
  }
  return n;
}

}  // namespace

// SIGKILL at several moments of a build: before the new answer is in place the site serves the
// previous build whole, after it the new one; a later build clears what the killed ones left.
TEST_F(PublishTool, AKilledBuildLeavesTheSiteItFoundWhole) {
  ASSERT_EQ(build().status, 0);
  const std::string first = answer();
  const std::vector<std::string> firstFolders = buildFolders(site_);
  ASSERT_EQ(firstFolders.size(), 1u);
  // 300 files of 60000 bytes, packed at level 3, make each build last long enough to catch the
  // moments below.
  constexpr int kFiles = 300;
  for (int i = 0; i < kFiles; ++i) {
    put(suite_ + "/Apps/Notizen/Data/f" + std::to_string(i) + ".txt", randomText(60000, 100 + i));
  }
  // The first build folder whose name differs from the one the first build made.
  auto newFolder = [&]() -> std::optional<fs::path> {
    for (const std::string& name : buildFolders(site_)) {
      if (name != firstFolders[0]) return fs::path(site_) / "update" / name;
    }
    return std::nullopt;
  };
  struct Moment {
    const char* what;
    std::function<bool()> reached;
  };
  // Three moments in the order a build reaches them: its folder appears, half its files exist, and
  // a file named ".updater.php." plus more appears beside the answer.
  const Moment moments[] = {
      {"the new build folder is there", [&] { return newFolder().has_value(); }},
      {"half of its files are written",
       [&] {
         const auto folder = newFolder();
         return folder && filesBelow(*folder) >= kFiles / 2;
       }},
      {"the answer is being replaced",
       [&] {
         for (const auto& entry : fs::directory_iterator(site_ + "/update")) {
           if (entry.path().filename().string().rfind(".updater.php.", 0) == 0) return true;
         }
         return false;
       }},
  };
  int killedBeforeTheAnswer = 0;
  // Each moment starts a fresh build and polls every millisecond until the moment, the build's end
  // or 120 seconds, then kills it if it still runs.
  for (const Moment& m : moments) {
    SCOPED_TRACE(m.what);
    ChildProcess::Options options;
    options.arguments = {"build", suite_, site_, "--key", key_, "--url", kUrl, "--pack=3"};
    options.output = ChildProcess::Stream::Null;
    options.errors = ChildProcess::Stream::Null;
    ChildProcess running(kTool, options);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    bool reached = false;
    while (!running.ended() && std::chrono::steady_clock::now() < end) {
      if (m.reached()) {
        reached = true;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // A build that ended on its own is not killed but checked the same way.
    if (!running.ended()) running.kill();
    const std::string now = answer();
    // Counts runs cut after their moment and before the answer changed; at least one is required,
    // so a run that never caught a moment does not pass quietly.
    if (reached && now == first) ++killedBeforeTheAnswer;
    const ProcessResult checked = verify();
    EXPECT_EQ(checked.status, 0) << checked.err;
    // With the old answer, its build folder must remain and no new file may be listed; with a new
    // one, the last new file must be listed.
    if (now == first) {
      EXPECT_TRUE(fs::exists(fs::path(site_) / "update" / firstFolders[0]));
      EXPECT_EQ(now.find("f0.txt"), std::string::npos);
    } else {
      EXPECT_NE(now.find("f299.txt"), std::string::npos);
    }
  }
  EXPECT_GE(killedBeforeTheAnswer, 1);

  // A build run to its end keeps only its own folder and that of the answer it replaced.
  const std::string before = answer();
  ASSERT_EQ(build().status, 0);
  EXPECT_EQ(verify().status, 0);
  const std::vector<std::string> folders = buildFolders(site_);
  ASSERT_EQ(folders.size(), 2u) << ::testing::PrintToString(folders);
  EXPECT_NE(before.find("/update/" + folders[0] + "/"), std::string::npos);
  EXPECT_NE(answer().find("/update/" + folders[1] + "/"), std::string::npos);
}

// `cmake --install` puts the tool into the prefix's bin/, and the installed copy works alone.
TEST_F(PublishTool, InstallRulePutsTheToolIntoBin) {
  // DESTDIR puts the install under the scratch folder, and the installed bin path is appended to
  // it.
  const std::string destination = folder_.at("dest");
  const ProcessResult installed =
      runProcess(VIX_CMAKE_COMMAND, {"--install", VIX_BUILD_DIR, "--component", "publish-tool"},
                 {{"DESTDIR", destination}});
  ASSERT_EQ(installed.status, 0) << installed.out << installed.err;
  const std::string tool = destination + VIX_INSTALLED_BIN_DIR "/vixpublish";
  ASSERT_TRUE(fs::exists(tool)) << tool;
  const ProcessResult built =
      runProcess(tool, {"build", suite_, site_, "--key", key_, "--url", kUrl}, {}, std::chrono::seconds(60));
  EXPECT_EQ(built.status, 0) << built.err;
  EXPECT_EQ(verify().status, 0);
}

namespace {

// Returns the first CR LF line that is not empty, holds no "=" and does not begin with "#"; with
// no such line the result is empty. The last piece, with no CR LF after it, is checked before
// giving up.
std::string listStampOf(const std::string& pAnswer) {
  size_t start = 0;
  for (;;) {
    const size_t end = pAnswer.find("\r\n", start);
    const std::string line = pAnswer.substr(start, end - start);
    if (!line.empty() && line.find('=') == std::string::npos && line[0] != '#') return line;
    if (end == std::string::npos) return {};
    start = end + 2;
  }
}

}  // namespace

// Installations take an answer only when its list stamp is later than the one they installed:
// builds in quick succession, in the same second, still stamp each one later.
TEST_F(PublishTool, EveryBuildStampsItsListLaterThanTheOneItReplaces) {
  // Stamps are fixed-width "YYYY-MM-DD HH:MM:SS", 19 characters, so string order is time order,
  // and the empty first value lies below any stamp.
  std::string last;
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(build().status, 0);
    const std::string stamp = listStampOf(answer());
    ASSERT_EQ(stamp.size(), 19u) << stamp;
    EXPECT_GT(stamp, last);
    last = stamp;
  }
  EXPECT_EQ(verify().status, 0);
}

namespace {

// vixpublish with pWords; every wrong command line ends with exit 2 and the usage text.
struct CommandLine {
  const char* name;
  std::vector<std::string> words;  // SUITE, SITE, KEY and URL stand for the fixture's
};

// Each line must end with exit 2, the usage on stderr and nothing on stdout, whether the command,
// an operand or an option is wrong.
const CommandLine kWrongCommandLines[] = {
    {"no command", {}},
    {"unknown command", {"publish"}},
    {"keygen without a file", {"keygen"}},
    {"keygen with two files", {"keygen", "KEY", "KEY"}},
    {"keygen with --id alone", {"keygen", "KEY", "--id"}},
    {"build without operands", {"build"}},
    {"build with one operand", {"build", "SUITE", "--key", "KEY", "--url", "URL"}},
    {"build with three operands", {"build", "SUITE", "SITE", "SITE", "--key", "KEY", "--url", "URL"}},
    {"build without --key", {"build", "SUITE", "SITE", "--url", "URL"}},
    {"build without --url", {"build", "SUITE", "SITE", "--key", "KEY"}},
    {"build with --url alone", {"build", "SUITE", "SITE", "--key", "KEY", "--url"}},
    {"build with --expires alone", {"build", "SUITE", "SITE", "--key", "KEY", "--url", "URL", "--expires"}},
    {"build with an unknown option", {"build", "SUITE", "SITE", "--key", "KEY", "--url", "URL", "--dry-run"}},
    {"build with a control character in an option",
     {"build", "SUITE", "SITE", "--key", "KEY", "--url", "URL", "--\x1b"}},
    {"verify without --keys", {"verify", "SITE"}},
    {"verify without a site", {"verify", "--keys", "KEY"}},
};

}  // namespace

TEST_F(PublishTool, EveryWrongCommandLineEndsWithTheUsage) {
  ASSERT_EQ(build().status, 0);
  const auto before = snapshot(site_);
  for (const CommandLine& c : kWrongCommandLines) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> words;
    // Placeholders become the fixture's paths and address, so only the named flaw is wrong in each
    // line.
    for (const std::string& w : c.words) {
      words.push_back(w == "SUITE"  ? suite_
                      : w == "SITE" ? site_
                      : w == "KEY"  ? key_
                      : w == "URL"  ? kUrl
                                    : w);
    }
    const ProcessResult r = publish(words);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find("\nusage: vixpublish keygen KEYFILE"), std::string::npos) << r.err;
    // The escape byte of the option case must not come back raw on stderr.
    EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
  // None of the wrong command lines changed the site.
  EXPECT_TRUE(snapshot(site_) == before);
}

// "--pack 3" is "--pack=3"; "--pack" before an operand packs at level 1.
TEST_F(PublishTool, PackTakesItsLevelAsTheNextWordToo) {
  // A word after --pack is its level only when it is one; the suite path after a bare --pack stays
  // an operand, and packing is at level 1.
  const struct {
    std::vector<std::string> words;
    int level;
  } cases[] = {
      {{"build", "--pack", "3", suite_, site_, "--key", key_, "--url", kUrl}, 3},
      {{"build", "--pack", suite_, site_, "--key", key_, "--url", kUrl}, 1},
      {{"build", suite_, site_, "--key", key_, "--url", kUrl, "--pack", "1"}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.level);
    fs::remove_all(site_);
    const ProcessResult built = publish(c.words);
    ASSERT_EQ(built.status, 0) << built.err;
    // Notizen.exe is packed at any level, so its header shows the level used.
    const std::string site = readFile(served("Apps/Notizen/Bin/Notizen.exe"));
    ASSERT_EQ(site.rfind("ZIP!", 0), 0u);
    EXPECT_EQ(quicklz::readHeader(std::string_view(site).substr(4)).level, c.level);
  }
}

// The README's road on a fresh machine: the key's folder does not exist yet.
TEST_F(PublishTool, KeygenMakesMissingFoldersForItsOwnerOnly) {
  // Three levels of folders that do not exist yet, below the scratch folder.
  const std::string file = folder_.at("home/keys/vix/key.pem");
  const ProcessResult made = publish({"keygen", file});
  ASSERT_EQ(made.status, 0) << made.err;
  for (const char* folder : {"home", "home/keys", "home/keys/vix"}) {
    // Every folder keygen made gets mode 0700 and no more.
    EXPECT_EQ(fs::status(folder_.at(folder)).permissions() & fs::perms::all, fs::perms::owner_all) << folder;
  }
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  const ProcessResult built = publish({"build", suite_, site_, "--key", file, "--url", kUrl});
  EXPECT_EQ(built.status, 0) << built.err;
}

// A key folder that cannot be made is refused with the reason of the level that failed: here a
// disk without a free inode.
TEST_F(PublishTool, KeygenNamesWhyAFolderCannotBeMade) {
  const std::string disk = folder_.at("disk");
  fs::create_directories(disk);
  std::string skip;
  // The disk is given nr_inodes=2. Making taken must succeed (else 2); keygen must then fail at
  // its first folder, keys, with the text of ENOSPC.
  const SmallDisk small(disk, "nr_inodes=2");
  const int rc = small.run(
      [&] {
        if (::mkdir((disk + "/taken").c_str(), 0700) != 0) return 2;
        const ProcessResult made = publish({"keygen", disk + "/keys/vix/key.pem"});
        // The callback returns only a code, so it reports keygen's status and stderr through a
        // file outside the disk.
        std::ofstream(folder_.at("keygen.txt")) << made.status << "\n" << made.err;
        return 0;
      },
      &skip);
  // A non-empty skip reason means no small disk could be had here, so the test is skipped rather
  // than failed.
  if (!skip.empty()) GTEST_SKIP() << skip;
  ASSERT_EQ(rc, 0);
  EXPECT_EQ(readFile(folder_.at("keygen.txt")),
            "1\nvixpublish: " + disk + "/keys: the key's folder cannot be made (No space left on device)\n");
}

// A second build of a site while one holds its lock refuses at once and touches nothing; a
// first build running meanwhile ends as if it had been alone.
TEST_F(PublishTool, OneBuildOfASiteAtATime) {
  ASSERT_EQ(build().status, 0);
  const std::string lockFile = site_ + "/.vixpublish.lock";
  ASSERT_TRUE(fs::exists(lockFile));
  {
    // Takes the site's lock file with an exclusive flock that does not wait, as a running build
    // would hold it.
    const int fd = ::open(lockFile.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    const auto before = snapshot(site_);
    const auto start = std::chrono::steady_clock::now();
    const ProcessResult refused = build();
    // Under 30 seconds: the build must refuse at once instead of waiting for the lock.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    ::close(fd);
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find(lockFile + ": another build of this site is running and holds this lock"),
              std::string::npos)
        << refused.err;
    EXPECT_TRUE(snapshot(site_) == before);
  }

  // A long build again, so a second build can start while the first still runs.
  constexpr int kFiles = 300;
  for (int i = 0; i < kFiles; ++i) {
    put(suite_ + "/Apps/Notizen/Data/f" + std::to_string(i) + ".txt", randomText(60000, 100 + i));
  }
  const std::vector<std::string> firstFolders = buildFolders(site_);
  ChildProcess::Options options;
  options.arguments = {"build", suite_, site_, "--key", key_, "--url", kUrl, "--pack=3"};
  options.output = ChildProcess::Stream::Null;
  options.errors = ChildProcess::Stream::Null;
  ChildProcess running(kTool, options);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  // Waits until the first build has made its new folder, it ended, or 120 seconds passed.
  while (!running.ended() && buildFolders(site_) == firstFolders && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Read before the second build starts: if the first still runs then, the second must be refused.
  const bool overlapped = !running.ended();
  const ProcessResult second = build();
  // reap waits up to 120 seconds; the first build must end with 0 as if alone.
  ASSERT_TRUE(running.reap(std::chrono::seconds(120)));
  EXPECT_EQ(running.exitCode(), 0);
  if (overlapped) {
    EXPECT_EQ(second.status, 1) << second.err;
    EXPECT_NE(second.err.find("another build of this site is running"), std::string::npos) << second.err;
  }
  EXPECT_NE(answer().find("f299.txt"), std::string::npos);
  const ProcessResult checked = verify();
  EXPECT_EQ(checked.status, 0) << checked.err;
  // Without overlap the checks above prove nothing, so that case is reported as a failure.
  EXPECT_TRUE(overlapped) << "the first build ended before the second began";
}

// A served list stamp that the clock has not reached: no stamp the build could make would be
// later, so it refuses and says why, and the site stays as it was.
TEST_F(PublishTool, ABuildRefusesWhenTheClockIsBehindTheServedStamp) {
  // The served stamp is pushed far past this machine's clock; no stamp the build could make would
  // be later, so it must refuse.
  ASSERT_EQ(build().status, 0);
  const std::string stamp = listStampOf(answer());
  std::string text = answer();
  text.replace(text.find(stamp), stamp.size(), "2099-01-01 00:00:00");
  put(site_ + "/update/updater.php", text);
  const auto before = snapshot(site_);
  const ProcessResult refused = build();
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find(
                "the served answer's list stamp 2099-01-01 00:00:00 is later than this machine's clock"),
            std::string::npos)
      << refused.err;
  EXPECT_TRUE(snapshot(site_) == before);
}

// A served answer that exists but cannot be read is no answer to build over: its folder would
// be cleared and its stamp passed over.
TEST_F(PublishTool, ABuildRefusesAServedAnswerItCannotRead) {
  ASSERT_EQ(build().status, 0);
  const std::string file = site_ + "/update/updater.php";
  fs::remove(file);
  // The answer becomes a link to the update folder: it exists but cannot be read as a file, and
  // the build exits 1 leaving the site as it was.
  fs::create_directory_symlink(site_ + "/update", file);
  const auto folder = snapshot(site_);
  EXPECT_EQ(build().status, 1);
  EXPECT_TRUE(snapshot(site_) == folder);

  fs::remove(file);
  // 65 × 1024 × 1024 = 68,157,440 bytes of "#", larger than the tool takes as an answer, so it
  // refuses with that reason.
  put(file, std::string(65 * 1024 * 1024, '#'));
  const auto large = snapshot(site_);
  const ProcessResult refused = build();
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find(
                "updater.php: the served answer cannot be read (it is larger than any answer of ours)"),
            std::string::npos)
      << refused.err;
  EXPECT_TRUE(snapshot(site_) == large);
}

// verify names what an installation would read otherwise and never reads outside the site,
// whatever the signed answer's address says.
TEST_F(PublishTool, VerifyStaysInsideTheSite) {
  ASSERT_EQ(build().status, 0);
  // The fixture's own private key, so the answers made below carry a valid pub-1 signature and
  // only their paths can be refused.
  const updatesign::PrivateKey key = updatesign::PrivateKey::fromPem(readFile(key_));
  // 12345 bytes outside the site; that number showing in verify's output would mean it read the
  // file.
  const std::string secret(12345, 's');
  put(folder_.at("secret.txt"), secret);
  const std::string original = answer();
  // The URL is cut at the answer's first CR LF, which holds when the URL line is the answer's
  // first line.
  const std::string url = original.substr(original.find("URL = ") + 6, original.find("\r\n") - 6);
  const std::string build = url.substr(url.find("/update/") + 8);
  const auto withUrl = [&](const std::string& pUrl, const std::string& pLine) {
    // The signed bytes without the signature: the address is swapped, a file line may be added,
    // and the whole is signed again with pub-1.
    std::string text = updatesign::splitSignature(original)->signedBytes;
    text.replace(text.find(url), url.size(), pUrl);
    if (!pLine.empty()) text += pLine + "\r\n";
    return updatesign::signAnswer(text, key, "pub-1");
  };
  // A file line whose size, 1, differs from the outside file's 12345, for a name the leaving
  // addresses put above the site.
  const std::string secretLine =
      "2026-12-01 00:00:00\tsecret.txt\t1\tsha256:" + updatesign::sha256Hex(secret);
  // Dot segments are resolved, also when written as %2e in either case: "update/x/./../B" is
  // "update/B", the real build folder, and passes, while "update/../../" and "%2e%2e/" climb above
  // the site root and are refused.
  const struct {
    const char* name;
    std::string answer;
    int status;
    std::string problem;
  } cases[] = {
      {"dot segments that stay inside", withUrl("https://updates.example.com/update/x/./../" + build, ""), 0,
       ""},
      {"escaped dot segments that stay inside",
       withUrl("https://updates.example.com/update/x/%2e%2E/" + build, ""), 0, ""},
      {"dot segments that leave", withUrl("https://updates.example.com/update/../../", secretLine), 1,
       "(secret.txt): its download path /update/../../secret.txt leaves the site"},
      {"escaped dot segments that leave", withUrl("https://updates.example.com/%2e%2e/", secretLine), 1,
       "(secret.txt): its download path /../secret.txt leaves the site"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case writes its answer outright, so nothing needs restoring between cases.
    put(site_ + "/update/updater.php", c.answer);
    const ProcessResult checked = verify();
    EXPECT_EQ(checked.status, c.status) << checked.err;
    EXPECT_NE(checked.err.find(c.problem), std::string::npos) << checked.err;
    // Neither stream may hold 12345, the outside file's size.
    EXPECT_EQ((checked.out + checked.err).find("12345"), std::string::npos) << checked.err;
  }
}
