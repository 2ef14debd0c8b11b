// The popup menu as a program shows it, on the X server through the modal dialog host: keys
// choose a sub-entry, Escape closes it without a choice. A watchdog closes whatever stays
// open, so the test cannot hang.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <QApplication>
#include <QGuiApplication>
#include <QTest>
#include <QTimer>

#include "platform/forms/Application.h"
#include "platform/forms/DialogHost.h"
#include "suite/ombr/OmbrMenu.h"

using namespace vix;

namespace {

// Sends the keys one by one to the menu (or sub-menu) open at that moment.
Text chooseWithKeys(OmbrMenu& prMenu, std::vector<Qt::Key> pKeys) {
  forms::ModalDialogHost host;
  forms::DialogHostScope scope(host);
  size_t next = 0;
  QTimer keys;
  keys.setInterval(150);
  QObject::connect(&keys, &QTimer::timeout, [&] {
    QWidget* popup = QApplication::activePopupWidget();
    if (!popup || next >= pKeys.size()) return;
    QTest::keyClick(popup, pKeys[next++]);
  });
  keys.start();
  QTimer watchdog;
  watchdog.setSingleShot(true);
  QObject::connect(&watchdog, &QTimer::timeout, [] {
    while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    for (QWidget* window : QApplication::topLevelWidgets())
      if (window->isVisible()) window->close();
  });
  watchdog.start(10000);
  const Text chosen = prMenu.popup();
  EXPECT_TRUE(watchdog.isActive()) << "the watchdog had to close the menu";
  EXPECT_EQ(next, pKeys.size());
  return chosen;
}

// True on the X server; pcOffscreenBefore tells that an earlier test of this process made
// the application offscreen (all tests run in one process by hand), which cannot be undone.
bool onXServer(bool& pcOffscreenBefore) {
  pcOffscreenBefore =
      QApplication::instance() != nullptr && QGuiApplication::platformName() != QLatin1String("xcb");
  if (!std::getenv("DISPLAY")) return false;
  setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 0);
  forms::ensureApplication();
  return QGuiApplication::platformName() == QLatin1String("xcb");
}

void clients(OmbrMenu& prMenu) {
  prMenu.heading(u"QUELLE");
  prMenu.entry(u"Mein Bildschirm", u"SERVER:ACTIVE", u"play");
  prMenu.separator();
  auto sub = prMenu.entry(u"Anderen Client zeigen", u"", u"workstation");
  sub->entry(u"192_168_0_7 (10:15:00)", u"SERVER:CLIENT '192_168_0_7'");
  sub->entry(u"Kasse (10:16:30)", u"SERVER:CLIENT 'Kasse'");
}

}  // namespace

TEST(OmbrMenuX11, KeysChooseASubEntryAndEscapeCancels) {
  bool offscreenBefore = false;
  if (!onXServer(offscreenBefore)) {
    if (offscreenBefore) GTEST_SKIP() << "Qt runs offscreen in this process; run the x11 tests on their own";
    if (std::getenv("VIX_X11_REQUIRED")) FAIL() << "no X server although VIX_X11_REQUIRED is set";
    GTEST_SKIP() << "needs an X server (scripts/x11-session)";
  }
  {
    OmbrMenu menu;
    clients(menu);
    EXPECT_EQ(chooseWithKeys(menu, {Qt::Key_Down, Qt::Key_Down, Qt::Key_Right, Qt::Key_Down, Qt::Key_Return}),
              u"SERVER:CLIENT 'Kasse'");
  }
  {
    OmbrMenu menu;
    clients(menu);
    EXPECT_EQ(chooseWithKeys(menu, {Qt::Key_Down, Qt::Key_Escape}), u"");
  }
}
