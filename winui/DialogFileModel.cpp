/*
 * Runs the file dialog's lists and name box from the parameter block and writes the result back
 * into it. The constructor registers handlers so that a drive change moves the folder list and a
 * folder change moves the file list's path. Form_Load must run first. OK then passes the typed
 * name through hConfirm and hWalk. DLG_CHOICE ends as 1 for a chosen file, 3 for abort or an
 * unload with no choice, and 8 for help.
 */
#include "winui/DialogFileModel.h"

#include "corelib/cls_String.h"
#include "corelib/cls_StringCut.h"
#include "corelib/cls_StringParse.h"
#include "corelib/cls_StringURL.h"
#include "files/cls_FileTool.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/Pump.h"
#include "platform/runtime/Trap.h"

namespace vix {

namespace {

constexpr char16_t kErrorTitle[] = u"Fehler";

cls_StringURL& url() {
  return STRING().URL();
}

bool hHasWildcards(const Text& pText) {
  return pText.find_first_of(u"?*") != Text::npos;
}

}  // namespace

DialogFileModel::DialogFileModel(cls_Connect& pConnect, DialogFileView& pView,
                                 winpath::DriveListModel& pDrive, winpath::FolderListModel& pDir,
                                 winpath::FileListModel& pFile)
    : connect_(pConnect), view_(pView), drive_(pDrive), dir_(pDir), file_(pFile) {
  drive_.onChange([this] { list_Drive_Change(); });
  dir_.onChange([this] { list_Dir_Change(); });
}

void DialogFileModel::Form_Load() {
  // Zero means no choice yet; Form_Unload turns it into 3.
  connect_.DLG_CHOICE = 0;
  int32_t count = 0;
  std::vector<Text> parts;
  STRING().PARSE().FIELD(connect_.FILE_FILTER, count, parts, u"|");
  filterItems_.clear();
  filterPatterns_.clear();
  // The fields are read in pairs from index 1 up to count, name first and pattern second, so a
  // count of 4 gives two types, from the pairs 1–2 and 3–4.
  for (int32_t i = 1; i + 1 <= count; i += 2) {
    filterItems_.push_back(parts[i] + u"(" + parts[i + 1] + u")");
    filterPatterns_.push_back(parts[i + 1]);
  }
  view_.setFilterItems(filterItems_);

  // FILE_FILTER_NR counts types from 1. n = 1 takes parts[2], the first pattern, and becomes list
  // index 0. n = 0 takes parts[0] and leaves no type selected (index -1).
  const int32_t n = connect_.FILE_FILTER_NR;
  // Each step has its own trap, so a bad type number does not stop the rest of the loading.
  trap("dialogs", [&] {
    if (n < 0 || 2 * int64_t(n) > count) raise(err::kSubscript, "FILTER");
    file_.setPattern(parts[2 * n]);
  });
  trap("dialogs", [&] {
    if (n - 1 < -1 || n - 1 >= static_cast<int32_t>(filterItems_.size())) raise(err::kInvalidCall, "FILTER");
    filterIndex_ = n - 1;
    view_.setFilterIndex(filterIndex_);
    // list_Filter_Click also writes the upper-cased pattern into the name box, but the file part
    // of FILE_NAME replaces it at the end.
    if (filterIndex_ >= 0) list_Filter_Click(filterIndex_);
  });

  const Text f = url().FILE(connect_.FILE_NAME);
  trap("dialogs", [&] {
    // A file part with wildcards overrides the pattern of the selected type.
    if (hHasWildcards(f)) file_.setPattern(f);
  });
  const Text p = url().PATHNORM(url().Path(connect_.FILE_NAME));
  // An empty path or a bare "\" leaves the lists where they are. Otherwise the first two
  // characters are taken as the drive.
  if (!p.empty() && p != u"\\") {
    trap("dialogs", [&] { drive_.setDrive(p.substr(0, 2)); });
    trap("dialogs", [&] { dir_.setPath(p); });
  }
  view_.setNameText(f);
}

void DialogFileModel::Form_Unload() {
  // Closing the window without pressing a button counts as abort.
  if (connect_.DLG_CHOICE == 0) connect_.DLG_CHOICE = 3;
}

void DialogFileModel::list_Filter_Click(int32_t pIndex) {
  trap("dialogs", [&] {
    // An index outside the built types is ignored without a message.
    if (pIndex < 0 || pIndex >= static_cast<int32_t>(filterPatterns_.size())) return;
    filterIndex_ = pIndex;
    file_.setPattern(filterPatterns_[pIndex]);
    view_.setNameText(upper(file_.pattern()));
  });
}

void DialogFileModel::list_Drive_Change() {
  // If the new drive cannot be read, the lists fall back to the current drive. Setting that drive
  // runs this handler again. The comparison with fallback prevents a second error box and an
  // endless loop when the fallback drive fails too.
  try {
    dir_.setPath(drive_.driveLetter());
  } catch (const VixError&) {
    const Text fallback = winpath::DriveListModel::currentDrive();
    if (upper(drive_.driveLetter()) != fallback) {
      view_.showError(u"Das angegebene Laufwerk ist nicht bereit!", kErrorTitle);
      trap("dialogs", [&] { drive_.setDrive(fallback); });
    }
  }
}

void DialogFileModel::list_Dir_Change() {
  trap("dialogs", [&] { file_.setPath(dir_.path()); });
}

void DialogFileModel::list_Dir_KeyPress(int32_t pKeyAscii) {
  // Key code 32 is the Space key.
  if (pKeyAscii == 32) trap("dialogs", [&] { dir_.openSelected(); });
}

void DialogFileModel::list_File_Click() {
  view_.setNameText(file_.selectedName());
}

void DialogFileModel::list_File_DblClick() {
  view_.setNameText(file_.selectedName());
  but_OK_Click();
}

void DialogFileModel::but_OK_Click() {
  // While the folder list has the focus, OK opens the selected folder instead of confirming the
  // name.
  if (dirHasFocus_) {
    trap("dialogs", [&] { dir_.openSelected(); });
    return;
  }
  try {
    hConfirm();
  } catch (const VixError& e) {
    view_.showError(fromUtf8(e.description()), kErrorTitle);
    view_.setNameText(Text());
    txt_File_GotFocus();
  }
}

void DialogFileModel::but_Abort_Click() {
  connect_.DLG_CHOICE = 3;
  view_.closeWindow();
}

void DialogFileModel::but_Help_Click() {
  connect_.DLG_CHOICE = 8;
  view_.closeWindow();
}

void DialogFileModel::txt_File_GotFocus() {
  trap("dialogs", [&] {
    // Pending events are handled first, so the focus check sees the window's current state.
    pumpEvents();
    if (!view_.nameHasFocus()) view_.focusName();
  });
}

void DialogFileModel::hShowPattern() {
  view_.setNameText(file_.pattern());
  txt_File_GotFocus();
}

void DialogFileModel::hConfirm() {
  Text name = STRING().CUT().ENDS(view_.nameText());
  bool folderEntered = false;

  // A drive prefix is handled here. "D:" alone only switches the drive. "D:name" switches drive
  // and folder and keeps "name". "D:\..." stays whole for hWalk, which handles a head ending in
  // ":".
  if (name.size() >= 2 && name[1] == u':') {
    if (name.size() < 3) {
      drive_.setDrive(name);
      hShowPattern();
      return;
    }
    if (name[2] != u'\\') {
      drive_.setDrive(name.substr(0, 2));
      dir_.setPath(name.substr(0, 2));
      name = name.substr(2);
    }
  }

  // Each round first walks the folders in the name and then looks at what remains. full uses the
  // file list's path, which follows the folder list through list_Dir_Change.
  for (;;) {
    hWalk(name);
    const Text full = url().PATHNORM(file_.path()) + name;
    if (hHasWildcards(name)) {
      file_.setPattern(name);
      view_.setNameText(name);
      pumpEvents();
      txt_File_GotFocus();
      return;
    }
    if (name.empty()) {
      hShowPattern();
      return;
    }
    // An existing folder gets a "\" appended, so the next round's walk enters it. folderEntered
    // allows that extra round only once.
    if (FILETOOL().ISPATH(full)) {
      if (folderEntered) {
        hShowPattern();
        return;
      }
      // The folder is entered by the walk, which leaves no name behind.
      name += u'\\';
      folderEntered = true;
      continue;
    }
    // Mode 1 requires an existing file. Any other mode accepts the name as typed.
    if (connect_.FILE_MODE == 1) {
      if (FILETOOL().EXISTS(full)) {
        connect_.FILE_NAME = full;
        connect_.DLG_CHOICE = 1;
        view_.closeWindow();
      } else {
        view_.showError(u"Die angegebene Datei wurde nicht gefunden!", kErrorTitle);
        hShowPattern();
      }
      return;
    }
    Text chosen = full;
    const Text& ext = connect_.FILE_DEFEXT;
    // The default extension is added only when the file part has no dot, whether or not
    // FILE_DEFEXT starts with a dot. For example, "brief" with "txt" or ".txt" gives "brief.txt",
    // and "brief.doc" stays as it is.
    if (url().FILE(chosen).find(u'.') == Text::npos && !ext.empty()) {
      chosen += ext.front() == u'.' ? ext : u"." + ext;
    }
    connect_.FILE_NAME = chosen;
    connect_.DLG_CHOICE = 1;
    view_.closeWindow();
    return;
  }
}

void DialogFileModel::hWalk(Text& prName) {
  // Consumes every part before a "\" and leaves only the last part in prName. For example,
  // "..\x\y.txt" goes up one folder, enters x and leaves "y.txt".
  for (size_t at = prName.find(u'\\'); at != Text::npos; at = prName.find(u'\\')) {
    const Text head = prName.substr(0, at);
    prName = prName.substr(at + 1);
    if (!head.empty() && head.back() == u':') {
      drive_.setDrive(head);
      dir_.setPath(head + u"\\");
    } else if (head == u"..") {
      // The normalised path ends in a separator, as the joins with PATHNORM here rely on. Dropping
      // that last character lets Path return the parent folder.
      const Text t = url().PATHNORM(dir_.path());
      dir_.setPath(url().Path(t.substr(0, t.size() - 1)));
    } else if (head.empty()) {
      dir_.setPath(drive_.driveLetter() + u"\\");
    } else {
      dir_.setPath(url().PATHNORM(dir_.path()) + head);
    }
  }
}

}  // namespace vix
