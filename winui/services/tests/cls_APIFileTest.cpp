#include "winui/services/cls_APIFile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QTimer>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include "platform/forms/Application.h"
#include "platform/runtime/Pump.h"
#include "platform/winpath/CommandLine.h"
#include "testing/RunProcess.h"
#include "winui/services/tests/SystemFixture.h"

using namespace vix;
using vix::testing::errorNumberOf;
using vix::testing::readFile;
namespace fs = std::filesystem;

namespace {

class APIFile : public vix::testing::SystemFixture {
 protected:
  void SetUp() override {
    SystemFixture::SetUp();
    std::filesystem::current_path(scratch_.path());
  }
  std::string script(const std::string& relative, const std::string& body, bool executable = true) {
    const std::string path = at(relative);
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    chmod(path.c_str(), executable ? 0755 : 0644);
    return path;
  }
  // The lines recording programs wrote, sorted, once `count` have come (bounded): programs
  // started without waiting may finish in any order.
  std::set<std::string> recorded(const std::string& file, size_t count) {
    std::set<std::string> lines;
    waitFor(std::chrono::seconds(10), [&] {
      std::istringstream text(readFile(file));
      lines.clear();
      for (std::string line; std::getline(text, line);) lines.insert(line);
      return lines.size() >= count;
    });
    return lines;
  }
};

// Runs `body` in a child process and returns what it wrote. The trash reads the data home
// once per process, so every trash case runs in a process of its own; the child also may
// take a mount namespace of its own. Bounded: a child that hangs is killed.
std::string inChild(const std::function<std::string()>& body) {
  int fds[2];
  if (::pipe(fds) != 0) return "pipe failed";
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    const std::string out = body();
    for (size_t done = 0; done < out.size();) {
      const ssize_t n = ::write(fds[1], out.data() + done, out.size() - done);
      if (n <= 0) break;
      done += size_t(n);
    }
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string out;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (char buffer[4096];;) {
    pollfd p{fds[0], POLLIN, 0};
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || ::poll(&p, 1, int(left.count())) <= 0) {
      out += "\n(timed out)";
      ::kill(pid, SIGKILL);
      break;
    }
    const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
    if (n <= 0) break;
    out.append(buffer, size_t(n));
  }
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return out;
}

// Every entry below `root` as "mode path" lines, sorted by path; "-" when the folder is missing.
std::string listing(const std::string& root) {
  if (!fs::exists(fs::symlink_status(root))) return "-";
  std::map<std::string, std::string> lines;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    struct stat st {};
    ::lstat(entry.path().c_str(), &st);
    char mode[8];
    std::snprintf(mode, sizeof mode, "%o", unsigned(st.st_mode & 07777));
    lines[entry.path().lexically_relative(root).string()] = mode;
  }
  std::string out;
  for (const auto& [path, mode] : lines) out += mode + " " + path + "\n";
  return out;
}

// The Path= value of a trash info file, and the same percent-decoded.
std::string trashInfoPath(const std::string& infoFile) {
  std::istringstream text(readFile(infoFile));
  for (std::string line; std::getline(text, line);) {
    if (line.rfind("Path=", 0) == 0) return line.substr(5);
  }
  return "(no Path=)";
}
std::string percentDecoded(const std::string& value) {
  std::string out;
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '%' && i + 2 < value.size() && std::isxdigit(value[i + 1]) &&
        std::isxdigit(value[i + 2])) {
      out += char(std::stoi(value.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += value[i];
    }
  }
  return out;
}

// A private user and mount namespace with one file system mounted at `where`, so a file can
// lie on a mount other than the home's. False where the kernel does not allow it.
bool mountPrivately(const std::string& where, const char* type) {
  const uid_t uid = ::geteuid();
  const gid_t gid = ::getegid();
  if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
  auto put = [](const char* file, const std::string& text) {
    const int fd = ::open(file, O_WRONLY);
    if (fd < 0) return false;
    const bool ok = ::write(fd, text.data(), text.size()) == ssize_t(text.size());
    ::close(fd);
    return ok;
  };
  put("/proc/self/setgroups", "deny");
  if (!put("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1") ||
      !put("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1"))
    return false;
  ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr);
  return ::mount("vixtest", where.c_str(), type, 0, nullptr) == 0;
}

}  // namespace

TEST_F(APIFile, ExecuteWaitReturnsTheExitCode) {
  cls_APIFile& f = API().FILE();
  EXPECT_EQ(f.EXECUTEWAIT(u"sh -c \"exit 3\""), 3);
  EXPECT_EQ(f.EXECUTEWAIT(u"sh -c \"exit 0\"", 1), 0);
  EXPECT_EQ(f.EXECUTEWAIT(u"sh -c \"kill -KILL $$\""), 128 + SIGKILL);
}

TEST_F(APIFile, ExecuteWaitOfWhatCannotStartRaisesAndStartsNothing) {
  cls_APIFile& f = API().FILE();
  script("NoExec.exe", "touch started", false);
  EXPECT_EQ(errorNumberOf([&] { f.EXECUTEWAIT(u"no-such-program-at-all"); }), 53);
  EXPECT_EQ(errorNumberOf([&] { f.EXECUTEWAIT(u"\"Z:\\no such\\folder\\x.exe\" -a"); }), 53);
  EXPECT_EQ(errorNumberOf([&] { f.EXECUTEWAIT(u"noexec -a"); }), 70);
  EXPECT_FALSE(fs::exists(at("started")));
}

TEST_F(APIFile, NamesWithBlanksQuotesAndShellCharactersStayOneArgument) {
  // A program in a folder whose name a shell would take apart, given one such argument.
  const std::string dir = "Apps/My App; $(touch pwned1)";
  script(dir + "/Show Args.exe", "printf '%s|' \"$@\" > \"$0.out\"");
  const Text program = winpath::toWindows(at(dir + "/Show Args.exe"));
  const Text weird = u"Doc \"1\" $HOME; touch pwned2 & `touch pwned3`.txt";
  EXPECT_EQ(API().FILE().EXECUTEWAIT(quoteArgument(program) + u" " + quoteArgument(weird) + u" -x"), 0);
  EXPECT_EQ(readFile(at(dir + "/Show Args.exe.out")), toUtf8(weird) + "|-x|");
  for (const char* f : {"pwned1", "pwned2", "pwned3"}) EXPECT_FALSE(fs::exists(at(f))) << f;
}

TEST(APIFileGui, TimersKeepTickingWhileItWaits) {
  forms::startOffscreen();  // the application lets the wait run Qt's events
  int ticks = 0;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
  timer.start(20);
  EXPECT_EQ(API().FILE().EXECUTEWAIT(u"sh -c \"sleep 0.4; exit 7\""), 7);
  EXPECT_GE(ticks, 3);
}

TEST_F(APIFile, ExecuteOpensDocumentsAndStartsPrograms) {
  // A recording stand-in for xdg-open on PATH, and a decoy in the current folder.
  script("bin/xdg-open", "printf '%s|%s\\n' \"$PWD\" \"$*\" >> \"" + at("opened") + "\"");
  script("xdg-open", "touch decoy");
  setenv("PATH", (at("bin") + ":" + getenv("PATH")).c_str(), 1);
  folder("docs");
  std::ofstream(at("docs/Brief.txt")) << "x";
  std::ofstream(at("docs/-n.txt")) << "x";
  const std::string work = folder("c/Work");
  script("c/Work/tool", "printf '%s|%s|%s\\n' \"$PWD\" \"$1\" \"$2\" >> \"" + at("ran") + "\"");
  setenv("VIX_DRIVES", ("C:=" + at("c")).c_str(), 1);

  cls_APIFile& f = API().FILE();
  f.Execute(0, u"C:\\Missing.txt");  // opens nothing
  f.Execute(0, u"brief.TXT", winpath::toWindows(at("docs")));
  f.Execute(0, u"-n.txt", winpath::toWindows(at("docs")) + u"\\");
  f.Execute(0, u"https://example.invalid/a?b=1;c");  // handed over, never fetched here
  std::ofstream(at("docs/Stick.txt")) << "plain text, but executable as on a FAT stick";
  chmod(at("docs/Stick.txt").c_str(), 0755);
  f.Execute(0, winpath::toWindows(at("docs/Stick.txt")));
  const std::set<std::string> opened = {
      at("docs") + "|" + at("docs/Brief.txt"), at("docs") + "|" + at("docs/-n.txt"),
      scratch_.path() + "|https://example.invalid/a?b=1;c", scratch_.path() + "|" + at("docs/Stick.txt")};
  EXPECT_EQ(recorded(at("opened"), 4), opened);

  f.Execute(0, u"tool", u"C:\\Work", u"/x \"a b\"");
  EXPECT_EQ(recorded(at("ran"), 1), std::set<std::string>{work + "|/x|a b"});
  // A folder in native form, with or without its separator, or with the one PATHNORM adds.
  f.Execute(0, u"tool", fromUtf8(work), u"n1");
  f.Execute(0, u"tool", fromUtf8(work + "/"), u"n2");
  f.Execute(0, u"tool", fromUtf8(work) + u"\\", u"n3");
  std::ofstream(at("docs/Neu.txt")) << "x";
  f.Execute(0, u"Neu.txt", fromUtf8(at("docs")));
  EXPECT_EQ(recorded(at("ran"), 4),
            (std::set<std::string>{work + "|/x|a b", work + "|n1|", work + "|n2|", work + "|n3|"}));
  EXPECT_EQ(recorded(at("opened"), 5).count(at("docs") + "|" + at("docs/Neu.txt")), 1u);
  EXPECT_FALSE(fs::exists(at("decoy")));
}

TEST_F(APIFile, RecycleMovesIntoTheTrash) {
  setenv("XDG_DATA_HOME", folder("data").c_str(), 1);
  setenv("HOME", folder("home").c_str(), 1);
  std::ofstream(at("Alt.txt")) << "old";
  std::ofstream(at("keep.tmp")) << "x";
  const std::string results = inChild([&] {
    cls_APIFile& f = API().FILE();
    std::string r;
    r += f.RECYCLE(winpath::toWindows(at("alt.txt"))) ? '1' : '0';
    r += f.RECYCLE(winpath::toWindows(at("gone.txt"))) ? '1' : '0';
    r += f.RECYCLE(winpath::toWindows(at("*.tmp"))) ? '1' : '0';
    r += f.RECYCLE(u"") ? '1' : '0';
    r += f.RECYCLE(u"Q:\\unmapped.txt") ? '1' : '0';
    return r;
  });
  EXPECT_EQ(results, "10000");
  EXPECT_FALSE(fs::exists(at("Alt.txt")));
  EXPECT_EQ(readFile(at("data/Trash/files/Alt.txt")), "old");
  EXPECT_TRUE(fs::exists(at("data/Trash/info/Alt.txt.trashinfo")));
  EXPECT_TRUE(fs::exists(at("keep.tmp")));
}

TEST_F(APIFile, RecycleIntoAMissingDataHomeKeepsEveryNameAndTouchesNoCurrentFolder) {
  // The data home does not exist yet, as on a fresh account; the current folder is a decoy.
  setenv("XDG_DATA_HOME", at("fresh/share").c_str(), 1);
  setenv("HOME", folder("home").c_str(), 1);
  std::filesystem::current_path(folder("cwd"));
  std::vector<std::string> names = {
      "Brief 2024.txt", "  two  blanks ", "100%20off.txt",    "50%.txt",
      "%41%",           "two\nlines.txt", "carriage\rreturn", "M\xC3\xBCller \xC3\x84rger \xC3\x9F.txt",
      "Path=x.txt",
  };
  // Names that are no UTF-8: each is its own file, also beside one that differs in a byte.
  names.insert(names.end(), {"Bericht-\xE4.txt", "Bericht-\xFC.txt", "Preis-\x80.txt", "M\xC3\xA4-\xE4.txt"});
  folder("docs");
  for (const std::string& name : names) std::ofstream(at("docs/" + name)) << name;
  const std::string results = inChild([&] {
    std::string r;
    for (const std::string& name : names)
      r += API().FILE().RECYCLE(winpath::toWindows(at("docs/" + name))) ? '1' : '0';
    return r;
  });
  EXPECT_EQ(results, std::string(names.size(), '1'));
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(fs::exists(at("docs/" + name)));
    EXPECT_EQ(readFile(at("fresh/share/Trash/files/" + name)), name);
    const std::string path = trashInfoPath(at("fresh/share/Trash/info/" + name + ".trashinfo"));
    EXPECT_EQ(percentDecoded(path), at("docs/" + name));
    EXPECT_EQ(path.find_first_of(" \r\n\x80\xC3\xFF"), std::string::npos) << path;
    for (size_t p = path.find('%'); p != std::string::npos; p = path.find('%', p + 1)) {
      EXPECT_TRUE(p + 2 < path.size() && std::isxdigit(path[p + 1]) && std::isxdigit(path[p + 2])) << path;
    }
  }
  struct stat st {};
  for (const char* made :
       {"fresh", "fresh/share", "fresh/share/Trash", "fresh/share/Trash/files", "fresh/share/Trash/info"}) {
    ASSERT_EQ(::stat(at(made).c_str(), &st), 0) << made;
    EXPECT_EQ(st.st_mode & 0777, 0700u) << made;
  }
  EXPECT_EQ(listing(at("cwd")), "");
}

TEST_F(APIFile, RecycleThatFindsNoTrashReturnsFalseAndLeavesTheFile) {
  setenv("HOME", folder("home").c_str(), 1);
  std::ofstream(at("blocked")) << "a file where the data home's folder belongs";
  // A relative data home (which the XDG rules ignore) would put the trash below the current
  // folder; a data home whose Trash cannot be made has no trash at all.
  // Values starting with "=" are given as they stand, the others below the scratch folder.
  int round = 0;
  for (const char* dataHome : {"=relative/share", "=.", "blocked/share"}) {
    SCOPED_TRACE(dataHome);
    const std::string cwd = folder("cwd" + std::to_string(++round));
    std::filesystem::current_path(cwd);
    const std::string value = dataHome[0] == '=' ? std::string(dataHome + 1) : at(dataHome);
    setenv("XDG_DATA_HOME", value.c_str(), 1);
    std::ofstream(at("victim.txt")) << "still here";
    const std::string moved =
        inChild([&] { return API().FILE().RECYCLE(winpath::toWindows(at("victim.txt"))) ? "1" : "0"; });
    EXPECT_EQ(moved, "0");
    EXPECT_EQ(readFile(at("victim.txt")), "still here");
    EXPECT_EQ(listing(cwd), "");
  }
}

TEST_F(APIFile, RecycleOnAnotherMountUsesThatMountsTrash) {
  setenv("HOME", folder("home").c_str(), 1);
  setenv("XDG_DATA_HOME", at("home/share").c_str(), 1);
  const std::string uid = std::to_string(::geteuid());
  struct Case {
    const char* title;
    const char* type;                                 // file system mounted at "mnt"
    std::function<void(const std::string&)> prepare;  // given the mount's folder
    const char* result;                               // what RECYCLE returns
    std::string expected;                             // the mount's listing afterwards
  };
  const std::string trashOwn = "700 .Trash-" + uid + "\n700 .Trash-" + uid + "/files\n644 .Trash-" + uid +
                               "/files/Mein Brief %.txt\n700 .Trash-" + uid + "/info\n600 .Trash-" + uid +
                               "/info/Mein Brief %.txt.trashinfo\n755 sub\n";
  const std::vector<Case> cases = {
      {"no .Trash: .Trash-$uid is made", "ramfs", [](const std::string&) {}, "1", trashOwn},
      {"a sticky .Trash takes $uid", "ramfs",
       [](const std::string& m) {
         fs::create_directory(m + "/.Trash");
         ::chmod((m + "/.Trash").c_str(), 01777);
       },
       "1",
       "1777 .Trash\n700 .Trash/" + uid + "\n700 .Trash/" + uid + "/files\n644 .Trash/" + uid +
           "/files/Mein Brief %.txt\n700 .Trash/" + uid + "/info\n600 .Trash/" + uid +
           "/info/Mein Brief %.txt.trashinfo\n755 sub\n"},
      {".Trash without the sticky bit is passed over", "ramfs",
       [](const std::string& m) {
         fs::create_directory(m + "/.Trash");
         ::chmod((m + "/.Trash").c_str(), 0777);
       },
       "1", "777 .Trash\n" + trashOwn},
      {".Trash as a link is passed over", "ramfs",
       [&](const std::string& m) {
         fs::create_directory(m + "/sub/elsewhere");
         ::chmod((m + "/sub/elsewhere").c_str(), 01777);
         fs::create_directory_symlink("sub/elsewhere", m + "/.Trash");
       },
       "1", "777 .Trash\n" + trashOwn + "1777 sub/elsewhere\n"},
      {".Trash-$uid that is a file: no trash", "ramfs",
       [&](const std::string& m) { std::ofstream(m + "/.Trash-" + uid) << "x"; }, "0",
       "644 .Trash-" + uid + "\n755 sub\n644 sub/Mein Brief %.txt\n"},
      {"a system mount has no trash", "tmpfs", [](const std::string&) {}, "0",
       "755 sub\n644 sub/Mein Brief %.txt\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    const std::string mnt = folder("mnt");
    const std::string report = inChild([&] {
      if (!mountPrivately(mnt, c.type)) return std::string("no namespace");
      ::chmod(mnt.c_str(), 0755);
      fs::create_directory(mnt + "/sub");
      ::chmod((mnt + "/sub").c_str(), 0755);
      std::ofstream(mnt + "/sub/Mein Brief %.txt") << "x";
      ::chmod((mnt + "/sub/Mein Brief %.txt").c_str(), 0644);
      c.prepare(mnt);
      std::string r = API().FILE().RECYCLE(winpath::toWindows(mnt + "/sub/Mein Brief %.txt")) ? "1" : "0";
      r += "|" + listing(mnt);
      for (const std::string& trash : {".Trash-" + uid, ".Trash/" + uid}) {
        const std::string info = mnt + "/" + trash + "/info/Mein Brief %.txt.trashinfo";
        if (fs::exists(info)) r += "|" + trashInfoPath(info);
      }
      return r;
    });
    if (report == "no namespace") GTEST_SKIP() << "no private user and mount namespace here";
    std::string expected = std::string(c.result) + "|" + c.expected;
    if (*c.result == '1') expected += "|sub/Mein%20Brief%20%25.txt";
    EXPECT_EQ(report, expected);
    EXPECT_EQ(listing(at("home/share")), "-");  // never the home trash
  }
}

namespace {

// What the desktop's own trash tools read from a private data home: trash-cli always, GIO's
// view when its trash backend is installed (it comes with a desktop, not with our build tools).
struct TrashViews {
  std::string trashCli;            // trash-list's output and errors
  std::optional<std::string> gio;  // `gio trash --list` on a private session bus: "URI\tPATH" lines
};

TrashViews trashViews(const std::string& dataHome, const std::string& home) {
  const std::map<std::string, std::string> env = {{"XDG_DATA_HOME", dataHome}, {"HOME", home}};
  TrashViews views;
  const vix::testing::ProcessResult list = vix::testing::runProcess("/usr/bin/trash-list", {}, env);
  views.trashCli = list.out + list.err;
  if (fs::exists("/usr/libexec/gvfsd-trash") && fs::exists("/usr/bin/dbus-run-session")) {
    const vix::testing::ProcessResult gio =
        vix::testing::runProcess("/usr/bin/dbus-run-session", {"--", "gio", "trash", "--list"}, env);
    // Its output only: the private bus and GIO's daemons talk on the errors.
    views.gio = gio.status == 0 ? gio.out : "gio failed: " + gio.err;
  }
  return views;
}

}  // namespace

TEST_F(APIFile, RecycleReportsSuccessOnlyForWhatTheTrashCanRestore) {
  // Names up to the length limit: the info file's name is ten bytes longer than the file's, and
  // some GIO versions write it under a temporary name longer still and keep an empty one when
  // that fails. Whatever RECYCLE answers must hold: true, and the desktop's tools find the
  // file's original path; false, and the file is where it was with nothing left in the trash.
  struct Case {
    std::string name;
    const char* result;  // "1", "0", or "?" where it depends on the GIO version
  };
  const std::vector<Case> cases = {
      {std::string(200, 'a'), "1"},
      {std::string(238, 'b'), "1"},
      {std::string(239, 'c'), "?"},
      {std::string(242, 'd'), "?"},
      {std::string(245, 'e'), "?"},
      {std::string(235, 'f') + ".txt", "?"},
      {[] {
         std::string umlauts;
         for (int i = 0; i < 120; ++i) umlauts += "\xC3\xA4";
         return umlauts;
       }(),
       "?"},
      {std::string(246, 'g'), "0"},  // no room for the info file at all
      {std::string(255, 'h'), "0"},
  };
  setenv("HOME", folder("home").c_str(), 1);
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.name.size()) + " bytes");
    const std::string dataHome = folder("data" + std::to_string(++round));
    const std::string docs = folder("docs" + std::to_string(round));
    const std::string original = docs + "/" + c.name;
    std::ofstream(original) << "content " << round;
    const std::string result = inChild([&] {
      setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
      return API().FILE().RECYCLE(winpath::toWindows(original)) ? "1" : "0";
    });
    if (*c.result != '?') {
      EXPECT_EQ(result, c.result);
    }
    const TrashViews views = trashViews(dataHome, at("home"));
    if (result == "1") {
      EXPECT_FALSE(fs::exists(original));
      EXPECT_NE(views.trashCli.find(" " + original + "\n"), std::string::npos) << views.trashCli;
      EXPECT_EQ(views.trashCli.find("Error"), std::string::npos) << views.trashCli;
      if (views.gio) {
        EXPECT_NE(views.gio->find("\t" + original + "\n"), std::string::npos) << *views.gio;
        EXPECT_EQ(views.gio->find("(null)"), std::string::npos) << *views.gio;
      }
    } else {
      EXPECT_EQ(result, "0");
      EXPECT_EQ(readFile(original), "content " + std::to_string(round));
      EXPECT_EQ(listing(docs), "644 " + c.name + "\n");
      for (const char* part : {"/Trash/files", "/Trash/info"}) {
        EXPECT_TRUE(listing(dataHome + part) == "-" || listing(dataHome + part).empty()) << part;
      }
      EXPECT_EQ(views.trashCli, "");
      if (views.gio) {
        EXPECT_EQ(*views.gio, "");
      }
    }
  }
}
