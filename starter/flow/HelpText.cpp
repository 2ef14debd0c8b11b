/*
 * Builds the starter's help text from a version line and a fixed list of paragraphs, with Windows
 * line ends throughout. The three-number build writes the version line and then appends every
 * paragraph in list order. The no-argument build feeds it the major, minor and patch numbers that
 * the build defines as macros, so the text always matches the compiled program.
 */
#include "starter/flow/HelpText.h"
#include "version.h"

#include <string>

namespace vix::starter {

namespace {

// One entry per paragraph; adjacent string literals join into a single entry, so a paragraph split
// over several source lines still comes out as one line of text. Paragraphs appear in exactly this
// order, and the final empty entry adds only one more separator.
constexpr const char16_t* kParagraphs[] = {
    u"Dieses Programm wird zum Start von den unterhalb von Bin\\ installierten Applikationen genutzt. Dabei "
    u"sucht der Starter nicht nur nach der jeweils neusten ausführbaren Datei sondern überprüft auch die "
    u"Systemumgebung auf benötigte Updates (liegen im Ordner modules\\). Das Verhalten von VixStarter kann "
    u"dabei über Parameter angepasst werden.",
    u"Syntax: VixStarter [<Parameter>] [<Anwendungs-ID>] [<Parameter für Anwendung>]",
    u"<Anwendungs-ID>: Ist keine Anwendung angegeben wird automatisch das Start Center aufgerufen. Statt "
    u"einer "
    u"Anwenung kann auch 'UPDATE' verwendet werden, wenn nur nach Updates geschaut werden soll ohne "
    u"anschließend eine Applikation zu starten oder 'SETUP' um einen Konfigurationsdialog auszuführen. Die "
    u"Anwendungs-ID ist der Name des Ordners unterhalb von Bin\\ in dem nach einer Anwendung gesucht werden "
    u"soll. Alternativ kann auch 'SELECT' angegeben werden, damit eine grafische Oberfläche angezeigt wird, "
    u"welche die zur Verfügung stehenden Applikationen anzeigt - diese Möglichkeit dient hauptsächlich zu "
    u"Testzwwecken, eine vergleichbare aber komfortablere Funktionalität erhalten Sie durch das Start "
    u"Center.",
    u"<Parameter für Anwendung>: Nach der Awendungs-ID können beliebige Parameter folgen, die an die "
    u"gefundene "
    u"ausführbare Datei weitergegeben werden",
    u"<Parameter>: Vor der Anwendungs-ID können Parameter für den Starter angegeben werden. Diese werden "
    u"NICHT "
    u"an die Anwendung weitergeleitet. Folgende Parameter akzeptiert der Starter:",
    u"-?: Zeigt diesen Hilfe-Text an",
    u"-EXTRA: Ermöglicht die Eingabe weiterer Parameter, die an die Anwendung weitergegeben werden. Es wird "
    u"dabei ein Eingabedialog angezeigt.",
    u"-NOUPDATE: Verhindert die Suche nach Updates",
    u"-FORCE <Exe>: Verwendet in jedem Fall die spezifierte ausführbare Datei anstatt der neusten im "
    u"Anwendungs-Ordner enthaltenen Datei. Ist die Datei nicht vorhanden schlägt der Start fehl und wird mit "
    u"einer Fehlermeldung quittiert.",
    u"-DELAY <Sekunden>: Wartet vor dem Programmstart die angegebene Anzahl an Sekunden und ermöglicht so "
    u"ein "
    u"Abbrechen durch den Benutzer. Die Wartezeigt erfolgt nach der Update-Prüfung",
    u"-DELAYPRE <Sekunden>: Wartet vor dem Update die angegebene Anzahl an Sekunden und ermöglicht es so, "
    u"dass "
    u"eine ggf. noch laufende Anwendung erst noch terminieren kann",
    u"-SILENT: Das Programmfenster des Starters wird -sofern möglich- nicht angezeigt. Fehlermeldungen und "
    u"Eingabeaufforderungen erscheinen trotzdem",
    u"-PROMPT: Aktiviert eine Abfrage, ob das Programm tatsächlich gestartet werden soll. Die Abfrage wird "
    u"nach "
    u"der Update-Prüfung angezeigt.",
    u"-WAIT: Wartet darauf, dass das ausgeführte Programm beendet wird",
    u"-LOCALROOT: Sucht den Morvane Root Ordner nicht sondern nutzt den aktuellen Ordner minus eine Ebene",
    u"-NOUPDATE: Unterdrückt die Suche nach Produktaktualisierungen",
    u"-FULLUPDATE: Erzwingt eine vollständige Suche nach Produktaktualisierungen",
    u"-INSTALLER: Startet das Installationsprogramm",
    u"",
};

// std::to_string writes plain decimal with no padding and a leading minus sign for negatives, so 7
// gives "7" and 10 gives "10".
Text number(int32_t pValue) {
  return fromUtf8(std::to_string(pValue));
}

}  // namespace

Text HelpText::build(int32_t pMajor, int32_t pMinor, int32_t pRevision) {
  // Only one line end follows the version, so the first paragraph starts on the very next line;
  // for example, build(3, 2, 15) starts with "Version 3.2.15" and then a CRLF.
  Text text =
      u"Vix Starter - Version " + number(pMajor) + u"." + number(pMinor) + u"." + number(pRevision) + u"\r\n";
  // Each paragraph gets two line ends, leaving a blank line between paragraphs; after the empty
  // last entry the text ends in two such pairs.
  for (const char16_t* paragraph : kParagraphs) text += Text(paragraph) + u"\r\n\r\n";
  return text;
}

Text HelpText::build() {
  // The version numbers come from the build's macros in version.h, not from any runtime value.
  return build(VIX_VERSION_MAJOR, VIX_VERSION_MINOR, VIX_VERSION_PATCH);
}

}  // namespace vix::starter
