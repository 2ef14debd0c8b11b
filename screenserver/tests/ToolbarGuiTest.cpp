// The floating toolbar offscreen: its look per mode, the size and place, the command of each
// button run 100 ms after the click with the top-most state off around it, its own module
// "TOOLBAR", and the dragging with the edges of the nearest of two monitors of the test's own.
#include <gtest/gtest.h>

#include <QTest>
#include <QWindow>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/forms/Application.h"
#include "platform/forms/Twips.h"
#include "platform/runtime/Pump.h"
#include "screenserver/app/frm_AppToolbar.h"
#include "suite/core/CoreApp.h"

using namespace vix;

using namespace vix::screenserver;

namespace {

// The catch-all module of a test: writes down every command that reaches it, with the
// toolbar's top-most state at that moment.
class Recorder : public cls_OmbrModuleInterface {
 public:
  Recorder() : module_(std::make_shared<OmbrModule>()) { module_->catchAll = true; }
  std::shared_ptr<OmbrModule> MODULE() override { return module_; }
  void MODULE_EXECUTE(OmbrFramework&, bool& rDone, Variant&, const Text& pCmd, cls_PropertyList&,
                      const Variant&) override {
    commands.push_back(pCmd);
    topmostWhileRunning.push_back(topmost ? *topmost : true);
    rDone = true;
  }
  std::vector<Text> commands;
  std::vector<bool> topmostWhileRunning;
  const bool* topmost = nullptr;

 private:
  std::shared_ptr<OmbrModule> module_;
};

// Monitor A (primary) 1280 x 1024 at the origin, monitor B 1024 x 768 to its right.
CoreMonitors twoMonitors() {
  return CoreMonitors({std::make_shared<CoreMonitor>(u"A", 0, 0, 1280, 1024, true),
                       std::make_shared<CoreMonitor>(u"B", 1280, 0, 1024, 768, false)});
}

class ToolbarGui : public ::testing::Test {
 protected:
  void SetUp() override {
    forms::startOffscreen();
    recorder_ = std::make_shared<Recorder>();
    recorder_->topmost = &topmost_;
    ombr_.modules().add(recorder_);
  }

  frm_AppToolbar& make(int32_t pMode, CoreMonitors (*pMonitors)() = twoMonitors) {
    AppToolbarContext context;
    context.ombr = &ombr_;
    context.mode = pMode;
    context.monitors = pMonitors;
    context.mouse = [this] { return mouse_; };
    context.topmost = [this](QWidget*, bool pOn) {
      topmost_ = pOn;
      topmostCalls_.push_back(pOn);
    };
    context.end = [this](int pCode) { ended_.push_back(pCode); };
    bar_ = std::make_shared<frm_AppToolbar>(std::move(context));
    bar_->load();
    return *bar_;
  }

  // Lets the timer tick and waits a little longer, so a second tick would have come too.
  void settle() {
    waitFor(std::chrono::milliseconds(2000), [this] { return !bar_->tmr_ExecLater->isEnabled(); });
    waitFor(std::chrono::milliseconds(250));
  }

  std::vector<Text> visibleKeys() const {
    std::vector<Text> keys;
    for (int32_t i = 1; i <= bar_->bar_Tools->buttons().count(); ++i) {
      auto button = bar_->bar_Tools->buttons().item(i);
      if (button->visible()) keys.push_back(button->key());
    }
    return keys;
  }

  OmbrFramework ombr_;
  std::shared_ptr<Recorder> recorder_;
  std::shared_ptr<frm_AppToolbar> bar_;
  QPoint mouse_;
  bool topmost_ = false;
  std::vector<bool> topmostCalls_;
  std::vector<int> ended_;
};

TEST_F(ToolbarGui, ColourAndButtonsPerMode) {
  struct Case {
    int32_t mode;
    QColor colour;
    std::vector<Text> keys;
  };
  const std::vector<Case> cases = {
      {0,
       QColor(192, 64, 0),
       {u"SOURCE", u"TOOLS:SAVE", u"TOOLS:IMAGES", u"TOOLS:DRAW", u"SETTINGS", u"APP:QUIT"}},
      {1,
       QColor(0, 106, 181),
       {u"SOURCE", u"TOOLS:SAVE", u"TOOLS:IMAGES", u"CLIENT:SEND", u"TOOLS:DRAW", u"SETTINGS", u"APP:QUIT"}},
  };
  for (const Case& c : cases) {
    frm_AppToolbar& bar = make(c.mode);
    EXPECT_EQ(bar.backColor(), c.colour) << c.mode;
    EXPECT_EQ(bar.palette().color(QPalette::Window), c.colour) << c.mode;
    EXPECT_EQ(bar.bar_Tools->backColor(), c.colour) << c.mode;
    EXPECT_EQ(visibleKeys(), c.keys) << c.mode;
    EXPECT_EQ(bar.bar_Tools->buttons().count(), 7);
    for (int32_t i = 1; i <= 7; ++i) EXPECT_FALSE(bar.bar_Tools->buttons().item(i)->selected());
    EXPECT_EQ(bar.lab_Logo->text(), QStringLiteral("Lum"));
    EXPECT_EQ(bar.lab_Info->text(), QStringLiteral("Server wird vorbereitet..."));
    EXPECT_FALSE(bar.tmr_ExecLater->isEnabled());
    EXPECT_EQ(bar.tmr_ExecLater->interval(), 100);
    ombr_.modules().remove(bar_);
  }
}

TEST_F(ToolbarGui, IconsAndTooltips) {
  frm_AppToolbar& bar = make(1);
  struct Case {
    const char16_t* key;
    const char16_t* icon;
    const char16_t* tooltip;
  };
  const Case cases[] = {
      {u"SOURCE", u"tv", u"Wählen, welche Quelle angezeigt werden soll"},
      {u"TOOLS:SAVE", u"save", u"Screenshot machen und speichern"},
      {u"TOOLS:IMAGES", u"folder", u"Gespeicherte Screenshots anzeigen"},
      {u"CLIENT:SEND", u"network", u"Screenshot an Gruppenleiter senden"},
      {u"TOOLS:DRAW", u"pen", u"Aktuelles Bild mit Kommentaren oder Einzeichnungen versehen"},
      {u"SETTINGS", u"settings", u"Einstellungen"},
      {u"APP:QUIT", u"off", u"Beenden"},
  };
  int32_t position = 1;
  for (const Case& c : cases) {
    auto button = bar.bar_Tools->buttons().item(position++);
    EXPECT_EQ(button->key(), c.key);
    EXPECT_EQ(button->icon(), c.icon);
    EXPECT_EQ(button->toolTip(), c.tooltip);
  }
}

TEST_F(ToolbarGui, SizeAndPlaceAtTheTopOfThePrimaryMonitor) {
  frm_AppToolbar& bar = make(1, [] {
    return CoreMonitors({std::make_shared<CoreMonitor>(u"LEFT", 0, 0, 1024, 768, false),
                         std::make_shared<CoreMonitor>(u"MAIN", 1024, 100, 1920, 1080, true)});
  });
  EXPECT_EQ(forms::twipsFromPixels(bar.width()), 4575);
  EXPECT_EQ(forms::twipsFromPixels(bar.height()), 825);
  EXPECT_EQ(bar.size(), QSize(305, 55));
  // (1920 - 305) / 2 = 807.5 pixels from the monitor's left, rounded to a whole pixel.
  EXPECT_NEAR(bar.x(), 1024 + 807.5, 0.5);
  EXPECT_EQ(bar.y(), 100);
  EXPECT_EQ(topmostCalls_, std::vector<bool>{true});
}

TEST_F(ToolbarGui, EveryKeyBecomesItsCommandInEitherMode) {
  struct Case {
    const char16_t* key;
    const char16_t* server;
    const char16_t* client;
  };
  const Case cases[] = {
      {u"SOURCE", u"SERVER:SOURCE", u"CLIENT:SOURCE"},
      {u"TOOLS:SAVE", u"TOOLS:SAVE", u"TOOLS:SAVE"},
      {u"TOOLS:IMAGES", u"TOOLS:IMAGES", u"TOOLS:IMAGES"},
      {u"CLIENT:SEND", u"CLIENT:SEND", u"CLIENT:SEND"},
      {u"TOOLS:DRAW", u"TOOLS:DRAW", u"TOOLS:DRAW"},
      {u"SETTINGS", u"SERVER:SETTINGS", u"CLIENT:SETTINGS"},
      {u"APP:QUIT", u"APP:QUIT", u"APP:QUIT"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(frm_AppToolbar::commandOf(c.key, 0), c.server);
    EXPECT_EQ(frm_AppToolbar::commandOf(c.key, 1), c.client);
  }
}

TEST_F(ToolbarGui, AClickRunsItsCommandLaterWithTopMostOffAroundIt) {
  frm_AppToolbar& bar = make(0);
  bar.showModeless();
  topmostCalls_.clear();
  // A real click on the first button ("SOURCE").
  QTest::mouseClick(bar.bar_Tools->buttons().item(1)->widget(), Qt::LeftButton);
  EXPECT_TRUE(recorder_->commands.empty()) << "nothing runs inside the click";
  EXPECT_EQ(bar.pending(), u"SERVER:SOURCE");
  settle();
  EXPECT_EQ(recorder_->commands, std::vector<Text>{u"SERVER:SOURCE"});
  EXPECT_EQ(recorder_->topmostWhileRunning, std::vector<bool>{false});
  EXPECT_EQ(topmostCalls_, (std::vector<bool>{false, true}));
  EXPECT_TRUE(bar.pending().empty());
  EXPECT_FALSE(bar.tmr_ExecLater->isEnabled());
}

TEST_F(ToolbarGui, TwoQuickClicksRunOnlyTheSecondOnce) {
  frm_AppToolbar& bar = make(1);
  bar.bar_Tools_Click(u"SOURCE");
  bar.bar_Tools_Click(u"TOOLS:DRAW");
  settle();
  EXPECT_EQ(recorder_->commands, std::vector<Text>{u"TOOLS:DRAW"});
}

TEST_F(ToolbarGui, ItsOwnModuleKnowsOnlyQuit) {
  make(0);
  Variant value;
  cls_PropertyList none;
  bool done = true;
  bar_->MODULE_EXECUTE(ombr_, done, value, u"HIDE", none, Variant());
  EXPECT_FALSE(done);
  EXPECT_TRUE(ended_.empty());
  EXPECT_EQ(bar_->MODULE()->name, u"TOOLBAR");
  EXPECT_EQ(ombr_.modules().item(u"TOOLBAR"), bar_);

  EXPECT_TRUE(ombr_.execute(u"TOOLBAR:QUIT"));
  EXPECT_EQ(ended_, std::vector<int>{0});
  EXPECT_TRUE(core().app().shutdownDone());
  EXPECT_TRUE(recorder_->commands.empty());
}

TEST_F(ToolbarGui, AWindowManagersCloseEndsTheProgramAsTheOffButtonDoes) {
  frm_AppToolbar& bar = make(0);
  bar.showModeless();
  // QWindow::close() reaches the form as the window manager's close does.
  ASSERT_TRUE(bar.windowHandle());
  bar.windowHandle()->close();
  EXPECT_TRUE(bar.isVisible()) << "the bar stays until the end comes";
  EXPECT_EQ(bar.pending(), u"APP:QUIT");
  settle();
  EXPECT_EQ(recorder_->commands, std::vector<Text>{u"APP:QUIT"});
  // The program's own unload still closes it.
  bar.unload();
  EXPECT_FALSE(bar.isVisible());
}

TEST_F(ToolbarGui, StatusLineAndSourceButton) {
  frm_AppToolbar& bar = make(1);
  bar.setInfo(u"Verbunden mit 127.0.0.1");
  EXPECT_EQ(bar.lab_Info->text(), QStringLiteral("Verbunden mit 127.0.0.1"));
  bar.sourceSelected(true);
  EXPECT_TRUE(bar.bar_Tools->buttons().item(u"SOURCE")->selected());
  bar.sourceSelected(false);
  EXPECT_FALSE(bar.bar_Tools->buttons().item(u"SOURCE")->selected());
}

TEST_F(ToolbarGui, DraggingSnapsToTheEdgesOfTheNearestMonitor) {
  // The bar (305 x 55) starts at (400, 400); the press is at (500, 450).
  struct Case {
    QPoint to;  // where the bar's corner would go by the mouse alone
    QPoint want;
  };
  const Case cases[] = {
      {{410, 410}, {410, 410}},    // free in the middle of A
      {{400, 100}, {400, 0}},      // within two bar heights of A's top
      {{400, 111}, {400, 111}},    // just outside that band
      {{400, 900}, {400, 900}},    // just above the bottom band (1024 - 110 = 914)
      {{400, 920}, {400, 969}},    // in it: the bottom edge
      {{-50, 400}, {0, 400}},      // never past the left edge
      {{1200, 400}, {975, 400}},   // the corner on A: A's right edge holds it
      {{1300, 400}, {1300, 400}},  // the corner on B: free there
      {{1300, 700}, {1300, 713}},  // B's bottom band (768 - 110 = 658)
      {{2250, 900}, {1999, 713}},  // outside both: B is nearest
  };
  frm_AppToolbar& bar = make(1);
  for (const Case& c : cases) {
    bar.move(400, 400);
    mouse_ = QPoint(500, 450);
    bar.Form_MouseDown();
    EXPECT_TRUE(bar.dragging());
    mouse_ = QPoint(500, 450) + (c.to - QPoint(400, 400));
    bar.Form_MouseMove();
    EXPECT_EQ(bar.pos(), c.want) << c.to.x() << "," << c.to.y();
    EXPECT_EQ(bar.size(), QSize(305, 55));
    bar.Form_MouseUp();
    EXPECT_FALSE(bar.dragging());
  }
  // Without a press the mouse moves nothing.
  bar.move(400, 400);
  mouse_ = QPoint(900, 900);
  bar.Form_MouseMove();
  EXPECT_EQ(bar.pos(), QPoint(400, 400));
}

TEST_F(ToolbarGui, ADragStartsOnTheLogoButNotOnTheStatusLineOrTheBar) {
  frm_AppToolbar& bar = make(1);
  bar.showModeless();
  bar.move(400, 400);
  mouse_ = QPoint(500, 450);
  QTest::mousePress(bar.lab_Info, Qt::LeftButton);
  EXPECT_FALSE(bar.dragging());
  QTest::mouseRelease(bar.lab_Info, Qt::LeftButton);
  // The bar's free space right of its last button.
  QTest::mousePress(bar.bar_Tools, Qt::LeftButton, Qt::NoModifier, QPoint(250, 16));
  EXPECT_FALSE(bar.dragging());
  QTest::mouseRelease(bar.bar_Tools, Qt::LeftButton, Qt::NoModifier, QPoint(250, 16));

  QTest::mousePress(bar.lab_Logo, Qt::LeftButton);
  EXPECT_TRUE(bar.dragging());
  mouse_ = QPoint(530, 480);
  QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), QPointF(5, 5), Qt::NoButton, Qt::LeftButton,
                   Qt::NoModifier);
  QCoreApplication::sendEvent(bar.lab_Logo, &move);
  EXPECT_EQ(bar.pos(), QPoint(430, 430));
  QTest::mouseRelease(bar.lab_Logo, Qt::LeftButton);
  EXPECT_FALSE(bar.dragging());

  // The window's own surface starts one as well.
  QTest::mousePress(&bar, Qt::LeftButton, Qt::NoModifier, QPoint(300, 50));
  EXPECT_TRUE(bar.dragging());
  QTest::mouseRelease(&bar, Qt::LeftButton, Qt::NoModifier, QPoint(300, 50));
  EXPECT_FALSE(bar.dragging());
}

}  // namespace
