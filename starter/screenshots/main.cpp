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

using namespace vix;

namespace {

bool save(forms::Form& pForm, const QString& pFolder, const QString& pName) {
  pForm.showModeless();
  waitFor(std::chrono::seconds(5), [&] { return pForm.hasPainted(); });
  pumpEvents();
  const QString path = QDir(pFolder).filePath(pName + QStringLiteral(".png"));
  const bool ok = pForm.grab().save(path);
  std::printf("%s %s\n", ok ? "wrote" : "FAILED", path.toLocal8Bit().constData());
  pForm.hide();
  return ok;
}

// The splash window as it first shows, without the suite's animation (no suite root here).
bool splash(const QString& pFolder, const QString& pName) {
  gBasePath.clear();
  frm_AppStarter form(StarterTraits{}, [] {});
  return save(form, pFolder, pName);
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
  return save(form, pFolder, pName);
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
  return save(form, pFolder, pName);
}

bool admin(const QString& pFolder, const QString& pName) {
  frm_AppAdmin form([] {});
  return save(form, pFolder, pName);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: vix_starter_screenshots <folder>\n");
    return 2;
  }
  forms::startOffscreen();
  const QString folder = QString::fromLocal8Bit(argv[1]);
  if (!QDir().mkpath(folder)) {
    std::fprintf(stderr, "vix_starter_screenshots: cannot make %s\n", argv[1]);
    return 1;
  }
  bool ok = true;
  ok &= splash(folder, "starter-splash");
  ok &= chooser(folder, "starter-chooser");
  ok &= updateNeeded(folder, "starter-update-needed", false);
  ok &= updateNeeded(folder, "starter-update-needed-warnings", true);
  ok &= admin(folder, "starter-admin");
  return ok ? 0 : 1;
}
