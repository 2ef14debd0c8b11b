#include "startcenter/mdl_Startup.h"

#include "startcenter/frm_AppMain.h"

#include <QApplication>

#include "platform/forms/Application.h"
#include "platform/forms/UntrappedError.h"

namespace vix::startcenter {

int Main(int pArgc, char** pArgv, const std::function<void(frm_AppMain&)>& pReady) {
  // The common controls need no set-up here; the application object is all there is to make.
  forms::Application application(pArgc, pArgv);
  QApplication::setApplicationName(QStringLiteral("VixStartCenter"));
  // The window's load comes before the event loop: an error there ends the program as one in
  // any later handler does.
  return forms::runGuarded([&] {
    frm_AppMain form;
    if (pReady) pReady(form);
    form.showModeless();
    return application.exec();
  });
}

}  // namespace vix::startcenter
