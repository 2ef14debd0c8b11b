/*
 * Runs the screenshot programs. screenshotMain checks the command line, starts Qt offscreen, makes
 * the output folder and hands it to the caller's render function. That function saves pictures
 * through saveFormPicture or writePicture, which grab a widget into a PNG file, report each file
 * on standard output and, with --check, add layout faults to a count shared by the whole run. The
 * exit code combines the render result with that count.
 */
#include "platform/forms/Screenshots.h"

#include <QDir>
#include <QPixmap>
#include <QWidget>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "platform/forms/Application.h"
#include "platform/forms/Form.h"
#include "platform/forms/LayoutCheck.h"
#include "platform/runtime/Pump.h"

namespace vix::forms {

namespace {

// With "--check" every picture's window also goes through the layout check; each fault is
// one line "LAYOUT <kind> <picture> <control>: <detail>" and makes the exit code 1.
bool checking = false;
// Counted across every picture of the run; any fault at all makes screenshotMain return 1.
int faults = 0;

void checkPicture(QWidget& pWidget, const QString& pName) {
  for (const LayoutFault& fault : checkLayout(pWidget)) {
    ++faults;
    std::printf("LAYOUT %s %s %s: %s\n", faultKindName(fault.kind), pName.toUtf8().constData(),
                fault.control.toUtf8().constData(), fault.detail.toUtf8().constData());
  }
}

}  // namespace

bool writePicture(QWidget& pWidget, const QString& pFolder, const QString& pName) {
  const QString path = QDir(pFolder).filePath(pName + QStringLiteral(".png"));
  // grab() renders the widget as it is now; a failed save is still reported and, with --check,
  // still checked.
  const bool ok = pWidget.grab().save(path);
  std::printf("%s %s\n", ok ? "wrote" : "FAILED", path.toLocal8Bit().constData());
  if (checking) checkPicture(pWidget, pName);
  std::fflush(stdout);
  return ok;
}

bool saveFormPicture(Form& pForm, const QString& pFolder, const QString& pName) {
  pForm.showModeless();
  // The wait ends at the first paint or after 5 seconds; the picture is taken in either case,
  // after pumpEvents has handled what is still pending.
  waitFor(std::chrono::seconds(5), [&] { return pForm.hasPainted(); });
  pumpEvents();
  const bool ok = writePicture(pForm, pFolder, pName);
  pForm.hide();
  return ok;
}

int screenshotMain(int pArgc, char** pArgv, const char* pProgram,
                   const std::function<bool(const QString&)>& pRender) {
  // Only "<program> --check <folder>" turns the check on; in both accepted forms the folder is the
  // last argument.
  checking = pArgc == 3 && std::strcmp(pArgv[1], "--check") == 0;
  if (pArgc != 2 && !checking) {
    std::fprintf(stderr, "usage: %s [--check] <folder>\n", pProgram);
    return 2;
  }
  startOffscreen();
  const char* folderArg = pArgv[pArgc - 1];
  const QString folder = QString::fromLocal8Bit(folderArg);
  // mkpath succeeds when the folder already exists, so a run may write into an old folder.
  if (!QDir().mkpath(folder)) {
    std::fprintf(stderr, "%s: cannot make %s\n", pProgram, folderArg);
    return 1;
  }
  const bool ok = pRender(folder);
  return ok && faults == 0 ? 0 : 1;
}

}  // namespace vix::forms
