// The update check's progress dialog as the program shows it: the dialog set's progress window
// with its text, title and range, the abort button, values beyond the range and closing.
#include <gtest/gtest.h>

#include <QWidget>

#include "starter/windows/ProgressDialog.h"
#include "winui/cls_DialogProcess.h"
#include "winui/frm_DialogProcess.h"

#include "testing/GuiApp.h"

using namespace vix;

using namespace vix::starter;

namespace {

TEST(StarterProgressGui, OpensMovesAbortsAndCloses) {
  useGuiApp();
  ProgressDialog progress;
  EXPECT_FALSE(progress.isAborted());
  progress.setValue(1);
  progress.closeWindow();

  progress.openWindow(u"Aktualisierungen werden installiert", u"Installiere", 3);
  ASSERT_NE(progress.dialog(), nullptr);
  frm_DialogProcess* form = progress.dialog()->form();
  ASSERT_NE(form, nullptr);
  EXPECT_TRUE(form->isVisible());
  EXPECT_EQ(form->windowTitle(), "Installiere");
  EXPECT_EQ(form->lab_Description->text(), "Aktualisierungen werden installiert");
  EXPECT_EQ(progress.dialog()->MAX(), 3.0);
  progress.setValue(2);
  EXPECT_EQ(progress.dialog()->value(), 2.0);
  progress.setValue(7);  // beyond the range: no error
  EXPECT_FALSE(progress.isAborted());
  form->but_Abort->click();
  EXPECT_TRUE(progress.isAborted());

  // A new phase opens a new window, not aborted.
  progress.openWindow(u"Überprüfe", u"Prüfe Dateien", 0);
  EXPECT_FALSE(progress.isAborted());
  progress.closeWindow();
  EXPECT_EQ(progress.dialog(), nullptr);
  EXPECT_FALSE(progress.isAborted());
}

}  // namespace
