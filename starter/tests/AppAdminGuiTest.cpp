// The missing-rights window shown through the scripted dialog host: its controls and texts,
// every button with Enter, Escape and the close box, the restart with administrator rights
// through the elevation seam (program, argument text and folder exactly, then the end), the
// starter windows' one window, and the real end of the process in a child process.
#include "platform/os/ProgramPath.h"
#include "starter/windows/frm_AppAdmin.h"

#include <stdlib.h>

#include <filesystem>

#include "platform/winpath/SupportLibrary.h"
#include "starter/check/Elevation.h"
#include "starter/tests/StarterFixture.h"
#include "starter/windows/ProgramWindows.h"

#include "platform/forms/ScriptedDialogHost.h"
#include "testing/GuiApp.h"

using namespace vix;

using namespace vix::starter;
using forms::DialogHostScope;
using forms::Form;
using forms::ScriptedDialogHost;

namespace {

// Puts recording elevation functions in place for the life of the scope.
class ElevationScope {
 public:
  explicit ElevationScope(std::vector<std::string>& prEvents) {
    previous_ = setElevationHooks(
        {[] { return false; },
         [&prEvents](const std::string& pProgram, const std::string& pSuite, const Text& pArguments) {
           prEvents.push_back("restart " + pProgram + "|" + toUtf8(pArguments) + "|" + pSuite);
         }});
  }
  ~ElevationScope() { setElevationHooks(std::move(previous_)); }

 private:
  ElevationHooks previous_;
};

class AppAdminGui : public vix::testing::StarterSandbox {
 protected:
  void SetUp() override {
    useGuiApp();
    StarterSandbox::SetUp();
    savedCommandLine_ = programCommandLine;
    savedBasePath_ = gBasePath;
    gBasePath.clear();
    programCommandLine = u"Notizen -WAIT \"Z:\\tmp\\Mit Blank\\brief.txt\"";
  }
  void TearDown() override {
    programCommandLine = savedCommandLine_;
    gBasePath = savedBasePath_;
    StarterSandbox::TearDown();
  }

  // Shows the form modally; pDrive runs while it is open. Returns the actions logged for it
  // and whether the window was still open after pDrive.
  QStringList show(frm_AppAdmin& pForm, std::function<void(frm_AppAdmin&)> pDrive) {
    ScriptedDialogHost host;
    host.add("frm_AppAdmin", [pDrive](Form& f) { pDrive(static_cast<frm_AppAdmin&>(f)); });
    DialogHostScope scope(host);
    pForm.showModal();
    return host.log().empty() ? QStringList() : host.log().front().actions;
  }

  std::vector<std::string> events_;
  std::function<void()> end_ = [this] { events_.push_back("end"); };
  Text savedCommandLine_;
  Text savedBasePath_;
};

TEST_F(AppAdminGui, ControlsCaptionsAndTexts) {
  frm_AppAdmin form(end_);
  EXPECT_EQ(form.formName(), "frm_AppAdmin");
  EXPECT_EQ(form.windowTitle().toStdString(), "Aktualisierung notwendig");
  EXPECT_EQ(form.size(), QSize(421, 314));
  EXPECT_EQ(form.windowFlags() & Qt::WindowType_Mask, Qt::Tool);
  EXPECT_TRUE(form.windowFlags().testFlag(Qt::WindowCloseButtonHint));
  EXPECT_FALSE(form.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
  EXPECT_FALSE(form.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
  const std::vector<std::pair<forms::Label*, const char*>> labels = {
      {form.lab_Title, "Aktualisierung notwendig"},
      {form.Label1,
       "Es liegen Aktualisierungen vor, die derzeit nicht installiert werden können, da die passenden "
       "Benutzerrechte fehlen. Bitte wählen Sie ein Vorgehen aus:"},
  };
  for (const auto& [label, text] : labels) {
    EXPECT_EQ(label->text().toStdString(), text);
    EXPECT_LE(label->textSize(label->width()).width(), label->width()) << text;
    EXPECT_LE(label->textSize(label->width()).height(), label->height()) << text;
  }
  // The three choices stacked in one column below the text, their pictures beside them.
  const std::vector<std::tuple<forms::Button*, forms::Image*, const char*>> choices = {
      {form.but_Elevate, form.elevateImage, "Als Administrator anmelden und installieren"},
      {form.but_Abort, form.abortImage, "Abbrechen und Programm nicht starten"},
      {form.but_Ignore, form.ignoreImage, "Update ignorieren und fortfahren"},
  };
  int below = form.Label1->geometry().bottom();
  for (const auto& [button, picture, caption] : choices) {
    EXPECT_EQ(button->caption().toStdString(), caption);
    EXPECT_GT(button->y(), below) << caption;
    below = button->geometry().bottom();
    EXPECT_EQ(button->x(), form.but_Elevate->x()) << caption;
    EXPECT_EQ(button->width(), form.but_Elevate->width()) << caption;
    EXPECT_LE(button->fontMetrics().horizontalAdvance(button->caption()), button->width() - 16) << caption;
    EXPECT_LT(picture->geometry().right(), button->x()) << caption;
    ASSERT_TRUE(picture->picture()) << caption;
    EXPECT_FALSE(picture->picture()->isEmpty()) << caption;
  }
  // In the middle of the window: the column of pictures and buttons has about equal margins.
  const int left = form.elevateImage->x();
  const int right = form.width() - 1 - form.but_Elevate->geometry().right();
  EXPECT_LE(std::abs(left - right), 6) << left << " " << right;
  EXPECT_LT(below, form.buttonBar->y());
  EXPECT_EQ(form.but_Help->caption().toStdString(), "&Hilfe");
  EXPECT_EQ(form.but_Help->parentWidget(), form.buttonBar);
  EXPECT_EQ(form.buttonBar->geometry().bottom(), form.height() - 1);
  EXPECT_EQ(form.defaultButton(), form.but_Elevate);
  EXPECT_EQ(form.cancelButton(), form.but_Abort);
  ASSERT_TRUE(form.pic_Header->picture());
  EXPECT_FALSE(form.pic_Header->picture()->isEmpty());
  for (const char* name :
       {"pic_Header", "lab_Title", "Label1", "but_Elevate", "but_Abort", "but_Ignore", "but_Help"})
    EXPECT_NE(form.control(name), nullptr) << name;
}

TEST_F(AppAdminGui, EachButtonKeyAndTheCloseBox) {
  make("cwd");
  enter("cwd");
  const std::string restart = "restart " + installedStarter() +
                              "|Notizen -WAIT \"Z:\\tmp\\Mit Blank\\brief.txt\"|" + folder_.at("cwd");
  struct Case {
    const char* name;
    std::function<void(frm_AppAdmin&)> act;
    std::vector<std::string> events;
    bool stays;  // the window was still open after the action
  };
  const std::vector<Case> cases = {
      {"but_Elevate", [](frm_AppAdmin& f) { f.but_Elevate->click(); }, {restart, "end"}, true},
      {"Enter chooses the restart",
       [](frm_AppAdmin& f) {
         if (QWidget* focused = f.focusWidget()) focused->clearFocus();
         pressKey(&f, Qt::Key_Return);
       },
       {restart, "end"},
       true},
      {"Enter on a button with the focus clicks that one",
       [](frm_AppAdmin& f) { pressKey(f.but_Ignore, Qt::Key_Return); },
       {},
       false},
      {"but_Abort", [](frm_AppAdmin& f) { f.but_Abort->click(); }, {"end"}, true},
      {"Escape", [](frm_AppAdmin& f) { pressKey(f.but_Ignore, Qt::Key_Escape); }, {"end"}, true},
      {"but_Ignore", [](frm_AppAdmin& f) { f.but_Ignore->click(); }, {}, false},
      {"close box", [](frm_AppAdmin& f) { f.close(); }, {}, false},
      {"but_Help does nothing", [](frm_AppAdmin& f) { f.but_Help->click(); }, {}, true},
  };
  for (const Case& c : cases) {
    events_.clear();
    ElevationScope elevation(events_);
    frm_AppAdmin form(end_);
    const QStringList logged = show(form, c.act);
    EXPECT_EQ(events_, c.events) << c.name;
    EXPECT_EQ(logged, c.stays ? QStringList({"handled", "closed"}) : QStringList{"handled"}) << c.name;
  }
}

// The restart hands over the suite that this run found, wherever the current folder is; only
// before any search it is the current folder.
TEST_F(AppAdminGui, RestartHandsOverTheFoundSuite) {
  make("suite mit Blank");
  make("cwd");
  enter("cwd");
  EXPECT_EQ(frm_AppAdmin::suiteFolder(), folder_.at("cwd"));
  gBasePath = win("suite mit Blank") + u"\\";
  const std::string handed = frm_AppAdmin::suiteFolder();
  EXPECT_EQ(std::filesystem::path(handed).lexically_normal(),
            std::filesystem::path(folder_.at("suite mit Blank") + "/").lexically_normal());
  events_.clear();
  {
    ElevationScope elevation(events_);
    frm_AppAdmin form(end_);
    show(form, [](frm_AppAdmin& f) { f.but_Elevate->click(); });
  }
  ASSERT_EQ(events_.size(), 2u);
  EXPECT_EQ(events_[0],
            "restart " + installedStarter() + "|Notizen -WAIT \"Z:\\tmp\\Mit Blank\\brief.txt\"|" + handed);
}

TEST_F(AppAdminGui, StarterWindowsKeepTheOneWindowAndReturnOnIgnore) {
  ProgramWindows windows([] { throw vix::testing::ProcessEnded{}; });
  std::vector<const Form*> shown;
  ScriptedDialogHost host;
  host.add("frm_AppAdmin", [&shown](Form& f) {
    shown.push_back(&f);
    static_cast<frm_AppAdmin&>(f).but_Ignore->click();
  });
  host.add("frm_AppAdmin click but_Help");  // stays open: the host closes it
  host.add("frm_AppAdmin", [&shown](Form& f) { shown.push_back(&f); });
  DialogHostScope scope(host);
  for (int pass = 0; pass < 3; ++pass) windows.appAdmin();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0], shown[1]);
  ASSERT_EQ(host.log().size(), 3u);
  EXPECT_EQ(host.log()[0].actions, QStringList{"handled"});
  EXPECT_EQ(host.log()[1].actions, QStringList({"click but_Help", "closed"}));
  EXPECT_EQ(host.pending(), 0);
}

// The real process end, in a child process of its own: the restart through the seam, then the
// starter windows' end, then the process ends with code 0; the window's own default ends it
// the same way.
TEST_F(AppAdminGui, AbortAndRestartEndTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"frm_AppAdmin click but_Abort", "events: end\n"},
      {"frm_AppAdmin click but_Elevate",
       "events: restart [^\n|]*/VixStarter\\|Notizen -WAIT \"Z:\\\\tmp\\\\Mit "
       "Blank\\\\brief.txt\"\\|/[^\n]*; "
       "end\n"},
  };
  for (const auto& [answer, output] : cases) {
    EXPECT_EXIT(
        {
          static std::string events;
          setElevationHooks(
              {[] { return false; },
               [](const std::string& pProgram, const std::string& pSuite, const Text& pArguments) {
                 events += "restart " + pProgram + "|" + toUtf8(pArguments) + "|" + pSuite + "; ";
               }});
          ProgramWindows windows([] { std::fprintf(stderr, "events: %send\n", events.c_str()); });
          ScriptedDialogHost host;
          host.add(answer);
          DialogHostScope scope(host);
          windows.appAdmin();
          std::fputs("still running\n", stderr);
          std::exit(3);
        },
        ::testing::ExitedWithCode(0), output)
        << answer;
  }
  EXPECT_EXIT(
      {
        frm_AppAdmin form;
        ScriptedDialogHost host;
        host.add("frm_AppAdmin click but_Abort");
        DialogHostScope scope(host);
        form.showModal();
        std::fputs("still running\n", stderr);
        std::exit(3);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
