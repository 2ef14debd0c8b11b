#include "suite/core/cls_CoreFiles.h"

#include <QDir>
#include <QStandardPaths>

#include "files/TempFolder.h"
#include "files/cls_FileTool.h"
#include "platform/runtime/Error.h"
#include "platform/winpath/WinPath.h"

namespace vix {

cls_CoreFiles& cls_Core::FILES() {
  static cls_CoreFiles part;
  return part;
}

cls_CoreFolders& cls_Core::FOLDERS() {
  static cls_CoreFolders part;
  return part;
}

bool cls_CoreFiles::EXISTS(const Text& pFile) {
  return FILETOOL().EXISTS(pFile);
}

bool cls_CoreFiles::ISPATH(const Text& pFolder) {
  return FILETOOL().ISPATH(pFolder);
}

cls_CoreTextList cls_CoreFiles::LIST(const Text& pPattern, bool pFolders, bool pCascade, bool pFullPaths,
                                     cls_CoreTextList* pAddTo) {
  cls_CoreTextList found;
  cls_CoreTextList& list = pAddTo ? *pAddTo : found;
  const std::vector<Text> entries = FILETOOL().CONTENT(pPattern, pFolders, pCascade, pFullPaths);
  // Element 0 of the listing is the empty spare element.
  for (size_t i = 1; i < entries.size(); ++i) list.add(entries[i]);
  return list;
}

bool cls_CoreFiles::MAKEDIR(const Text& pPath, bool pRaiseErrors) {
  return FILETOOL().MAKEDIR(pPath, pRaiseErrors);
}

bool cls_CoreFiles::DELTREE(const Text& pFolder, bool pRaiseErrors) {
  return FILETOOL().DELTREE(pFolder, pRaiseErrors);
}

bool cls_CoreFiles::DELETE(const Text& pFile, bool pRaiseErrors) {
  if (pRaiseErrors) return FILETOOL().DELETE(pFile, true);
  try {
    return FILETOOL().DELETE(pFile, false);
  } catch (const VixError&) {
    return false;
  }
}

double cls_CoreFiles::DATETIME(const Text& pFile, bool pRaiseErrors) {
  return FILETOOL().DATETIME(pFile, pRaiseErrors);
}

Text cls_CoreFiles::READBINARY(const Text& pFile, bool pRaiseErrors) {
  return FILETOOL().READBINARY(pFile, pRaiseErrors);
}

Text cls_CoreFiles::READTEXT(const Text& pFile, bool pRaiseErrors) {
  return FILETOOL().READ(pFile, u"", pRaiseErrors);
}

bool cls_CoreFiles::WRITE(const Text& pFile, const Text& pContent, bool pRaiseErrors) {
  return FILETOOL().STOREBINARY(pFile, pContent, pRaiseErrors);
}

bool cls_CoreFiles::COPY(const Text& pSource, const Text& pTarget, bool pRaiseErrors) {
  if (!FILETOOL().EXISTS(pSource)) {
    if (pRaiseErrors) raise(err::kFileNotFound, "FILE.COPY", "File '" + toUtf8(pSource) + "' does not exist");
    return false;
  }
  try {
    return FILETOOL().STOREBINARY(pTarget, FILETOOL().READBINARY(pSource, true), pRaiseErrors);
  } catch (const VixError&) {
    if (pRaiseErrors) throw;
    return false;
  }
}

Text cls_CoreFiles::SIZEFORMAT(double pBytes) {
  return FILETOOL().SIZEFORMAT(pBytes);
}

Text cls_CoreFolders::TEMP() {
  return temporaryFolder();
}

Text cls_CoreFolders::PICTURES() {
  QString native = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
  if (native.isEmpty()) native = QDir::homePath() + "/Pictures";
  QDir().mkpath(native);
  Text folder = winpath::toWindows(native.toStdString());
  if (folder.empty() || folder.back() != u'\\') folder += u'\\';
  return folder;
}

}  // namespace vix
