/*
 * Runs the folder dialog over a drive list and a folder list, and writes the chosen folder into
 * the parameter block. The constructor ties a drive change to the folder list, and a folder change
 * to the shortened folder line in the view. Form_Load takes the starting folder from FILE_PATH.
 * DLG_CHOICE ends as 1 with FILE_PATH set, 3 for abort, or 8 for help.
 */
#include "winui/DialogPathModel.h"

#include "corelib/cls_String.h"
#include "corelib/cls_StringCut.h"
#include "corelib/cls_StringURL.h"
#include "platform/os/PathChange.h"
#include "platform/os/SafeFile.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/Trap.h"
#include "platform/winpath/WinPath.h"

namespace vix {

Text elideFolderLine(const Text& pLine, int32_t pLimit, const std::function<int32_t(const Text&)>& pWidth) {
  Text s = pLine;
  bool first = true;
  // The first round drops three characters, the blank and the drive with its colon, and puts "..."
  // in their place. Each later round drops the "..." and one more character. For example, "
  // C:\daten" becomes "...\daten" and then "...daten". A line that never fits ends as "..." alone,
  // which stops the loop.
  while (s != u"..." && pWidth(s) > pLimit) {
    const size_t from = first ? 3 : 4;
    s = u"..." + (from < s.size() ? s.substr(from) : Text());
    first = false;
  }
  return s;
}

DialogPathModel::DialogPathModel(cls_Connect& pConnect, DialogPathView& pView,
                                 winpath::DriveListModel& pDrive, winpath::FolderListModel& pDir)
    : connect_(pConnect), view_(pView), drive_(pDrive), dir_(pDir) {
  drive_.onChange([this] { list_Drive_Change(); });
  dir_.onChange([this] { list_Dir_Change(); });
}

void DialogPathModel::Form_Load() {
  const Text& path = connect_.FILE_PATH;
  // A path of two characters or fewer, such as a bare "C:", leaves the lists as they start. Each
  // step has its own trap, so a failed drive change still lets the folder be tried.
  if (path.size() > 2) {
    trap("dialogs", [&] { drive_.setDrive(path.substr(0, 2)); });
    trap("dialogs", [&] { dir_.setPath(path); });
  }
}

void DialogPathModel::list_Drive_Change() {
  try {
    // Setting the fallback drive runs this handler again. Comparing with the fallback keeps a
    // failing fallback from showing a second error and looping.
    dir_.setPath(drive_.driveLetter());
  } catch (const VixError&) {
    const Text fallback = winpath::DriveListModel::currentDrive();
    if (upper(drive_.driveLetter()) != fallback) {
      view_.showError(u"Das angegebene Laufwerk ist nicht bereit!", u"Fehler:");
      trap("dialogs", [&] { drive_.setDrive(fallback); });
    }
  }
}

void DialogPathModel::list_Dir_Change() {
  trap("dialogs", [&] {
    // Six pixels of the line's width are kept free. The leading blank is what elideFolderLine
    // removes first.
    const int32_t limit = view_.currentWidth() - 6;
    view_.setCurrentText(elideFolderLine(u" " + dir_.path(), limit,
                                         [this](const Text& pText) { return view_.textWidth(pText); }));
  });
}

void DialogPathModel::list_Dir_KeyPress(int32_t pKeyAscii) {
  // Key code 32 is the Space key.
  if (pKeyAscii == 32) trap("dialogs", [&] { dir_.openSelected(); });
}

void DialogPathModel::but_Create_Click() {
  try {
    hCreate();
  } catch (const VixError&) {
    view_.showError(
        T("Das Verzeichnis konnte nicht angelegt werden. Evtl. ist der Datenträger nicht bereit oder "
          "schreibgeschützt. Es ist auch möglich, daß der Name nicht korrekt war."),
        u"Fehler");
  }
}

void DialogPathModel::hCreate() {
  const Text base = STRING().URL().PATHNORM(dir_.path());
  const Text answer =
      view_.askText(u"Geben Sie den Namen des Unterverzeichnisses ein, welches Sie im Verzeichnis '" + base +
                        u"' erstellen wollen.",
                    u"Neues Verzeichnis", u"Neuer Ordner", u"FOLDER");
  const Text name = STRING().CUT().ENDS(answer);
  // An answer that is empty after trimming creates nothing and shows no message.
  if (name.empty()) return;
  // One level below the open folder, never a folder elsewhere.
  if (name.find_first_of(u"\\/") != Text::npos || name.find(u"..") != Text::npos) {
    // The raised error reaches but_Create_Click, which shows its general message.
    raise(err::kBadFileName, "MKDIR");
  }
  const std::string native = winpath::toNative(base + name);
  // A nonzero result from makeFolder is raised as a file error for that native path.
  if (const int error = os::makeFolder(native, 0777)) os::raiseFileError(error, native);
  // The list is reread before moving into the new folder, so the folder is listed when it is
  // opened.
  dir_.refresh();
  dir_.setPath(base + name);
  view_.showMessage(u"Verzeichnis wurde erstellt", 0, u"Info", u"OK");
}

void DialogPathModel::but_OK_Click() {
  connect_.FILE_PATH = STRING().URL().PATHNORM(dir_.path());
  connect_.DLG_CHOICE = 1;
  view_.closeWindow();
}

void DialogPathModel::but_Abort_Click() {
  connect_.DLG_CHOICE = 3;
  view_.closeWindow();
}

void DialogPathModel::but_Help_Click() {
  connect_.DLG_CHOICE = 8;
  view_.closeWindow();
}

}  // namespace vix
