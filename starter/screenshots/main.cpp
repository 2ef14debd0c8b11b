// Renders the starter's own windows offscreen to PNG files, from the real forms, beside the
// dialogs' pictures: vix_starter_screenshots <folder>.
#include <QDir>
#include <QPixmap>
#include <cstdio>

// The class library before Qt: Qt's keyword macros ("slots") would break its headers.
#include "platform/runtime/Pump.h"
#include "starter/StarterVariant.h"
#include "starter/frm_AppAdmin.h"
#include "starter/frm_AppSelect.h"
#include "starter/frm_AppStarter.h"
#include "starter/frm_AppUpdateNeeded.h"
#include "starter/mdl_Startup.h"

#include "platform/forms/Application.h"
#include "platform/forms/Screenshots.h"

using namespace vix;

namespace {

// The splash window as it first shows, without the suite's animation (no suite root here).
bool splash(const QString& pFolder, const QString& pName) {
  gBasePath.clear();
  frm_AppStarter form(StarterTraits{}, [] {});
  return forms::saveFormPicture(form, pFolder, pName);
}

bool chooser(const QString& pFolder, const QString& pName) {
  frm_AppSelect form([] {});
  form.PARAMETER = u"-WAIT";
  form.LINK = true;
  const Text blanks(255, u' ');
  for (const auto& [name, id] :
       {std::pair{u"Adressbuch", u"ADRESSEN"}, std::pair{u"Kalender", u"KALENDER"},
        std::pair{u"Notizen", u"NOTIZEN"}, std::pair{u"Rechnungen", u"FAKTURA"},
        std::pair{u"Start Center", u"STARTCENTER"}, std::pair{u"Zeiterfassung", u"ZEIT"}}) {
    form.lst_App->addItem(QString::fromStdU16String(Text(name) + blanks + id));
  }
  form.load();
  form.lst_App->setListIndex(2);
  return forms::saveFormPicture(form, pFolder, pName);
}

// The pending-actions window, once with nothing but updates (the short window) and once with
// warnings (the in-use area shown).
bool updateNeeded(const QString& pFolder, const QString& pName, bool pWarnings) {
  frm_AppUpdateNeeded form;
  form.ACTIONS = {u"COPY/Libs\\Shared\\bin\\vixshared.dll/C:\\Windows\\SysWOW64\\vixshared.dll",
                  u"REGISTER/Libs\\Grid\\bin\\kelgrid.ocx/C:\\Windows\\SysWOW64\\kelgrid.ocx",
                  u"INSTALL/Libs\\Runtime\\bin\\vix_core_rt.msi",
                  u"REGISTRY/Libs\\Shared\\bin\\settings.vbl"};
  if (pWarnings) {
    form.ACTIONS[1] =
        u"ERROR/C:\\Windows\\SysWOW64\\kelgrid.ocx/Die Datei ist derzeit in Verwendung oder schreibgeschützt "
        u"und kann nicht aktualisiert werden!";
  }
  form.load();
  return forms::saveFormPicture(form, pFolder, pName);
}

bool admin(const QString& pFolder, const QString& pName) {
  frm_AppAdmin form([] {});
  return forms::saveFormPicture(form, pFolder, pName);
}

}  // namespace

int main(int argc, char** argv) {
  return forms::screenshotMain(argc, argv, "vix_starter_screenshots", [](const QString& folder) {
    bool ok = true;
    ok &= splash(folder, "starter-splash");
    ok &= chooser(folder, "starter-chooser");
    ok &= updateNeeded(folder, "starter-update-needed", false);
    ok &= updateNeeded(folder, "starter-update-needed-warnings", true);
    ok &= admin(folder, "starter-admin");
    return ok;
  });
}
