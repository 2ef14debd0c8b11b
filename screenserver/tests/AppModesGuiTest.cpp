// The application module in its sandbox: the mode rule of the command line, the mode choice,
// the second-instance question, the wiring of the mode's module to the toolbar, and the
// routing of the application-level commands ("TOOLS:DRAW", "APP:QUIT", unknown texts).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/forms/QtText.h"
#include "screenserver/app/cApp.h"
#include "screenserver/app/cTools.h"
#include "screenserver/app/frm_AppDraw.h"
#include "screenserver/app/frm_AppToolbar.h"
#include "screenserver/app/mdl_Startup.h"
#include "screenserver/client/cClient.h"
#include "screenserver/server/cServer.h"
#include "screenserver/tests/ServerFixture.h"
#include "suite/core/CoreApp.h"

using namespace vix;

using namespace vix::screenserver;
using namespace vix::testing;

namespace {

class AppModesGui : public ServerSandbox {
 protected:
  void SetUp() override {
    ServerSandbox::SetUp();
    // The stored Port is 0 before any start.
    storeLong("Port", 0);
  }
  void TearDown() override {
    // Tests also release between their own runs, so each run begins without the objects of the
    // previous one; this release covers the last run.
    mdl_Startup::release();
    ServerSandbox::TearDown();
  }

  // Starts the program's objects as main does, with the loopback settings of a test.
  void run(const Text& pCommandLine, bool pOtherInstance = false) {
    AppOptions options;
    options.commandLine = pCommandLine;
    options.server = loopbackOptions();
    options.client.udpPort = 0;
    options.client.serverUdpPort = 9;
    options.client.udpAddress = "127.0.0.1";
    options.otherInstance = [pOtherInstance] { return pOtherInstance; };
    options.end = [this](int pCode) { ended_.push_back(pCode); };
    mdl_Startup::Main(std::move(options));
  }

  // False both when no toolbar is loaded and when it is hidden.
  bool toolbarShown() const {
    frm_AppToolbar* toolbar = mdl_Startup::loadedToolbar();
    return toolbar && toolbar->isVisible();
  }

  std::vector<int> ended_;
};

TEST_F(AppModesGui, TheModeRuleOfTheCommandLine) {
  struct Case {
    const char16_t* commandLine;
    int32_t mode;
    bool developer;
  };
  // CLIENT wins over SERVER in either order, and a missing or unknown word also gives mode 1. ASK
  // next to a mode word asks nothing. Words match without regard to case and may carry - or /. DEV
  // or DEVELOPER sets developer.
  const Case cases[] = {
      {u"", 1, false},
      {u"CLIENT", 1, false},
      {u"SERVER", 0, false},
      {u"CLIENT SERVER", 1, false},
      {u"SERVER CLIENT", 1, false},
      {u"SERVER ASK", 0, false},
      {u"ASK CLIENT", 1, false},
      {u"-server /NOWEB", 0, false},
      {u"/Client", 1, false},
      {u"CLIENT DEV", 1, true},
      {u"DEVELOPER", 1, true},
      {u"SOMETHING ELSE", 1, false},
  };
  for (const Case& c : cases) {
    run(c.commandLine);
    ASSERT_TRUE(gApp);
    EXPECT_EQ(gApp->MODE, c.mode) << toUtf8(c.commandLine);
    EXPECT_EQ(gDeveloper, c.developer) << toUtf8(c.commandLine);
    EXPECT_EQ(bool(gServer), c.mode == 0) << toUtf8(c.commandLine);
    EXPECT_EQ(bool(gClient), c.mode == 1) << toUtf8(c.commandLine);
    EXPECT_TRUE(toolbarShown()) << toUtf8(c.commandLine);
    EXPECT_FALSE(gApp->ended());
    // No dialog was shown for any command line.
    EXPECT_TRUE(host_.log().empty()) << "no question: " << toUtf8(c.commandLine);
    EXPECT_EQ(mdl_Startup::ombr().modules().count(), 3);  // the application, the mode, the toolbar
    // Releases between cases so the next run starts from nothing.
    mdl_Startup::release();
  }
  EXPECT_TRUE(ended_.empty());
}

TEST_F(AppModesGui, TheParametersHoldTheCommandLine) {
  run(u"CLIENT -FILE=a.txt /NOWEB");
  // Three entries, one each for CLIENT, -FILE=a.txt and /NOWEB; FILE keeps its value after the
  // '='.
  EXPECT_EQ(gApp->PARAMETERS.Count(), 3);
  EXPECT_TRUE(gApp->PARAMETERS.EXISTS(u"NOWEB"));
  EXPECT_EQ(gApp->PARAMETERS.PROPERTY(u"FILE").toText(), u"a.txt");
}

TEST_F(AppModesGui, AskChoosesTheModeOrEndsTheStart) {
  struct Case {
    const char* answer;
    bool ended;
    int32_t mode;
  };
  const Case cases[] = {
      {"frm_UIChoice select lst_Choice Server; click but_OK", false, 0},
      {"frm_UIChoice select lst_Choice Client; click but_OK", false, 1},
      {"frm_UIChoice click but_OK", false, 0},  // the first entry is chosen at the start
      {"frm_UIChoice click but_Cancel", true, 1},
  };
  for (const Case& c : cases) {
    // Queues the scripted answer for the next dialog; each run must show exactly one dialog.
    host_.add(QString::fromUtf8(c.answer));
    const size_t shown = host_.log().size();
    run(u"ASK");
    ASSERT_EQ(host_.log().size(), shown + 1) << c.answer;
    const auto& dialog = host_.log().back();
    EXPECT_EQ(dialog.form, QStringLiteral("frm_UIChoice"));
    EXPECT_EQ(dialog.caption, QStringLiteral("Lum ScreenServer Modus"));
    EXPECT_TRUE(dialog.labels.contains(
        QStringLiteral("Wählen Sie aus, in welchem Modus Sie den ScreenServer starten wollen:")));
    EXPECT_EQ(gApp->ended(), c.ended) << c.answer;
    // A cancelled choice leaves no server, no client and no toolbar.
    if (c.ended) {
      EXPECT_FALSE(gServer);
      EXPECT_FALSE(gClient);
      EXPECT_FALSE(mdl_Startup::loadedToolbar()) << "no toolbar after a cancelled choice";
    } else {
      EXPECT_EQ(gApp->MODE, c.mode) << c.answer;
      EXPECT_EQ(bool(gServer), c.mode == 0);
      EXPECT_TRUE(toolbarShown());
    }
    mdl_Startup::release();
  }
  // Of the four cases only the cancel ends, with code 0.
  EXPECT_EQ(ended_, std::vector<int>{0});
}

TEST_F(AppModesGui, ASecondInstanceAsksFirst) {
  host_.add("frm_UIQuestion click but_No");
  // The second-instance question is asked before anything else; a No ends the start with code 0
  // before the command line is read.
  run(u"SERVER", true);
  ASSERT_EQ(host_.log().size(), 1u);
  EXPECT_EQ(host_.log()[0].form, QStringLiteral("frm_UIQuestion"));
  EXPECT_EQ(host_.log()[0].caption, QString());
  EXPECT_TRUE(
      host_.log()[0].labels.contains(QStringLiteral("Die Software läuft bereits. Trotzdem erneut starten?")));
  EXPECT_TRUE(gApp->ended());
  EXPECT_EQ(ended_, std::vector<int>{0});
  EXPECT_EQ(gApp->PARAMETERS.Count(), 0) << "the command line is read after the question";
  EXPECT_FALSE(gServer);
  EXPECT_FALSE(mdl_Startup::loadedToolbar());
  mdl_Startup::release();

  // A Yes continues into server mode with the toolbar shown.
  host_.add("frm_UIQuestion click but_Yes");
  run(u"SERVER", true);
  EXPECT_FALSE(gApp->ended());
  EXPECT_TRUE(gServer);
  EXPECT_TRUE(toolbarShown());
}

TEST_F(AppModesGui, AQuitWhileAStartDialogWaitsEndsTheStart) {
  for (const char* form : {"frm_UIQuestion", "frm_UIChoice"}) {
    // The handler runs while the dialog waits: it quits through the module broker and then closes
    // the dialog. The question needs otherInstance true, and the choice needs ASK.
    host_.add(QString::fromUtf8(form), [](forms::Form& pForm) {
      EXPECT_TRUE(mdl_Startup::ombr().execute(u"APP:QUIT"));
      pForm.unload();
    });
    run(u"ASK", std::string(form) == "frm_UIQuestion");
    EXPECT_TRUE(gApp->ended()) << form;
    EXPECT_FALSE(gServer) << form;
    EXPECT_FALSE(gClient) << form;
    EXPECT_FALSE(mdl_Startup::loadedToolbar()) << form;
    mdl_Startup::release();
  }
  // One end, with code 0, for each dialog.
  EXPECT_EQ(ended_, (std::vector<int>{0, 0}));
}

TEST_F(AppModesGui, TheServerModeWritesIntoTheToolbar) {
  run(u"SERVER");
  frm_AppToolbar* toolbar = mdl_Startup::loadedToolbar();
  ASSERT_TRUE(toolbar);
  EXPECT_EQ(toolbar->backColor(), QColor(192, 64, 0));
  // The server toolbar shows its starting text until the first timer tick replaces it with
  // infoText.
  EXPECT_EQ(toolbar->lab_Info->text(), QStringLiteral("Server wird vorbereitet..."));
  EXPECT_EQ(gServer->toolbarWindow.data(), toolbar);
  // The server and the shared toolbox both point at the toolbar.
  EXPECT_EQ(cTools::instance().toolbarWindow.data(), toolbar);
  gServer->vTimer_Timer();
  EXPECT_EQ(toolbar->lab_Info->text(), toQString(gServer->infoText()));
  EXPECT_NE(toolbar->lab_Info->text(), QStringLiteral("Server wird vorbereitet..."));
}

TEST_F(AppModesGui, TheClientModeWritesIntoTheToolbarAndPressesSource) {
  run(u"CLIENT");
  frm_AppToolbar* toolbar = mdl_Startup::loadedToolbar();
  ASSERT_TRUE(toolbar);
  EXPECT_EQ(toolbar->backColor(), QColor(0, 106, 181));
  // Client mode wires onInfo to the info label and onSource to the SOURCE button's selection.
  ASSERT_TRUE(gClient->onInfo);
  gClient->onInfo(u"Kein Server gefunden");
  EXPECT_EQ(toolbar->lab_Info->text(), QStringLiteral("Kein Server gefunden"));
  ASSERT_TRUE(gClient->onSource);
  gClient->onSource(true);
  EXPECT_TRUE(toolbar->bar_Tools->buttons().item(u"SOURCE")->selected());
  gClient->onSource(false);
  EXPECT_FALSE(toolbar->bar_Tools->buttons().item(u"SOURCE")->selected());
}

TEST_F(AppModesGui, QuitInServerModeStopsTheWebServerFirst) {
  run(u"SERVER");
  ASSERT_TRUE(gServer->vServer);
  ASSERT_TRUE(gServer->vServer->listening());
  // APP:QUIT stops the web server from listening before the shutdown completes.
  EXPECT_TRUE(mdl_Startup::ombr().execute(u"APP:QUIT"));
  EXPECT_FALSE(gServer->vServer->listening());
  EXPECT_TRUE(core().app().shutdownDone());
  EXPECT_EQ(ended_, std::vector<int>{0});
}

TEST_F(AppModesGui, QuitInClientModeLeavesTheServerModuleAlone) {
  run(u"CLIENT");
  EXPECT_TRUE(mdl_Startup::ombr().execute(u"APP:QUIT"));
  EXPECT_FALSE(gServer);
  EXPECT_EQ(ended_, std::vector<int>{0});
}

TEST_F(AppModesGui, TheToolbarsQuitKeepsTheWebServerRunning) {
  run(u"SERVER");
  // TOOLBAR:QUIT also shuts down and ends with 0, but leaves the web server listening.
  EXPECT_TRUE(mdl_Startup::ombr().execute(u"TOOLBAR:QUIT"));
  EXPECT_TRUE(gServer->vServer->listening());
  EXPECT_TRUE(core().app().shutdownDone());
  EXPECT_EQ(ended_, std::vector<int>{0});
}

TEST_F(AppModesGui, TextsNoModuleKnowsAreNotDone) {
  for (const char16_t* mode : {u"SERVER", u"CLIENT"}) {
    run(mode);
    for (const char16_t* command :
         {u"TOOLS:SAVE", u"TOOLS:IMAGES", u"APP:NOTHING", u"app:quit", u"", u"QUIT"}) {
      EXPECT_FALSE(mdl_Startup::ombr().execute(command)) << toUtf8(command);
    }
    EXPECT_TRUE(ended_.empty());
    EXPECT_TRUE(toolbarShown());
    mdl_Startup::release();
  }
}

TEST_F(AppModesGui, DrawMakesOneAnnotationWindowAtATime) {
  run(u"SERVER");
  // The window's own work is the annotation's; here only that it is made once and anew after
  // it unloaded.
  EXPECT_TRUE(mdl_Startup::ombr().execute(u"TOOLS:DRAW"));
  frm_AppDraw* first = mdl_Startup::loadedDrawWindow();
  ASSERT_TRUE(first);
  // A second TOOLS:DRAW while the window exists returns the same window.
  EXPECT_TRUE(mdl_Startup::ombr().execute(u"TOOLS:DRAW"));
  EXPECT_EQ(mdl_Startup::loadedDrawWindow(), first);
  first->unload();
  // Once unloaded, no draw window is loaded any more, so the next TOOLS:DRAW makes a new one.
  EXPECT_FALSE(mdl_Startup::loadedDrawWindow());
}

}  // namespace
