#include "platform/forms/Screenshots.h"

#include <QDir>
#include <QPixmap>
#include <QWidget>
#include <chrono>
#include <cstdio>

#include "platform/forms/Application.h"
#include "platform/forms/Form.h"
#include "platform/runtime/Pump.h"

namespace vix::forms {

bool writePicture(QWidget& pWidget, const QString& pFolder, const QString& pName) {
  const QString path = QDir(pFolder).filePath(pName + QStringLiteral(".png"));
  const bool ok = pWidget.grab().save(path);
  std::printf("%s %s\n", ok ? "wrote" : "FAILED", path.toLocal8Bit().constData());
  return ok;
}

bool saveFormPicture(Form& pForm, const QString& pFolder, const QString& pName) {
  pForm.showModeless();
  waitFor(std::chrono::seconds(5), [&] { return pForm.hasPainted(); });
  pumpEvents();
  const bool ok = writePicture(pForm, pFolder, pName);
  pForm.hide();
  return ok;
}

int screenshotMain(int pArgc, char** pArgv, const char* pProgram,
                   const std::function<bool(const QString&)>& pRender) {
  if (pArgc != 2) {
    std::fprintf(stderr, "usage: %s <folder>\n", pProgram);
    return 2;
  }
  startOffscreen();
  const QString folder = QString::fromLocal8Bit(pArgv[1]);
  if (!QDir().mkpath(folder)) {
    std::fprintf(stderr, "%s: cannot make %s\n", pProgram, pArgv[1]);
    return 1;
  }
  return pRender(folder) ? 0 : 1;
}

}  // namespace vix::forms
