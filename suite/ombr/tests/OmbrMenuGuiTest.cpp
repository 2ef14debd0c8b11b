// The popup menu: its model as the server's menus build it, and the menu shown as a QMenu
// through the scripted dialog host, choosing a sub-entry or closed without a choice.
#include "suite/ombr/OmbrMenu.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QTest>
#include <QWidgetAction>

#include "platform/forms/ScriptedDialogHost.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/Pump.h"
#include "suite/ombr/OmbrPopup.h"
#include "testing/GuiApp.h"

using namespace vix;
using forms::DialogHostScope;
using forms::ScriptedDialogHost;
using Kind = OmbrMenuItem::Kind;

namespace {

// The source menu of the screenshot server with two client images.
void sourceMenu(OmbrMenu& prMenu) {
  prMenu.heading(u"QUELLE");
  // After caption come command, icon, description, marked and enabled, as the checks in the next
  // test bear out.
  prMenu.entry(u"Mein Bildschirm", u"SERVER:ACTIVE", u"play", u"", true);
  prMenu.separator();
  // An entry without a command whose returned item gets entries becomes a submenu.
  auto clients = prMenu.entry(u"Anderen Client zeigen", u"", u"workstation", u"", false);
  clients->entry(u"192_168_0_7 (10:15:00)", u"SERVER:CLIENT '192_168_0_7'");
  clients->entry(u"Kasse (10:16:30)", u"SERVER:CLIENT 'Kasse'", u"", u"", true);
  clients->entry(u"Gesperrt", u"SERVER:CLIENT 'Gesperrt'", u"", u"", false, false);
  prMenu.separator();
  // A caption-only entry has no command and no icon and is not marked.
  prMenu.entry(u"Umgebung");
  prMenu.entry(T("Übertragung anhalten"), u"SERVER:PAUSE", u"pause", u"Hält die Übertragung an");
}

}  // namespace

// Items count from 1; 0 and count+1 throw kSubscript. An empty menu returns "" from popup without
// opening a window.
TEST(OmbrMenu, ModelKeepsItemsInOrderWithTheirSettings) {
  OmbrMenu menu;
  EXPECT_EQ(menu.count(), 0);
  EXPECT_EQ(menu.popup(), u"");  // nothing to show: no window at all
  sourceMenu(menu);
  ASSERT_EQ(menu.count(), 7);
  const Kind kinds[] = {Kind::Heading,   Kind::Entry, Kind::Separator, Kind::Entry,
                        Kind::Separator, Kind::Entry, Kind::Entry};
  for (int32_t i = 1; i <= 7; ++i) EXPECT_EQ(menu.item(i)->kind, kinds[i - 1]) << i;
  EXPECT_EQ(menu.item(1)->caption, u"QUELLE");
  const auto screen = menu.item(2);
  EXPECT_EQ(screen->command, u"SERVER:ACTIVE");
  EXPECT_EQ(screen->icon, u"play");
  EXPECT_TRUE(screen->marked);
  EXPECT_TRUE(screen->enabled);
  EXPECT_EQ(screen->count(), 0);
  const auto clients = menu.item(4);
  ASSERT_EQ(clients->count(), 3);
  EXPECT_EQ(clients->item(2)->command, u"SERVER:CLIENT 'Kasse'");
  EXPECT_TRUE(clients->item(2)->marked);
  EXPECT_FALSE(clients->item(3)->enabled);
  const auto plain = menu.item(6);
  EXPECT_EQ(plain->command, u"");
  EXPECT_EQ(plain->icon, u"");
  EXPECT_FALSE(plain->marked);
  EXPECT_EQ(menu.item(7)->description, T("Hält die Übertragung an"));
  for (int32_t bad : {0, 8}) {
    try {
      menu.item(bad);
      ADD_FAILURE() << bad;
    } catch (const VixError& e) {
      EXPECT_EQ(e.number(), err::kSubscript);
    }
  }
}

// Known keys map to icon names, other keys pass through unchanged, and "" stays "".
TEST(OmbrMenu, IconKeysNameBreezeIcons) {
  EXPECT_EQ(hOmbrIconName(u"play"), "media-playback-start");
  EXPECT_EQ(hOmbrIconName(u"workstation"), "computer");
  EXPECT_EQ(hOmbrIconName(u"document-save"), "document-save");
  EXPECT_EQ(hOmbrIconName(u""), "");
}

// The heading becomes both the window title and a disabled QWidgetAction. Each item gets one
// action, sub-entries live in the action's own QMenu, and a description becomes the tooltip.
TEST(OmbrMenuGui, QMenuShowsTheModel) {
  useGuiApp();
  OmbrMenu menu;
  sourceMenu(menu);
  OmbrPopup form(menu);
  EXPECT_EQ(form.windowTitle(), "QUELLE");
  const QList<QAction*> actions = form.mnu_Popup->actions();
  ASSERT_EQ(actions.size(), 7);
  EXPECT_NE(qobject_cast<QWidgetAction*>(actions[0]), nullptr);
  EXPECT_FALSE(actions[0]->isEnabled());
  EXPECT_EQ(actions[1]->text(), "Mein Bildschirm");
  EXPECT_TRUE(actions[1]->isChecked());
  EXPECT_FALSE(actions[1]->icon().isNull());
  EXPECT_TRUE(actions[2]->isSeparator());
  ASSERT_NE(actions[3]->menu(), nullptr);
  const QList<QAction*> subs = actions[3]->menu()->actions();
  ASSERT_EQ(subs.size(), 3);
  EXPECT_TRUE(subs[1]->isChecked());
  EXPECT_FALSE(subs[2]->isEnabled());
  EXPECT_TRUE(actions[5]->icon().isNull());
  EXPECT_EQ(actions[6]->toolTip(), QString::fromUtf8("Hält die Übertragung an"));
}

// A script line gives form, verb, control and a path with "\\" between levels, matched without
// regard to case ("mein bildschirm"). Choosing an entry without a command gives "". A submenu
// parent, a disabled entry, the heading or a path below a plain entry logs an error.
TEST(OmbrMenuGui, ScriptChoosesEntriesThroughTheDialogHost) {
  useGuiApp();
  struct Case {
    const char* answer;  // the script line; empty: no answer, the host closes the menu
    const char* chosen;
    const char* action;  // what the log shows
  };
  const Case cases[] = {
      {"frm_OmbrPopup select mnu_Popup Anderen Client zeigen\\Kasse (10:16:30)", "SERVER:CLIENT 'Kasse'",
       "select mnu_Popup Anderen Client zeigen\\Kasse (10:16:30)"},
      {"frm_OmbrPopup select mnu_Popup mein bildschirm", "SERVER:ACTIVE", "select mnu_Popup mein bildschirm"},
      {"frm_OmbrPopup select mnu_Popup Umgebung", "", "select mnu_Popup Umgebung"},
      {"", "", "closed"},
      {"frm_OmbrPopup select mnu_Popup Anderen Client zeigen", "",
       "error: cannot select mnu_Popup Anderen Client zeigen"},
      {"frm_OmbrPopup select mnu_Popup Anderen Client zeigen\\Gesperrt", "",
       "error: cannot select mnu_Popup Anderen Client zeigen\\Gesperrt"},
      {"frm_OmbrPopup select mnu_Popup QUELLE", "", "error: cannot select mnu_Popup QUELLE"},
      {"frm_OmbrPopup select mnu_Popup Mein Bildschirm\\x", "",
       "error: cannot select mnu_Popup Mein Bildschirm\\x"},
  };
  // A new menu and host per case. Each popup writes one log entry, and pending 0 shows the
  // scripted answer was used up.
  for (const Case& c : cases) {
    OmbrMenu menu;
    sourceMenu(menu);
    ScriptedDialogHost host;
    if (*c.answer) host.add(QString::fromUtf8(c.answer));
    DialogHostScope scope(host);
    EXPECT_EQ(menu.popup(), fromUtf8(c.chosen)) << c.answer;
    ASSERT_EQ(host.log().size(), 1u);
    EXPECT_EQ(host.log()[0].form, "frm_OmbrPopup");
    EXPECT_EQ(host.log()[0].caption, "QUELLE");
    // After an error the host closes the menu, so "; closed" follows.
    EXPECT_EQ(host.log()[0].actions.join("; ").toStdString(),
              std::string(c.action) + (std::string(c.action).starts_with("error") ? "; closed" : ""))
        << c.answer;
    EXPECT_EQ(host.pending(), 0);
  }
}

TEST(OmbrMenuGui, MenuOpensAndAChoiceByItsOwnActionCloses) {
  useGuiApp();
  OmbrMenu menu;
  sourceMenu(menu);
  ScriptedDialogHost host;
  bool wasShown = false;
  // The handler gets the form itself, waits until the menu shows, and triggers the first
  // sub-entry's action directly. The log then reads "handled", and popup returns that action's
  // command.
  host.add("frm_OmbrPopup", [&](forms::Form& pForm) {
    auto& popup = static_cast<OmbrPopup&>(pForm);
    waitFor(std::chrono::seconds(2), [&] { return popup.mnu_Popup->isVisible(); });
    wasShown = popup.mnu_Popup->isVisible();
    QMenu* clients = popup.mnu_Popup->actions()[3]->menu();
    clients->actions()[0]->trigger();
    pumpEvents();
  });
  DialogHostScope scope(host);
  EXPECT_EQ(menu.popup(), u"SERVER:CLIENT '192_168_0_7'");
  EXPECT_TRUE(wasShown);
  EXPECT_EQ(host.log()[0].actions.join("; "), "handled");
}

TEST(OmbrMenuGui, EscapeClosesTheMenuWithoutAChoice) {
  useGuiApp();
  OmbrMenu menu;
  sourceMenu(menu);
  ScriptedDialogHost host;
  bool closedItself = false;
  // Escape on the menu must close the whole form, not just the menu, and popup then returns "".
  host.add("frm_OmbrPopup", [&](forms::Form& pForm) {
    auto& popup = static_cast<OmbrPopup&>(pForm);
    waitFor(std::chrono::seconds(2), [&] { return popup.mnu_Popup->isVisible(); });
    QTest::keyClick(popup.mnu_Popup, Qt::Key_Escape);
    closedItself = waitFor(std::chrono::seconds(2), [&] { return !popup.isVisible(); });
  });
  DialogHostScope scope(host);
  EXPECT_EQ(menu.popup(), u"");
  EXPECT_TRUE(closedItself);
}
