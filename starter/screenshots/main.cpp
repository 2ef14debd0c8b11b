// Renders the starter's own windows offscreen to PNG files, from the real forms, beside the
// dialogs' pictures: vix_starter_screenshots <folder>.
#include <QDir>
#include <QPixmap>
#include <cstdio>

// The class library before Qt: Qt's keyword macros ("slots") would break its headers.
#include "platform/runtime/Pump.h"
#include "starter/StarterVariant.h"
#include "starter/frm_AppSelect.h"
#include "starter/frm_AppStarter.h"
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
  for (const auto& [name, id] : {std::pair{u"Adressbuch", u"ADRESSEN"}, std::pair{u"Kalender", u"KALENDER"},
                                 std::pair{u"Notizen", u"NOTIZEN"}, std::pair{u"Rechnungen", u"FAKTURA"},
                                 std::pair{u"Start Center", u"STARTCENTER"},
                                 std::pair{u"Zeiterfassung", u"ZEIT"}}) {
    form.lst_App->addItem(QString::fromStdU16String(Text(name) + blanks + id));
  }
  form.load();
  form.lst_App->setListIndex(2);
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
  return ok ? 0 : 1;
}
