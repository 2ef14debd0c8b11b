// The starter's ways of ending its process at once write the dialog-log lines of the windows
// still open first, so a run driven through VIX_DIALOG_LOG sees every window it showed.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QFile>
#include <QTemporaryDir>
#include <QWidget>
#include <functional>

#include "platform/forms/DialogHost.h"
#include "platform/forms/ScriptedDialogHost.h"
#include "platform/forms/SystemMessageBox.h"
#include "starter/flow/ProcessEnd.h"
#include "starter/installer/InstallerMachine.h"
#include "testing/GuiApp.h"

using namespace vix;

using namespace vix::starter;
using namespace vix::forms;

namespace {

// The log file of this test, named by its first run so the death tests' own runs share it.
QString sharedLog(const char* variable) {
  static QTemporaryDir dir;
  if (!::getenv(variable)) ::setenv(variable, dir.filePath("dialogs.log").toLocal8Bit().constData(), 1);
  return QString::fromLocal8Bit(::getenv(variable));
}

QString readLog(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QStringLiteral("(no log)");
}

// The installer's closing question, whose answer ends the process.
void askAndEnd(const QString& log, const std::function<void()>& end) {
  useGuiApp();
  ScriptedDialogHost host;
  host.setLogFile(log);
  host.add("system", [&](Form&) { end(); });
  DialogHostScope scope(host);
  systemMessageBox("Vorgang abgeschlossen. Jetzt beenden?", "Fertig", SystemButtons::YesNo,
                   SystemIcon::Question);
}

}  // namespace

TEST(ProcessEndGui, TheWindowsStillOpenAreLoggedBeforeTheEnd) {
  const QString log = sharedLog("VIX_TEST_PROCESS_END_LOG");
  const QString line = "system\tFertig\tVorgang abgeschlossen. Jetzt beenden?\thandled\n";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(askAndEnd(log, [] { InstallerMachine().endProcess(5); }), ::testing::ExitedWithCode(5), "");
  EXPECT_EQ(readLog(log), line);
  QFile::remove(log);
  EXPECT_EXIT(askAndEnd(log, [] { endProcessNow(); }), ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(readLog(log), line);
}
