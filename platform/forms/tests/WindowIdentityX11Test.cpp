// What a window manager reads of the suite's windows: the icon (_NET_WM_ICON) and the class
// that task bars group the windows by.
#include <gtest/gtest.h>

#include <QApplication>
#include <QProcess>

#include <chrono>
#include <string>
#include <vector>

#include "platform/forms/Application.h"
#include "platform/forms/Form.h"
#include "platform/forms/IconTheme.h"
#include "platform/runtime/Pump.h"

using namespace vix::forms;

namespace {

// The window's properties as xprop lists them.
std::string windowProperties(const QWidget& pWindow) {
  // xprop is asked for just these two properties of the window's X id. If it has not finished
  // within ten seconds, it is killed and an empty string is returned.
  QProcess xprop;
  xprop.start(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(pWindow.winId()),
                                        QStringLiteral("_NET_WM_ICON"), QStringLiteral("WM_CLASS")});
  if (!xprop.waitForFinished(10000)) {
    xprop.kill();
    xprop.waitForFinished(2000);
    return {};
  }
  return xprop.readAllStandardOutput().toStdString();
}

}  // namespace

TEST(WindowIdentityX11, EveryWindowCarriesItsFormsIconElseTheProgramsOwn) {
  if (qgetenv("DISPLAY").isEmpty()) GTEST_SKIP() << "no X server";
  ensureApplication();
  // The X properties exist only on the xcb platform, so anything else ends the test here.
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
  EXPECT_EQ(QApplication::applicationName(), programName());
  EXPECT_EQ(QGuiApplication::desktopFileName(), QStringLiteral("vix-") + programName().toLower());
  EXPECT_FALSE(programIcon().isNull());

  Form plain(QStringLiteral("frm_Plain"));
  plain.setClientSize(120, 60);
  Form named(QStringLiteral("frm_Named"));
  named.setClientSize(120, 60);
  named.setWindowIcon(QIcon(themeIcon(QStringLiteral("camera-photo"), 32)));
  std::vector<std::string> icons;
  for (Form* form : {&plain, &named}) {
    form->showModeless();
    // The form is waited on until it has painted, so its X window exists and carries its
    // properties before xprop reads them.
    vix::waitFor(std::chrono::seconds(5), [&] { return form->hasPainted(); });
    const std::string properties = windowProperties(*form);
    EXPECT_NE(properties.find("_NET_WM_ICON(CARDINAL) = "), std::string::npos) << properties;
    EXPECT_NE(properties.find("WM_CLASS(STRING) = "), std::string::npos) << properties;
    // Only the text before WM_CLASS, the icon that was requested first, is kept for the
    // comparison.
    icons.push_back(properties.substr(0, properties.find("WM_CLASS")));
    form->hide();
  }
  // The form's own icon, not the program's.
  ASSERT_EQ(icons.size(), 2u);
  // `plain` carries the program's icon and `named` its own theme icon, so equal texts would mean
  // the form's icon was not used.
  EXPECT_NE(icons[0], icons[1]);
}
