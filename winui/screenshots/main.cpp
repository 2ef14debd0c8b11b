// Renders each dialog of the library offscreen to a PNG file, from the real forms, for the
// documentation: vix_screenshots <folder>.
#include <QDir>
#include <QPixmap>
#include <cstdio>

#include "platform/forms/Application.h"
#include "platform/runtime/Pump.h"
#include "winui/cls_DialogProcess.h"
#include "winui/frm_DialogInput.h"
#include "winui/frm_DialogMessage.h"
#include "winui/mdl_DialogIcons.h"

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

bool message(const QString& pFolder, const QString& pName, const Text& pText, int32_t pButton,
             const Text& pTitle, const Text& pIcon) {
  frm_DialogMessage form;
  form.CONNECT().TEXT_TEXT = pText;
  form.CONNECT().DLG_BUTTON = pButton;
  form.CONNECT().DLG_TITLE = pTitle;
  form.CONNECT().DLG_PARAMETER = pIcon;
  return save(form, pFolder, pName);
}

bool input(const QString& pFolder, const QString& pName, bool pPassword, const Text& pText,
           const Text& pDefault, const QString& pTyped) {
  frm_DialogInput form;
  form.vPW = pPassword;
  form.CONNECT().TEXT_TEXT = pText;
  form.CONNECT().DLG_TITLE = pPassword ? u"Passwort" : u"Eingabe";
  form.CONNECT().TEXT_INPUT = pDefault;
  form.CONNECT().DLG_PARAMETER = pPassword ? u"INFORMATION" : u"QUESTION";
  form.load();
  if (!pTyped.isEmpty()) form.txt_Input->setText(pTyped);
  return save(form, pFolder, pName);
}

bool process(const QString& pFolder, const QString& pName, bool pCanAbort) {
  cls_DialogProcess dialog;
  dialog.CREATE(u"Prüfe die Dateien der Installation auf neuere Versionen ...", u"Aktualisierung",
                Variant(u"UPDATE"), pCanAbort);
  dialog.MAX(120);
  dialog.value(48);
  frm_DialogProcess* form = dialog.form();
  const bool ok = form && save(*form, pFolder, pName);
  dialog.DONE();
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: vix_screenshots <folder>\n");
    return 2;
  }
  forms::startOffscreen();
  const QString folder = QString::fromLocal8Bit(argv[1]);
  if (!QDir().mkpath(folder)) {
    std::fprintf(stderr, "vix_screenshots: cannot make %s\n", argv[1]);
    return 1;
  }
  bool ok = true;
  ok &= message(folder, "message-ok", u"Vorgang erfolgreich abgeschlossen!", 0, u"Fertig", u"OK");
  ok &= message(folder, "message-yes-no", u"Wollen Sie das Programm wirklich beenden?", 4, u"Beenden?",
                u"QUIT");
  ok &= message(
      folder, "message-abort-retry-continue",
      u"Die Datei \"Apps\\Starter\\Bin\\VixStarter.exe\" konnte nicht kopiert werden, weil sie gerade "
      u"verwendet wird. Schließen Sie das Programm und versuchen Sie es erneut.",
      2, u"Fehler!", u"Ico\\32\\Computer\\Signs\\Critical.ico");
  ok &= message(folder, "message-yes-no-cancel", u"Sollen die Änderungen gespeichert werden?", 3, u"Sicher?",
                u"QUESTION");
  ok &= input(folder, "input", false, u"Geben Sie einen Text ein:", u"-WAIT", QString());
  ok &= input(folder, "password", true, u"Bitte geben Sie das Passwort ein:", u"", QStringLiteral("geheim"));
  ok &= process(folder, "progress", true);
  ok &= process(folder, "progress-no-abort", false);
  return ok ? 0 : 1;
}
