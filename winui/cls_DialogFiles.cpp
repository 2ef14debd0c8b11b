/*
 * Implements the dialog root's file open and save, folder and text-view dialogs. FILELOAD and
 * FILESAVE differ only in their default title, the default extension and the mode passed to
 * hFileDialog: 1 for loading, 2 for saving. FOLDER and TEXT each fill their own form's CONNECT
 * block directly and show it modally.
 */
#include <memory>

#include "corelib/cls_String.h"
#include "corelib/cls_StringURL.h"
#include "platform/runtime/Trap.h"
#include "platform/winpath/WinPath.h"
#include "winui/cls_Dialog.h"
#include "winui/frm_DialogFile.h"
#include "winui/frm_DialogPath.h"
#include "winui/frm_DialogText.h"

// The dialog set's file, folder and text members. Every step is trapped: a failing step is
// skipped, and a text result stays "" unless the window was left with OK.

namespace vix {

namespace {

Text hFileDialog(const Text& pFile, const Text& pTitle, const Text& pFilter, int16_t pFilterNr,
                 const Text& pDefExt, int32_t pMode) {
  Text result;
  Text file = pFile;
  trap("dialogs", [&] {
    cls_StringURL& url = STRING().URL();
    // A name without a folder part, such as "a.txt", gets the current folder, passed through
    // PATHNORM, put in front of it. If this step fails, the name goes on as given.
    if (url.Path(file).empty()) file = url.PATHNORM(winpath::currentFolder()) + file;
  });
  trap("dialogs", [&] {
    // The form is local to the trapped lambda and is destroyed when the lambda ends, so FILE_NAME
    // has to be read inside it.
    frm_DialogFile form;
    cls_Connect& block = form.CONNECT();
    block.FILE_NAME = file;
    block.FILE_FILTER = pFilter;
    block.FILE_FILTER_NR = pFilterNr;
    block.FILE_DEFEXT = pDefExt;
    block.FILE_MODE = pMode;
    block.DLG_TITLE = pTitle;
    // Starting from 0 means that a window closed without a button never reads as OK.
    block.DLG_CHOICE = 0;
    form.showModal();
    if (block.DLG_CHOICE == dlg::kOK) result = block.FILE_NAME;
  });
  return result;
}

}  // namespace

Text cls_Dialog::FILELOAD(const Text& pFile, const Text& pTitle, const Text& pFilter, int16_t pFilterNr,
                          const Text&) {
  return hFileDialog(pFile, pTitle.empty() ? T("Datei öffnen") : pTitle, pFilter, pFilterNr, Text(), 1);
}

Text cls_Dialog::FILESAVE(const Text& pFile, const Text& pTitle, const Text& pFilter, int16_t pFilterNr,
                          const Text& pFileExt, const Text&) {
  return hFileDialog(pFile, pTitle.empty() ? u"Datei speichern" : pTitle, pFilter, pFilterNr, pFileExt, 2);
}

Text cls_Dialog::FOLDER(const Text& pTitle, const Text& pPath, const Text&) {
  Text result;
  trap("dialogs", [&] {
    frm_DialogPath form;
    cls_Connect& block = form.CONNECT();
    block.DLG_TITLE = pTitle.empty() ? T("Pfad auswählen") : pTitle;
    // pPath is the folder shown first; on OK, FILE_PATH holds the folder that was chosen.
    block.FILE_PATH = pPath;
    form.showModal();
    if (block.DLG_CHOICE == dlg::kOK) result = block.FILE_PATH;
  });
  return result;
}

void cls_Dialog::TEXT(const Text& pText, const Text& pTitle, const Text&) {
  trap("dialogs", [&] {
    frm_DialogText form;
    cls_Connect& block = form.CONNECT();
    block.DLG_TITLE = pTitle;
    block.TEXT_TEXT = pText;
    form.showModal();
  });
}

}  // namespace vix
