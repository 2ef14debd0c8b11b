/*
 * Implements the files and folders parts of the core object. Most file calls forward directly to
 * the class library's file tool, while remove and copy add their own error handling. The folder
 * calls give Windows path text built from the temporary folder and from Qt's pictures location.
 */
#include "suite/core/CoreFiles.h"

#include <QDir>
#include <QStandardPaths>

#include "files/TempFolder.h"
#include "files/cls_FileTool.h"
#include "platform/runtime/Error.h"
#include "platform/winpath/WinPath.h"

namespace vix {

CoreFiles& Core::files() {
  static CoreFiles part;
  return part;
}

CoreFolders& Core::folders() {
  static CoreFolders part;
  return part;
}

bool CoreFiles::exists(const Text& pFile) {
  return FILETOOL().EXISTS(pFile);
}

bool CoreFiles::isPath(const Text& pFolder) {
  return FILETOOL().ISPATH(pFolder);
}

CoreTextList CoreFiles::list(const Text& pPattern, bool pFolders, bool pCascade, bool pFullPaths,
                             CoreTextList* pAddTo) {
  CoreTextList found;
  // When the caller passes a list, the results are added to it, so repeated calls can gather
  // several patterns in one list; the value returned is then a copy of that list.
  CoreTextList& list = pAddTo ? *pAddTo : found;
  const std::vector<Text> entries = FILETOOL().CONTENT(pPattern, pFolders, pCascade, pFullPaths);
  // Element 0 of the listing is the empty spare element.
  for (size_t i = 1; i < entries.size(); ++i) list.add(entries[i]);
  return list;
}

bool CoreFiles::makeDir(const Text& pPath, bool pRaiseErrors) {
  return FILETOOL().MAKEDIR(pPath, pRaiseErrors);
}

bool CoreFiles::delTree(const Text& pFolder, bool pRaiseErrors) {
  return FILETOOL().DELTREE(pFolder, pRaiseErrors);
}

bool CoreFiles::remove(const Text& pFile, bool pRaiseErrors) {
  // Without the raise flag, a VixError thrown by DELETE is caught too, so the call gives false
  // instead of raising.
  if (pRaiseErrors) return FILETOOL().DELETE(pFile, true);
  try {
    return FILETOOL().DELETE(pFile, false);
  } catch (const VixError&) {
    return false;
  }
}

double CoreFiles::dateTime(const Text& pFile, bool pRaiseErrors) {
  return FILETOOL().DATETIME(pFile, pRaiseErrors);
}

Text CoreFiles::readBinary(const Text& pFile, bool pRaiseErrors) {
  return FILETOOL().READBINARY(pFile, pRaiseErrors);
}

Text CoreFiles::readText(const Text& pFile, bool pRaiseErrors) {
  return FILETOOL().READ(pFile, u"", pRaiseErrors);
}

bool CoreFiles::write(const Text& pFile, const Text& pContent, bool pRaiseErrors) {
  return FILETOOL().STOREBINARY(pFile, pContent, pRaiseErrors);
}

bool CoreFiles::copy(const Text& pSource, const Text& pTarget, bool pRaiseErrors) {
  // The existence check comes first so that a missing source raises file-not-found with the file's
  // name in the message.
  if (!FILETOOL().EXISTS(pSource)) {
    if (pRaiseErrors) raise(err::kFileNotFound, "FILE.COPY", "File '" + toUtf8(pSource) + "' does not exist");
    return false;
  }
  try {
    // The source is read with raising on, so a read failure lands in the catch, which rethrows or
    // gives false by pRaiseErrors. Because the read comes first, nothing is written when it fails.
    return FILETOOL().STOREBINARY(pTarget, FILETOOL().READBINARY(pSource, true), pRaiseErrors);
  } catch (const VixError&) {
    if (pRaiseErrors) throw;
    return false;
  }
}

Text CoreFiles::sizeFormat(double pBytes) {
  return FILETOOL().SIZEFORMAT(pBytes);
}

Text CoreFolders::temp() {
  return temporaryFolder();
}

Text CoreFolders::pictures() {
  QString native = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
  // When Qt reports no location, the home folder's Pictures is used; mkpath then creates it, and
  // its result is not checked.
  if (native.isEmpty()) native = QDir::homePath() + "/Pictures";
  QDir().mkpath(native);
  Text folder = winpath::toWindows(native.toStdString());
  // The trailing backslash lets callers append a file name directly.
  if (folder.empty() || folder.back() != u'\\') folder += u'\\';
  return folder;
}

}  // namespace vix
