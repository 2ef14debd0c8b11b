// The server module on an offscreen application: settings read, clamped and stored, output
// modes, the capture tick's bookkeeping on clocks of the test's own, the status line, the
// web folder build, the command table, the value dialogs and the three menus.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <time.h>

#include <filesystem>

#include "platform/forms/Timer.h"
#include "platform/runtime/Locale.h"
#include "screenserver/server/ServerStatus.h"
#include "screenserver/server/frm_AppTest.h"
#include "screenserver/tests/ServerFixture.h"
#include "suite/core/CoreFiles.h"

using namespace vix;

using namespace vix::screenserver;
using namespace vix::testing;
using Kind = OmbrMenuItem::Kind;

namespace {

// The sandbox with the German locale profile switched on around each test, plus helpers that date
// client images and send web requests straight to the server. The German captions, status lines
// and the decimal comma expected below depend on that profile.
class ServerModuleGui : public ServerSandbox {
 protected:
  // Sets a file's modification time to a local time of 15 December 2026.
  void touchAt(const std::string& pRelative, int pHour, int pMinute, int pSecond) {
    // The file has to exist before utimensat can date it. Its bytes name its own path, so no two
    // planted images are alike.
    put(pRelative, "jpeg bytes of " + pRelative);
    std::tm local{};
    // std::tm counts years from 1900 and months from 0, so 2026 gives 126 and December gives 11.
    local.tm_year = 2026 - 1900;
    local.tm_mon = 11;
    local.tm_mday = 15;
    local.tm_hour = pHour;
    local.tm_min = pMinute;
    local.tm_sec = pSecond;
    // A negative tm_isdst leaves daylight saving to mktime, so the given hour is read as local
    // wall-clock time.
    local.tm_isdst = -1;
    // mktime turns the local time into seconds since the epoch; the nanosecond part stays 0.
    const timespec when{std::mktime(&local), 0};
    // utimensat takes the access time first and the modification time second; both are set to the
    // same moment.
    const timespec times[2] = {when, when};
    // root() yields an absolute path, so AT_FDCWD does not matter here. The source menu shows this
    // modification time as HH:MM:SS in its client captions.
    ASSERT_EQ(::utimensat(AT_FDCWD, root(pRelative).c_str(), times, 0), 0);
  }

  httpserver::Answer ask(const std::string& pPath, const std::string& pClient = "10.0.0.7") {
    httpserver::Request request;
    request.method = "GET";
    request.path = pPath;
    request.clientAddress = pClient;
    httpserver::Answer answer;
    answer.mimeType = "image/jpeg";
    server_->vServer_DATAREQUEST3(request, answer);
    return answer;
  }

  // Taken when the fixture is built, before SetUp switches profiles, so TearDown can give back the
  // profile that was in use.
  const LocaleProfile& previousProfile_ = LocaleProfile::current();
  void SetUp() override {
    ServerSandbox::SetUp();
    // Switched on only after the sandbox is ready and before any test starts a server.
    LocaleProfile::use(LocaleProfile::german());
  }
  void TearDown() override {
    // Steps run in reverse order of SetUp: the profile goes back first, then the sandbox is taken
    // down.
    LocaleProfile::use(previousProfile_);
    ServerSandbox::TearDown();
  }
};

// The whole file as bytes, compared as bytes with the server's JPEG buffers and searched in the
// built pages.
std::string fileBytes(const std::string& pPath) {
  return readFile(pPath);
}

}  // namespace

// The registry folder starts empty, so every setting falls back to its default and is written
// back.
TEST_F(ServerModuleGui, FirstStartUsesAndStoresTheDefaults) {
  cServer& server = start();
  ServerProbe p = probe();
  EXPECT_EQ(p.clients(), 40);
  EXPECT_EQ(p.bandwidth(), 30);
  EXPECT_TRUE(p.cursor());
  EXPECT_EQ(p.quality(), 1);
  EXPECT_EQ(p.interval(), 1);
  EXPECT_EQ(p.monitor(), 0);
  EXPECT_EQ(storedLong("Clients"), 40);
  EXPECT_EQ(storedLong("Bandwidth"), 30);
  EXPECT_TRUE(core().registry().readBool(HKEY_CURRENT_USER, kConfigKey + u"Cursor", false));
  EXPECT_EQ(storedLong("Quality"), 1);
  EXPECT_EQ(storedLong("Interval"), 1);
  EXPECT_EQ(storedLong("Monitor"), 0);
  // start() stores 0 when no Port was stored (storedLong then reports its -999 marker), so the
  // server takes that 0 rather than a default.
  EXPECT_EQ(storedLong("Port"), 0);

  EXPECT_EQ(server.vRoot, winRoot() + u"\\");
  EXPECT_EQ(server.vWebRoot, winRoot() + u"\\web\\");
  EXPECT_TRUE(server.vLogoJPEG == fileBytes(root("gfx/logo.jpg")));
  EXPECT_TRUE(server.vBlackoutJPEG == fileBytes(root("gfx/blackout.jpg")));
  EXPECT_FALSE(server.vLogoJPEG == server.vBlackoutJPEG);
  // JPEG files carry the JFIF marker, which shows that real pictures were loaded.
  EXPECT_NE(server.vLogoJPEG.find("JFIF"), std::string::npos);
  EXPECT_TRUE(server.vShotJPEG.empty());
  ASSERT_TRUE(server.vServer);
  EXPECT_TRUE(server.vServer->listening());
  // loopbackOptions asks for UDP port 0; after INIT the port is the one the system handed out,
  // never 0.
  EXPECT_NE(server.udpPort(), 0);
  EXPECT_EQ(server.MODE(), 0);
  EXPECT_TRUE(p.timer().isEnabled());
  // The timer runs in milliseconds: interval 1 (seconds) becomes 1000.
  EXPECT_EQ(p.timer().interval(), 1000);
  ASSERT_TRUE(server.vMon);
  EXPECT_EQ(server.vMon->unit(), kUnitPixels);
  EXPECT_EQ(server.infoText(), u"Server wird vorbereitet...");
  const std::string index = fileBytes(root("web/index.htm"));
  // 2083 ms is the refresh value the pages get from the default settings; the tick test below
  // reuses it as the client's refresh time.
  EXPECT_NE(index.find("var refresh = 2083;"), std::string::npos);
  EXPECT_EQ(index.find("[["), std::string::npos);
  EXPECT_TRUE(std::filesystem::is_directory(root("web/ScreenServer/Clients")));
}

// Each stored value is clamped into its range when read: Clients 5..100, Bandwidth 1..100, Quality
// 0..2, Interval 1..5, Monitor 0..1. An out-of-range Port falls back to 80 rather than to a bound,
// as 70000 and -5 show.
TEST_F(ServerModuleGui, StoredSettingsAreClampedWhenRead) {
  const struct {
    const char* name;
    int32_t stored;
    int32_t used;
  } cases[] = {
      {"Clients", 0, 5},   {"Clients", 4, 5},    {"Clients", 101, 100},   {"Clients", 77, 77},
      {"Bandwidth", 0, 1}, {"Bandwidth", -3, 1}, {"Bandwidth", 500, 100}, {"Quality", -1, 0},
      {"Quality", 3, 2},   {"Interval", 0, 1},   {"Interval", 9, 5},      {"Interval", 4, 4},
      {"Monitor", 2, 1},   {"Monitor", -1, 0},   {"Port", 70000, 80},     {"Port", -5, 80},
  };
  for (const auto& c : cases) {
    storeLong(c.name, c.stored);
    // A fresh framework and server for each case. /NOWEB keeps a web server from being opened in
    // every round.
    OmbrFramework ombr;
    ServerOptions options = loopbackOptions(u"SERVER /NOWEB");
    auto server = cServer::create(ombr, options);
    server->INIT();
    ServerProbe p(*server);
    const std::string name = c.name;
    const int32_t used = name == "Clients"     ? p.clients()
                         : name == "Bandwidth" ? p.bandwidth()
                         : name == "Quality"   ? p.quality()
                         : name == "Interval"  ? p.interval()
                         : name == "Monitor"   ? p.monitor()
                                               : p.port();
    EXPECT_EQ(used, c.used) << c.name << " " << c.stored;
    // The clamped value is written back to the registry, not just used.
    EXPECT_EQ(storedLong(c.name), c.used) << c.name << " " << c.stored;
    EXPECT_GT(server->CLIENTTIME(), 0);
    // Even at the clamped extremes the refresh time stays positive and the timer fires no more
    // than once a second.
    EXPECT_GE(p.timer().interval(), 1000);
    // Leaves a valid value behind, so later cases read it and not the out-of-range one.
    storeLong(c.name, c.used);
  }
}

TEST_F(ServerModuleGui, NoWebInAnyCaseLeavesTheWebServerOut) {
  // The switch is found in any letter case, without the SERVER word and in the longer
  // /NOWEBSERVER.
  for (const Text commandLine : {u"SERVER /noweb", u"/NoWeb", u"SERVER /NOWEBSERVER"}) {
    OmbrFramework ombr;
    auto server = cServer::create(ombr, loopbackOptions(commandLine));
    server->INIT();
    EXPECT_FALSE(server->vServer) << toUtf8(commandLine);
    // These servers are not held in server_, which TearDown resets, so each one is ended here.
    server->DEINIT();
  }
}

TEST_F(ServerModuleGui, ModesAndTheirNames) {
  cServer& server = start();
  const struct {
    int32_t mode;
    const char* text;
  } cases[] = {{0, "Logo"},   {1, "Schwarz"}, {2, "Mein Bild"}, {3, "Pause"},
               {4, "Client"}, {5, "Mirror"},  {6, ""},          {0, "Logo"}};
  for (const auto& c : cases) {
    server.MODE(c.mode);
    EXPECT_EQ(server.MODE(), c.mode);
    EXPECT_EQ(toUtf8(server.MODETEXT()), c.text) << c.mode;
  }
}

TEST_F(ServerModuleGui, TestPatternWindowFollowsMode6) {
  cServer& server = start();
  EXPECT_EQ(server.testWindow(), nullptr);
  execute(u"SERVER:TESTSCREEN");
  frm_AppTest* window = server.testWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->windowTitle(), "Testbild");
  // Choosing the mode it is already in keeps the very same window object.
  execute(u"SERVER:TESTSCREEN");  // the same mode changes nothing
  EXPECT_EQ(server.testWindow(), window);
  execute(u"SERVER:LOGO");
  EXPECT_EQ(server.testWindow(), nullptr);

  // Closed by the user, the window stays closed until another mode came in between.
  execute(u"SERVER:TESTSCREEN");
  ASSERT_NE(server.testWindow(), nullptr);
  // Closed as a user would close it.
  server.testWindow()->unload();
  // Re-entering mode 6 while still in it does not reopen the window, and the mode stays 6.
  execute(u"SERVER:TESTSCREEN");
  EXPECT_EQ(server.testWindow(), nullptr);
  EXPECT_EQ(server.MODE(), 6);
  // A different mode in between lets the next TESTSCREEN open a new window.
  execute(u"SERVER:PAUSE");
  execute(u"SERVER:TESTSCREEN");
  EXPECT_NE(server.testWindow(), nullptr);
}

TEST_F(ServerModuleGui, TickImagesFollowTheMode) {
  cServer& server = start();
  // Each tick puts the current mode's picture into vShotJPEG: the logo in mode 0, blackout in mode
  // 1.
  server.vTimer_Timer();
  EXPECT_TRUE(server.vShotJPEG == server.vLogoJPEG);
  server.MODE(1);
  server.vTimer_Timer();
  EXPECT_TRUE(server.vShotJPEG == server.vBlackoutJPEG);
  server.MODE(3);
  server.vTimer_Timer();
  EXPECT_TRUE(server.vShotJPEG == server.vBlackoutJPEG);  // the last image stays
}

TEST_F(ServerModuleGui, TickBookkeepingOnTheTestsClocks) {
  cServer& server = start();
  ServerProbe p = probe();
  int shown = 0;
  server.onInfo = [&](const Text&) { ++shown; };
  const Text address = u"127.0.0.1";  // the one address the sandbox's web server is bound to

  // First tick: no period measured yet, so three parts only.
  server.vTimer_Timer();
  EXPECT_EQ(server.infoText(), address + u" | Logo | 0 aktiv / 0 gesamt");
  // onInfo is called once, with the first line.
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(p.periodStart(), 1000);
  EXPECT_EQ(p.periodLength(), 0);
  EXPECT_TRUE(p.timer().isEnabled());

  // Mode 0 answers each request with the logo, so every answer counts its size in bytes.
  const double image = static_cast<double>(server.vLogoJPEG.size());
  // Two requests from the same address: two images and twice the bytes, but one client in the
  // list.
  ask("/screenserver/screenshot.jpg");
  ask("/screenserver/screenshot.jpg");
  EXPECT_EQ(p.imageCount(), 2);
  EXPECT_EQ(p.byteCount(), 2 * image);
  EXPECT_EQ(p.clientList().count(), 1);

  // Second tick, two seconds on: still the first tick's numbers in the line; then a new
  // period begins and the client counts as active.
  seconds_ = 1002;
  // The period length is 1002 - 1000 = 2. The image and byte counters start from 0 for the new
  // period.
  server.vTimer_Timer();
  EXPECT_EQ(server.infoText(), address + u" | Logo | 0 aktiv / 1 gesamt");
  EXPECT_EQ(p.periodLength(), 2);
  EXPECT_EQ(p.periodStart(), 1002);
  EXPECT_EQ(p.imageCount(), 0);
  EXPECT_EQ(p.byteCount(), 0);
  EXPECT_EQ(p.activeCount(), 1);

  // Three images in the period that started at 1002.
  for (int i = 0; i < 3; ++i) ask("/screenserver/screenshot.jpg");
  seconds_ = 1004;
  // The requests were made at moment second 0; 6000 ms is below 3 x 2083 = 6249 ms, so the client
  // stays active.
  moment_.second = 6;  // 6 s after the request: inside 3 x 2083 ms
  server.vTimer_Timer();
  // 3 images over the 2-second period give 1.5 per second, written with a German comma. The byte
  // rate is 3 x image / 2 per second, passed through sizeFormat.
  EXPECT_EQ(server.infoText(), address + u" | Logo | 1 aktiv / 1 gesamt | 1,50 1/s - " +
                                   core().files().sizeFormat(3 * image / 2) + u" kb/s");
  EXPECT_EQ(p.activeCount(), 1);

  // Silent for more than three refresh times: no longer active, still counted in the total.
  moment_.second = 7;
  // At moment second 7, 7000 ms exceeds 6249 ms, so the client drops out of the active count. Only
  // 0.5 s have passed since 1004, so no new period begins.
  seconds_ = 1004.5;  // less than a second: the period goes on
  server.vTimer_Timer();
  EXPECT_EQ(p.activeCount(), 0);
  EXPECT_EQ(p.clientList().count(), 1);
  EXPECT_EQ(p.periodStart(), 1004);
  EXPECT_EQ(p.periodLength(), 0.5);

  // The line is handed on only when it changes.
  const int before = shown;
  // Only one of the three calls hands the line on; the later ones find it unchanged.
  server.INFOUPDATE();
  server.INFOUPDATE();
  EXPECT_EQ(shown, before + 1);
  server.INFOUPDATE();
  EXPECT_EQ(shown, before + 1);
}

TEST_F(ServerModuleGui, StatusLineNamesTheOneAddressTheWebServerListensOn) {
  // 127.0.0.2 is never the machine's own address, whatever network the machine has.
  for (const char* bound : {"127.0.0.1", "127.0.0.2"}) {
    SCOPED_TRACE(bound);
    ServerOptions options = loopbackOptions();
    options.httpAddress = bound;
    options.udpAddress = bound;
    cServer& server = start(options);
    ASSERT_TRUE(server.vServer && server.vServer->listening());
    server.vTimer_Timer();
    EXPECT_EQ(server.infoText(), fromUtf8(bound) + u" | Logo | 0 aktiv / 0 gesamt");
    // Ends this server before the next round starts another.
    server_.reset();
  }
}

TEST_F(ServerModuleGui, CommandTable) {
  cServer& server = start();
  ServerProbe p = probe();
  const struct {
    const char* command;
    const char* setting;  // registry value and field; empty for none
    int32_t value;
  } settings[] = {
      {"SERVER:MONITOR.SECONDARY", "Monitor", 1}, {"SERVER:MONITOR.PRIMARY", "Monitor", 0},
      {"SERVER:QUALITY.0", "Quality", 0},         {"SERVER:QUALITY.2", "Quality", 2},
      {"SERVER:QUALITY.1", "Quality", 1},         {"SERVER:INTERVAL.3", "Interval", 3},
      {"SERVER:INTERVAL.5", "Interval", 5},       {"SERVER:INTERVAL.1", "Interval", 1},
  };
  for (const auto& c : settings) {
    EXPECT_TRUE(execute(fromUtf8(c.command))) << c.command;
    const std::string name = c.setting;
    // Each settings row names one of three fields; any name other than Monitor or Quality reads
    // the interval.
    const int32_t field = name == "Monitor" ? p.monitor() : name == "Quality" ? p.quality() : p.interval();
    EXPECT_EQ(field, c.value) << c.command;
    EXPECT_EQ(storedLong(c.setting), c.value) << c.command;
  }
  execute(u"SERVER:INTERVAL.3");
  // INTERVAL.3 also resets the timer to 3 x 1000 ms.
  EXPECT_EQ(p.timer().interval(), 3000);

  const struct {
    const char* command;
    int32_t mode;
  } modes[] = {{"SERVER:ACTIVE", 2},     {"SERVER:PAUSE", 3},  {"SERVER:LOGO", 0},
               {"SERVER:STREAM", 2},     {"SERVER:FREEZE", 3}, {"SERVER:BLACKOUT", 1},
               {"SERVER:TESTSCREEN", 6}, {"SERVER:BLACK", 1},  {"SERVER:CLIENT '10_0_0_7'", 4}};
  for (const auto& c : modes) {
    EXPECT_TRUE(execute(fromUtf8(c.command))) << c.command;
    EXPECT_EQ(server.MODE(), c.mode) << c.command;
  }
  // The quoted name, without its quotes, is kept as the client to show.
  EXPECT_EQ(server.MODECLIENT, u"10_0_0_7");
  server.MODE(0);
  // CLIENT without a name still sets mode 4, with an empty client name.
  EXPECT_TRUE(execute(u"SERVER:CLIENT"));
  EXPECT_EQ(server.MODE(), 4);
  EXPECT_EQ(server.MODECLIENT, u"");

  // Each MOUSECURSOR flips the cursor setting and stores the new value as a bool.
  EXPECT_TRUE(execute(u"SERVER:MOUSECURSOR"));
  EXPECT_FALSE(p.cursor());
  EXPECT_FALSE(core().registry().readBool(HKEY_CURRENT_USER, kConfigKey + u"Cursor", true));
  EXPECT_TRUE(execute(u"SERVER:MOUSECURSOR"));
  EXPECT_TRUE(p.cursor());
  EXPECT_TRUE(core().registry().readBool(HKEY_CURRENT_USER, kConfigKey + u"Cursor", false));

  // Command words are case-sensitive, so lower-case "logo" is unknown. QUALITY and INTERVAL take
  // only 0..2 and 1..5, and bare words are refused. Each refusal returns false and leaves the mode
  // as it was.
  for (const char* unknown : {"SERVER:logo", "SERVER:QUALITY.3", "SERVER:INTERVAL.0", "SERVER:INTERVAL.6",
                              "SERVER:INTERVAL.12", "SERVER:MODE", "SERVER:"}) {
    const int32_t mode = server.MODE();
    EXPECT_FALSE(execute(fromUtf8(unknown))) << unknown;
    EXPECT_EQ(server.MODE(), mode) << unknown;
  }
  // None of these commands shows a dialog.
  EXPECT_TRUE(host_.log().empty());
}

// In each row, clients and bandwidth are the values expected after that row, carried over from the
// rows before. For example, the "50" row leaves 50 clients, and the "4,6" row then ends at 5,
// where a typed 4 was refused.
TEST_F(ServerModuleGui, ValueDialogs) {
  cServer& server = start();
  ServerProbe p = probe();
  const struct {
    const char* command;
    const char* typed;  // nullptr: cancelled
    int32_t clients, bandwidth;
    const char* message;  // nullptr: none
  } cases[] = {
      {"SERVER:CLIENTS", "4", 40, 30, "Geben Sie einen Wert zwischen 5 und 100 ein!"},
      {"SERVER:CLIENTS", "101", 40, 30, "Geben Sie einen Wert zwischen 5 und 100 ein!"},
      {"SERVER:CLIENTS", "0", 40, 30, nullptr},
      {"SERVER:CLIENTS", nullptr, 40, 30, nullptr},
      {"SERVER:CLIENTS", "50", 50, 30, nullptr},
      {"SERVER:CLIENTS", "4,6", 5, 30, nullptr},  // taken as a whole number
      {"SERVER:BANDWIDTH", "100", 5, 100, nullptr},
      {"SERVER:BANDWIDTH", "101", 5, 100, "Geben Sie einen Wert zwischen 1 und 100 ein!"},
      {"SERVER:BANDWIDTH", "-2", 5, 100, "Geben Sie einen Wert zwischen 1 und 100 ein!"},
      {"SERVER:BANDWIDTH", "1", 5, 1, nullptr},
  };
  for (const auto& c : cases) {
    const size_t before = host_.log().size();
    // The script types the text and clicks OK, or cancels. A row with a message also clicks OK on
    // the message box that follows.
    host_.add(c.typed ? QString("frm_UIValue type txt_Input %1; click but_OK").arg(c.typed)
                      : QString("frm_UIValue click but_Cancel"));
    if (c.message) host_.add("frm_UIMessage click but_OK");
    EXPECT_TRUE(execute(fromUtf8(c.command)));
    EXPECT_EQ(p.clients(), c.clients) << c.command << " " << (c.typed ? c.typed : "cancel");
    EXPECT_EQ(p.bandwidth(), c.bandwidth) << c.command << " " << (c.typed ? c.typed : "cancel");
    // Not stored by the dialog itself: the registry keeps the values read at the start.
    EXPECT_EQ(storedLong("Clients"), 40);
    EXPECT_EQ(storedLong("Bandwidth"), 30);
    // One dialog per command, plus the message box when the input was refused.
    ASSERT_EQ(host_.log().size(), before + (c.message ? 2 : 1)) << c.command;
    const auto& dialog = host_.log()[before];
    EXPECT_EQ(dialog.form, "frm_UIValue");
    const bool clients = std::string(c.command) == "SERVER:CLIENTS";
    EXPECT_EQ(dialog.caption, clients ? "Clients" : "Bandbreite");
    EXPECT_TRUE(dialog.labels.contains(clients
                                           ? QString::fromUtf8("Anzahl geschätzter Clients (5 - 100)")
                                           : QString::fromUtf8("Welche Bandbreite (in MBit) steht Ihnen zur "
                                                               "Verfügung (1 - 100)")))
        << dialog.labels.join("|").toStdString();
    if (c.message) {
      EXPECT_EQ(host_.log()[before + 1].form, "frm_UIMessage");
      EXPECT_TRUE(host_.log()[before + 1].labels.contains(QString::fromUtf8(c.message)));
    }
    // Every scripted step was used up, so no dialog was skipped or left waiting.
    EXPECT_EQ(host_.pending(), 0);
  }
  // The next settings command stores them with the others.
  EXPECT_TRUE(execute(u"SERVER:QUALITY.1"));
  EXPECT_EQ(storedLong("Clients"), 5);
  EXPECT_EQ(storedLong("Bandwidth"), 1);
  // The accepted values reached the pages through the rebuild.
  const std::string index = fileBytes(root("web/index.htm"));
  // The page's refresh is rebuilt from clientTime(1, 5), so the dialog's values reached the web
  // folder.
  EXPECT_NE(index.find("var refresh = " + std::to_string(screenserver::clientTime(1, 5)) + ";"),
            std::string::npos);
  (void)server;
}

TEST_F(ServerModuleGui, SettingsMenu) {
  cServer& server = start();
  // Quality 2 and interval 4 are set first, so the marks below move off their defaults.
  execute(u"SERVER:QUALITY.2");
  execute(u"SERVER:INTERVAL.4");
  const auto menu = server.hMenuSettings();
  const struct {
    Kind kind;
    const char* caption;
    const char* command;
    bool marked;
  } expected[] = {
      {Kind::Heading, "Einstellungen", "", false},
      {Kind::Entry, "Umgebung", "", false},
      {Kind::Entry, "Bandbreite: 30", "SERVER:BANDWIDTH", false},
      {Kind::Entry, "Clients: 40", "SERVER:CLIENTS", false},
      {Kind::Heading, "Monitor", "", false},
      {Kind::Entry, "Primärmonitor", "SERVER:MONITOR.PRIMARY", true},
      {Kind::Entry, "Sekundärmonitor", "SERVER:MONITOR.SECONDARY", false},
      {Kind::Heading, "Qualität", "", false},
      {Kind::Entry, "Niedrig", "SERVER:QUALITY.0", false},
      {Kind::Entry, "Mittel", "SERVER:QUALITY.1", false},
      {Kind::Entry, "Hoch", "SERVER:QUALITY.2", true},
      {Kind::Heading, "Interval", "", false},
      {Kind::Entry, "1 Sekunde", "SERVER:INTERVAL.1", false},
      {Kind::Entry, "2 Sekunde", "SERVER:INTERVAL.2", false},
      {Kind::Entry, "3 Sekunde", "SERVER:INTERVAL.3", false},
      {Kind::Entry, "4 Sekunde", "SERVER:INTERVAL.4", true},
      {Kind::Entry, "5 Sekunde", "SERVER:INTERVAL.5", false},
      {Kind::Heading, "Maus", "", false},
      {Kind::Entry, "Mauszeiger anzeigen", "SERVER:MOUSECURSOR", true},
  };
  ASSERT_EQ(menu->count(), static_cast<int32_t>(std::size(expected)));
  // Menu items are counted from 1, so item i matches expected[i - 1].
  for (int32_t i = 1; i <= menu->count(); ++i) {
    const auto item = menu->item(i);
    const auto& e = expected[i - 1];
    EXPECT_EQ(item->kind, e.kind) << i;
    EXPECT_EQ(toUtf8(item->caption), e.caption) << i;
    EXPECT_EQ(toUtf8(item->command), e.command) << i;
    // Marks follow the current settings: primary monitor, quality 2, interval 4 and the cursor on.
    // Bandwidth and clients appear in the captions instead.
    EXPECT_EQ(item->marked, e.marked) << e.caption;
    EXPECT_EQ(item->icon, u"") << e.caption;
    EXPECT_EQ(item->description, u"") << e.caption;
    EXPECT_EQ(item->count(), 0);
  }
}

TEST_F(ServerModuleGui, SourceMenuMarksTheModeAndListsTheClientImages) {
  cServer& server = start();
  const struct {
    const char* caption;
    const char* command;
    const char* icon;
    int32_t markedIn;  // -1: a separator or heading
  } expected[] = {
      {"QUELLE", "", "", -1},
      {"Mein Bildschirm", "SERVER:ACTIVE", "play", 2},
      {"", "", "", -1},
      {"Anderen Client zeigen", "", "workstation", 4},
      {"", "", "", -1},
      {"Testbild", "SERVER:TESTSCREEN", "tools", 6},
      {"Logo anzeigen", "SERVER:LOGO", "star", 0},
      {"Schwarz schalten", "SERVER:BLACK", "stop", 1},
      {"Mirror", "SERVER:MIRROR", "", 5},
      {"", "", "", -1},
      {"Übertragung anhalten", "SERVER:PAUSE", "pause", 3},
  };
  // For each mode 0..6, only the entry whose markedIn equals that mode is marked. Headings and
  // separators are never marked.
  for (int32_t mode = 0; mode <= 6; ++mode) {
    server.MODE(mode);
    const auto menu = server.hMenuSource();
    ASSERT_EQ(menu->count(), static_cast<int32_t>(std::size(expected)));
    for (int32_t i = 1; i <= menu->count(); ++i) {
      const auto item = menu->item(i);
      const auto& e = expected[i - 1];
      EXPECT_EQ(toUtf8(item->caption), e.caption);
      EXPECT_EQ(toUtf8(item->command), e.command);
      EXPECT_EQ(toUtf8(item->icon), e.icon);
      EXPECT_EQ(item->marked, e.markedIn == mode) << e.caption << " in mode " << mode;
    }
    EXPECT_EQ(menu->item(1)->kind, Kind::Heading);
    EXPECT_EQ(menu->item(3)->kind, Kind::Separator);
  }

  // No images yet: one sub-entry that says so.
  auto clients = server.hMenuSource()->item(4);
  ASSERT_EQ(clients->count(), 1);
  EXPECT_EQ(clients->item(1)->caption, u"(Keine Clients vorhanden)");
  EXPECT_EQ(clients->item(1)->description, u"Keine Clients vorhanden");
  EXPECT_EQ(clients->item(1)->command, u"");
  EXPECT_FALSE(clients->item(1)->marked);

  touchAt("web/ScreenServer/Clients/10_0_0_9.jpg", 10, 16, 30);
  touchAt("web/ScreenServer/Clients/10_0_0_7.jpg", 9, 5, 0);
  touchAt("web/ScreenServer/Clients/Kasse.jpg", 10, 16, 30);
  // notes.txt is not a .jpg, so it is not listed.
  touchAt("web/ScreenServer/Clients/notes.txt", 8, 0, 0);
  // Choosing 10_0_0_9 also marks the parent entry, because mode 4 is then active.
  execute(u"SERVER:CLIENT '10_0_0_9'");
  clients = server.hMenuSource()->item(4);
  EXPECT_TRUE(server.hMenuSource()->item(4)->marked);
  const struct {
    const char* caption;
    const char* command;
    bool marked;
  } images[] = {
      {"10_0_0_7 (09:05:00)", "SERVER:CLIENT '10_0_0_7'", false},
      {"10_0_0_9 (10:16:30)", "SERVER:CLIENT '10_0_0_9'", true},
      {"Kasse (10:16:30)", "SERVER:CLIENT 'Kasse'", false},
  };
  // Listed by name without the .jpg ending: 10_0_0_7 first although it is older, and Kasse last.
  ASSERT_EQ(clients->count(), 3);
  for (int32_t i = 1; i <= 3; ++i) {
    EXPECT_EQ(toUtf8(clients->item(i)->caption), images[i - 1].caption);
    EXPECT_EQ(toUtf8(clients->item(i)->command), images[i - 1].command);
    EXPECT_EQ(clients->item(i)->marked, images[i - 1].marked);
    EXPECT_EQ(clients->item(i)->icon, u"");
    EXPECT_EQ(clients->item(i)->description, u"");
  }

  // The rebuild empties the folder of client images.
  execute(u"SERVER:WEBBUILD");
  clients = server.hMenuSource()->item(4);
  ASSERT_EQ(clients->count(), 1);
  EXPECT_EQ(clients->item(1)->caption, u"(Keine Clients vorhanden)");
}

TEST_F(ServerModuleGui, ToolsMenu) {
  cServer& server = start();
  const auto menu = server.hMenuTools();
  // One heading and three entries, none of them marked.
  ASSERT_EQ(menu->count(), 4);
  EXPECT_EQ(menu->item(1)->kind, Kind::Heading);
  EXPECT_EQ(menu->item(1)->caption, u"TOOLS");
  const struct {
    const char* caption;
    const char* command;
    const char* icon;
  } entries[] = {{"Testbild", "SERVER:TESTSCREEN", "test"},
                 {"Webbrowser öffnen", "SERVER:BROWSER", "web"},
                 {"Web-Ordner neu aufbauen", "SERVER:WEBBUILD", ""}};
  for (int32_t i = 2; i <= 4; ++i) {
    EXPECT_EQ(toUtf8(menu->item(i)->caption), entries[i - 2].caption);
    EXPECT_EQ(toUtf8(menu->item(i)->command), entries[i - 2].command);
    EXPECT_EQ(toUtf8(menu->item(i)->icon), entries[i - 2].icon);
    EXPECT_FALSE(menu->item(i)->marked);
  }
}

TEST_F(ServerModuleGui, ChosenMenuEntriesRunNested) {
  cServer& server = start();
  server.MODE(2);
  // The script picks an entry by its caption. The chosen entry's command runs inside
  // SERVER:SOURCE.
  host_.add(QString::fromUtf8("frm_OmbrPopup select mnu_Popup Logo anzeigen"));
  EXPECT_TRUE(execute(u"SERVER:SOURCE"));
  EXPECT_EQ(server.MODE(), 0);

  touchAt("web/ScreenServer/Clients/10_0_0_7.jpg", 9, 5, 0);
  // A backslash separates the submenu caption from the entry caption.
  host_.add(QString::fromUtf8("frm_OmbrPopup select mnu_Popup Anderen Client zeigen\\10_0_0_7 (09:05:00)"));
  EXPECT_TRUE(execute(u"SERVER:SOURCE"));
  EXPECT_EQ(server.MODE(), 4);
  EXPECT_EQ(server.MODECLIENT, u"10_0_0_7");

  host_.add(QString::fromUtf8("frm_OmbrPopup select mnu_Popup 3 Sekunde"));
  EXPECT_TRUE(execute(u"SERVER:SETTINGS"));
  EXPECT_EQ(probe().interval(), 3);
  EXPECT_EQ(storedLong("Interval"), 3);

  // A menu closed without a choice hands on the empty text, which no module takes.
  host_.add("frm_DialogMessage click but_OK");  // does not match the popup: it is closed
  // execute still reports true for SOURCE, SETTINGS and TOOLS even when nothing is chosen.
  EXPECT_TRUE(execute(u"SERVER:TOOLS"));
  EXPECT_EQ(server.MODE(), 4);
  EXPECT_EQ(host_.log().back().form, "frm_OmbrPopup");
}

TEST_F(ServerModuleGui, MirrorAddress) {
  cServer& server = start();
  host_.add("frm_UIInput type txt_Input 127.0.0.9:8080; click but_OK");
  EXPECT_TRUE(execute(u"SERVER:MIRROR"));
  EXPECT_EQ(server.MODEMIRRORIP, u"127.0.0.9:8080");
  // Typing an address sets MODEMIRRORIP and switches to mode 5.
  EXPECT_EQ(server.MODE(), 5);
  ASSERT_FALSE(host_.log().empty());
  EXPECT_EQ(host_.log().back().caption, "Mirror");
  EXPECT_TRUE(host_.log().back().labels.contains("Mirror-IP?"));

  server.MODE(2);
  // Cancelling empties the address and leaves mode 2 as it was.
  host_.add("frm_UIInput click but_Cancel");
  EXPECT_TRUE(execute(u"SERVER:MIRROR"));
  EXPECT_EQ(server.MODEMIRRORIP, u"");
  EXPECT_EQ(server.MODE(), 2);
}

TEST_F(ServerModuleGui, BrowserOpensTheServersAddress) {
  cServer& server = start();
  EXPECT_TRUE(execute(u"SERVER:BROWSER"));
  ASSERT_EQ(opened_.size(), 1u);
  // The address goes through the openUrl hook of loopbackOptions, which only records it. The port
  // is the one the web server actually bound.
  EXPECT_EQ(opened_[0], u"http://127.0.0.1:" + formatInteger(server.vServer->port()));
  EXPECT_TRUE(host_.log().empty());
}

TEST_F(ServerModuleGui, BrowserWithoutWebServerSaysSo) {
  start(loopbackOptions(u"SERVER /NOWEB"));
  host_.add("frm_UIMessage click but_OK");
  // Without a web server nothing is opened; the one message box says why.
  EXPECT_TRUE(execute(u"SERVER:BROWSER"));
  EXPECT_TRUE(opened_.empty());
  ASSERT_EQ(host_.log().size(), 1u);
  EXPECT_TRUE(host_.log()[0].labels.contains(
      "Programm wurde mit Parameter /NOWEB aufgerufen und stellt daher keinen Webserver bereit!"));
}
