// A run that paints offscreen: Qt's warnings about window operations it cannot carry out stay
// off standard error, every other message still comes.
#include <gtest/gtest.h>

#include <QWidget>
#include <QtGlobal>
#include <string>

#include "platform/forms/HeadlessMessages.h"
#include "testing/GuiApp.h"

namespace {

TEST(HeadlessMessagesGui, WindowOperationsWithoutAScreenSayNothingAndOtherWarningsStill) {
  useGuiApp();
  ::testing::internal::CaptureStderr();
  {
    // A tool window is raised by Qt itself when it is shown, as the installer window is.
    QWidget tool(nullptr, Qt::Tool);
    tool.resize(100, 50);
    tool.show();
    tool.raise();
    tool.lower();
    tool.setWindowOpacity(0.5);
    tool.setMask(QRegion(0, 0, 10, 10));
    tool.grabKeyboard();
    tool.releaseKeyboard();
    tool.grabMouse();
    tool.releaseMouse();
    qWarning("vix: a warning of the run's own");
    qWarning("This plugin does not support raise() and more");
  }
  const std::string errors = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(errors.find("This plugin does not support raise()\n"), std::string::npos) << errors;
  EXPECT_EQ(errors.find("This plugin does not support lower()"), std::string::npos) << errors;
  EXPECT_EQ(errors.find("window opacity"), std::string::npos) << errors;
  EXPECT_EQ(errors.find("window masks"), std::string::npos) << errors;
  EXPECT_EQ(errors.find("grabbing"), std::string::npos) << errors;
  EXPECT_NE(errors.find("vix: a warning of the run's own"), std::string::npos) << errors;
  // Only the exact texts go: one that merely begins alike stays.
  EXPECT_NE(errors.find("This plugin does not support raise() and more"), std::string::npos) << errors;
}

TEST(HeadlessMessagesGui, OnlyTheWindowWarningsOfThePlatformAreDropped) {
  for (const char* text : {"This plugin does not support raise()", "This plugin does not support setParent!",
                           "This plugin does not support propagateSizeHints()"}) {
    EXPECT_TRUE(vix::forms::isHeadlessWindowWarning(QString::fromLatin1(text))) << text;
  }
  for (const char* text :
       {"This plugin does not support loading system fonts.",
        "QStandardPaths: XDG_RUNTIME_DIR not set, defaulting to '/tmp/runtime-root'", ""}) {
    EXPECT_FALSE(vix::forms::isHeadlessWindowWarning(QString::fromLatin1(text))) << text;
  }
}

}  // namespace
