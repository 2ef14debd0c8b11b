// Renders each dialog of the library offscreen to a PNG file, from the real forms, for the
// documentation: vix_screenshots <folder>.
#include <stdlib.h>

#include <QDir>
#include <QPixmap>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/forms/Application.h"
#include "platform/forms/Screenshots.h"
#include "platform/runtime/Pump.h"
#include "winui/DialogIcons.h"
#include "winui/cls_DialogProcess.h"
#include "winui/frm_DialogFile.h"
#include "winui/frm_DialogInput.h"
#include "winui/frm_DialogMessage.h"
#include "winui/frm_DialogPath.h"
#include "winui/frm_DialogText.h"

using namespace vix;

namespace {

// Copies the text, button code, title and icon into the message form's connection fields, then
// saves the form's picture under pName. pIcon is either a named icon or an icon path, as in the
// calls below.
bool message(const QString& pFolder, const QString& pName, const Text& pText, int32_t pButton,
             const Text& pTitle, const Text& pIcon) {
  frm_DialogMessage form;
  form.CONNECT().TEXT_TEXT = pText;
  form.CONNECT().DLG_BUTTON = pButton;
  form.CONNECT().DLG_TITLE = pTitle;
  form.CONNECT().DLG_PARAMETER = pIcon;
  return forms::saveFormPicture(form, pFolder, pName);
}

bool input(const QString& pFolder, const QString& pName, bool pPassword, const Text& pText,
           const Text& pDefault, const QString& pTyped) {
  frm_DialogInput form;
  form.vPW = pPassword;
  form.CONNECT().TEXT_TEXT = pText;
  form.CONNECT().DLG_TITLE = pPassword ? u"Passwort" : u"Eingabe";
  form.CONNECT().TEXT_INPUT = pDefault;
  form.CONNECT().DLG_PARAMETER = pPassword ? u"INFORMATION" : u"QUESTION";
  // The form is loaded first so that txt_Input exists; a typed text given afterwards then replaces
  // what the field shows.
  form.load();
  // An empty pTyped leaves the default shown, as in "input" with "-WAIT".
  if (!pTyped.isEmpty()) form.txt_Input->setText(pTyped);
  return forms::saveFormPicture(form, pFolder, pName);
}

bool process(const QString& pFolder, const QString& pName, bool pCanAbort) {
  cls_DialogProcess dialog;
  dialog.CREATE(u"Prüfe die Dateien der Installation auf neuere Versionen ...", u"Aktualisierung",
                Variant(u"UPDATE"), pCanAbort);
  // A range of 120 with 48 reached draws the bar two fifths full.
  dialog.MAX(120);
  dialog.value(48);
  frm_DialogProcess* form = dialog.form();
  // When form() returns null nothing is saved and the result is false, but DONE still runs.
  const bool ok = form && forms::saveFormPicture(*form, pFolder, pName);
  dialog.DONE();
  return ok;
}

// A small tree of sample files as drive D:, so that the file and folder dialogs show the
// same names on every machine; removed with the object.
class SampleDrive {
 public:
  // mkdtemp replaces the XXXXXX of the pattern in place. On failure top_ stays empty, so ready()
  // reports false and the destructor removes nothing.
  SampleDrive() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vix-screenshots-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return;
    top_ = pattern;
    const std::string drive = top_ + "/Daten";
    // The folders of each name are created before the file, which gets a single byte.
    for (const char* name : {"Dokumente/Angebot 2026.txt", "Dokumente/Brief an Müller.txt",
                             "Dokumente/Notizen.txt", "Dokumente/Rechnung 0815.pdf", "Dokumente/Liste.csv",
                             "Dokumente/Archiv/alt.txt", "Dokumente/Bilder/Foto.jpg", "Programme/x.exe"}) {
      // u8path reads the names as UTF-8, so "Brief an Müller.txt" keeps its umlaut.
      const std::filesystem::path file = std::filesystem::path(drive) / std::filesystem::u8path(name);
      std::filesystem::create_directories(file.parent_path());
      std::ofstream(file) << "x";
    }
    // VIX_DRIVES maps D: to the Daten folder and overwrites any existing value. It is set only
    // when the temporary folder was made.
    setenv("VIX_DRIVES", ("D:=" + drive).c_str(), 1);
  }
  ~SampleDrive() {
    std::error_code ignored;
    if (!top_.empty()) std::filesystem::remove_all(top_, ignored);
  }
  bool ready() const { return !top_.empty(); }

 private:
  std::string top_;
};

bool file(const QString& pFolder, const QString& pName, int32_t pMode, const Text& pTitle,
          const Text& pFile) {
  frm_DialogFile form;
  form.CONNECT().FILE_MODE = pMode;
  form.CONNECT().FILE_NAME = pFile;
  form.CONNECT().FILE_FILTER = u"Textdateien|*.txt|Alle Dateien|*.*";
  // The filter string holds two description|pattern pairs; mode 1 selects number 2 and every other
  // mode number 1.
  form.CONNECT().FILE_FILTER_NR = pMode == 1 ? 2 : 1;
  form.CONNECT().DLG_TITLE = pTitle;
  return forms::saveFormPicture(form, pFolder, pName);
}

bool folderDialog(const QString& pFolder, const QString& pName) {
  frm_DialogPath form;
  form.CONNECT().DLG_TITLE = T("Pfad auswählen");
  form.CONNECT().FILE_PATH = u"D:\\Dokumente\\Archiv\\";
  return forms::saveFormPicture(form, pFolder, pName);
}

bool textViewer(const QString& pFolder, const QString& pName) {
  frm_DialogText form;
  form.CONNECT().DLG_TITLE = u"Info:";
  form.CONNECT().TEXT_TEXT =
      T("VixStarter startet die Anwendungen der Vix-Suite.\r\n\r\n"
        "Aufruf:  VixStarter.exe <Anwendung> [Optionen]\r\n"
        "         VixStarter.exe \"<Dokument>\"\r\n\r\n"
        "  -WAIT        wartet, bis die Anwendung beendet ist\r\n"
        "  -INSTALLER   öffnet das Installationsfenster\r\n"
        "  -SYNC        gleicht einen Suite-Ordner ab\r\n");
  return forms::saveFormPicture(form, pFolder, pName);
}

}  // namespace

int main(int argc, char** argv) {
  // The lambda gets the output folder and returns true only when every picture was saved. The &=
  // steps keep going after a failure, so every dialog is still tried.
  return forms::screenshotMain(argc, argv, "vix_screenshots", [](const QString& folder) {
    bool ok = true;
    ok &= message(folder, "message-ok", u"Vorgang erfolgreich abgeschlossen!", 0, u"Fertig", u"OK");
    ok &= message(folder, "message-yes-no", u"Wollen Sie das Programm wirklich beenden?", 4, u"Beenden?",
                  u"QUIT");
    ok &= message(
        folder, "message-abort-retry-continue",
        u"Die Datei \"Apps\\Starter\\Bin\\VixStarter.exe\" konnte nicht kopiert werden, weil sie gerade "
        u"verwendet wird. Schließen Sie das Programm und versuchen Sie es erneut.",
        2, u"Fehler!", u"Ico\\32\\Computer\\Signs\\Critical.ico");
    ok &= message(folder, "message-yes-no-cancel", u"Sollen die Änderungen gespeichert werden?", 3,
                  u"Sicher?", u"QUESTION");
    ok &= input(folder, "input", false, u"Geben Sie einen Text ein:", u"-WAIT", QString());
    ok &=
        input(folder, "password", true, u"Bitte geben Sie das Passwort ein:", u"", QStringLiteral("geheim"));
    ok &= process(folder, "progress", true);
    ok &= process(folder, "progress-no-abort", false);
    // The sample drive is made only before the file and folder dialogs and lives until the lambda
    // returns. If it cannot be made, ready() fails the run, but the remaining dialogs are still
    // drawn.
    const SampleDrive sample;
    ok &= sample.ready();
    ok &= file(folder, "file-open", 1, T("Datei öffnen"), u"D:\\Dokumente\\");
    ok &= file(folder, "file-save", 2, u"Datei speichern", u"D:\\Dokumente\\Brief.txt");
    ok &= folderDialog(folder, "folder");
    ok &= textViewer(folder, "text");
    return ok;
  });
}
