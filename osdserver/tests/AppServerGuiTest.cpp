// The two windows in this process: the main window's start, "/DEV" and its closing steps,
// and the test sender's message and kept texts.
#include "osdserver/frm_AppServer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QSignalSpy>
#include <QTest>

#include "osdserver/frm_AppClient.h"
#include "platform/forms/QtText.h"
#include "suite/core/CoreApp.h"
#include "testing/GuiApp.h"
#include "testing/OSDServerRun.h"

using namespace vix;

using namespace vix::osdserver;
using namespace vix::testing;

namespace {

// The bound for the engine to receive the sender's message, which arrives asynchronously.
constexpr auto kBound = std::chrono::seconds(10);

bool exists(const std::string& pPath) {
  struct stat info {};
  // lstat checks the path itself, so a socket file is seen without being opened or followed.
  return ::lstat(pPath.c_str(), &info) == 0;
}

Text userText(const Text& pKey) {
  // Reads through a fresh registry instance. A missing value comes back as "(missing)", which no
  // case expects, and the 100000-character limit leaves room for the 1500-character data text.
  registry::Registry::resetInstance();
  return REGISTRY().READ().STRINGVAL(HKEY_CURRENT_USER, pKey, u"(missing)", 100000);
}

}  // namespace

TEST(AppServerGui, DevAnywhereInTheCommandLineShowsTheTestSender) {
  useGuiApp();
  // Each command line either does or does not contain "/DEV", compared without case; only the
  // first four show the sender.
  const struct {
    const char* commandLine;
    bool shows;
  } cases[] = {{"/DEV", true}, {"/dev", true}, {"x /Developer y", true}, {"\"a/devb\"", true},
               {"", false},    {"DEV", false}, {"-DEV", false},          {"/ DEV", false}};
  for (const auto& c : cases) {
    // Each case gets its own environment, so the instance lock taken by one case does not stop the
    // next.
    ServerEnvironment run;
    int ends = 0;
    frm_AppServer server(fromUtf8(c.commandLine), [&] { ++ends; });
    ASSERT_TRUE(server.start()) << c.commandLine;
    EXPECT_FALSE(server.isVisible()) << "the main window stays hidden";
    EXPECT_TRUE(server.SERVER().running());
    EXPECT_TRUE(server.tmr_Timeout->isRunning());
    EXPECT_EQ(server.tmr_Timeout->interval(), 5000);
    EXPECT_EQ(server.windowTitle(), QStringLiteral("Vix OSD Server"));
    ASSERT_EQ(server.client() != nullptr, c.shows) << c.commandLine;
    if (c.shows) {
      EXPECT_TRUE(server.client()->isVisible());
      EXPECT_EQ(server.client()->windowTitle(), QStringLiteral("Form1"));
    }
    // Starting alone never calls the end callback.
    EXPECT_EQ(ends, 0);
  }
}

TEST(AppServerGui, ClosingStopsTheEngineShutsDownAndEnds) {
  useGuiApp();
  ServerEnvironment run;
  int ends = 0;
  bool engineStoppedFirst = false;
  frm_AppServer server(u"", [&] {
    ++ends;
    // Evaluated inside the end callback, so it records whether the engine was already stopped and
    // the core shut down at the moment the process would end.
    engineStoppedFirst = !server.SERVER().running() && core().app().shutdownDone();
  });
  ASSERT_TRUE(server.start());
  ASSERT_TRUE(exists(run.socket()));
  // Unloading asks onQueryUnload, which runs hEnd.
  server.unload();
  EXPECT_EQ(ends, 1);
  EXPECT_TRUE(engineStoppedFirst) << "engine stopped and core shut down before the end";
  // The socket disappears only because the engine was stopped.
  EXPECT_FALSE(exists(run.socket()));
  EXPECT_FALSE(server.tmr_Timeout->isRunning());
}

TEST(AppServerGui, SecondWindowWhileTheFirstRunsStartsNothing) {
  useGuiApp();
  ServerEnvironment run;
  int ends = 0;
  frm_AppServer first(u"", [&] { ++ends; });
  ASSERT_TRUE(first.start());
  frm_AppServer second(u"/DEV", [&] { ++ends; });
  // The first window holds the instance lock, so the second fails, and its "/DEV" never shows a
  // sender because onLoad returns before that check.
  EXPECT_FALSE(second.start());
  EXPECT_EQ(second.client(), nullptr);
  EXPECT_FALSE(second.tmr_Timeout->isRunning());
  EXPECT_TRUE(first.SERVER().running());
  EXPECT_EQ(ends, 0) << "the second ends silently through the program's start";
}

// The sender stores both texts, whole, and the next sender shows them again; the message
// goes to the engine with the data's properties and COMMAND.
TEST(AppClientGui, SendsStoresAndRestoresBothTexts) {
  useGuiApp();
  const struct {
    const char* name;
    QString command;
    QString data;
  } cases[] = {
      {"short", QStringLiteral("SHOW"), QStringLiteral("TEXT = \"Grüße aus dem Test\";\nSECONDS = 0;")},
      {"long", QStringLiteral("SHOW"),
       QStringLiteral("TEXT = \"%1\";\nKIND = 4;").arg(QString(1500, QLatin1Char('w')))},
      {"empty", QString(), QString()},
  };
  for (const auto& c : cases) {
    ServerEnvironment run;
    OSDEngine engine;
    engine.start();
    QStringList commands;
    QObject::connect(&engine, &OSDEngine::messageReceived,
                     [&](const QString& pCommand) { commands << pCommand; });
    {
      // The block ends the sender's life before the stored values and the message are checked.
      frm_AppClient sender([] {});
      sender.load();
      EXPECT_EQ(sender.txt_Cmd->text(), QString()) << c.name;
      EXPECT_EQ(sender.txt_Data->toPlainText(), QString()) << c.name;
      sender.txt_Cmd->setText(c.command);
      sender.txt_Data->setPlainText(c.data);
      QTest::mouseClick(sender.but_Send, Qt::LeftButton);
    }
    EXPECT_EQ(userText(kLastCommandValue), toText(c.command)) << c.name;
    QString stored = c.data;
    // The data text is expected back in the registry with each "\n" stored as "\r\n".
    stored.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    EXPECT_EQ(userText(kLastDataValue), toText(stored)) << c.name << ": Windows line ends";

    // The engine receives the message asynchronously; exactly one message is expected per click,
    // even for the empty case.
    ASSERT_TRUE(waitFor(kBound, [&] { return commands.size() == 1; })) << c.name;
    EXPECT_EQ(commands.front(), c.command) << c.name;
    if (!c.command.isEmpty()) {
      ASSERT_NE(engine.notice(), nullptr) << c.name;
      // The notice's text is the TEXT property, so it must be found inside the data that was sent.
      EXPECT_TRUE(c.data.contains(engine.notice()->text())) << c.name;
    }

    // A second sender loads the kept texts. The "long" case's 1500 characters check that texts
    // over 1000 characters come back whole.
    frm_AppClient next([] {});
    next.load();
    EXPECT_EQ(next.txt_Cmd->text(), c.command) << c.name;
    EXPECT_EQ(next.txt_Data->toPlainText(), c.data) << c.name << ": read back whole";
    engine.stop();
  }
}

TEST(AppClientGui, ClosingTheSenderShutsDownAndEndsTheProcess) {
  useGuiApp();
  ServerEnvironment run;
  int ends = 0;
  frm_AppClient sender([&] {
    ++ends;
    // Checked inside the callback, so the core object must already be shut down when the process
    // would end.
    EXPECT_TRUE(core().app().shutdownDone());
  });
  sender.showModeless();
  sender.unload();
  EXPECT_EQ(ends, 1);
}
