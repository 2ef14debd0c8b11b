// The file part files() and the folder part folders() of the core object.
//
// files() forwards to the class library's file tools (files/cls_FileTool.h), whose rules hold
// here: Windows path text, names found without regard to case, whole files replaced only once
// completely written. Reads with the raise flag cleared give the empty text for a missing file.
//
// folders(): temp is the class library's temporary folder (files/TempFolder.h: "TEMP", else
// "TMPDIR", else a private folder of this user); pictures the user's pictures folder of the
// XDG user directories, else "~/Pictures" (Qt's standard location). Both are Windows path
// text ending in "\"; pictures is made when it does not exist yet.
#pragma once

#include <cstdint>

#include "platform/runtime/Text.h"
#include "suite/core/Core.h"
#include "suite/core/CoreLists.h"

namespace vix {

class CoreFiles {
 public:
  bool exists(const Text& pFile);
  bool isPath(const Text& pFolder);
  // The entries of a pattern ("C:\x\*.jpg"): files, or with pFolders the folders; with
  // pCascade the folders below too; with pFullPaths each with the pattern's folder in front.
  // With pAddTo the entries are added to that list and it is returned.
  CoreTextList list(const Text& pPattern, bool pFolders = false, bool pCascade = false,
                    bool pFullPaths = true, CoreTextList* pAddTo = nullptr);
  // Every missing folder of a folder path (ending in "\") or of a file's path.
  bool makeDir(const Text& pPath, bool pRaiseErrors = false);
  bool delTree(const Text& pFolder, bool pRaiseErrors = false);
  bool remove(const Text& pFile, bool pRaiseErrors = false);
  // The last-write time as a date value in local time; 0 for a missing file unless raising.
  double dateTime(const Text& pFile, bool pRaiseErrors = false);
  // The whole file, one character a byte / as ANSI text.
  Text readBinary(const Text& pFile, bool pRaiseErrors = false);
  Text readText(const Text& pFile, bool pRaiseErrors = false);
  // Writes the characters as bytes as the whole file, replacing it.
  bool write(const Text& pFile, const Text& pContent, bool pRaiseErrors = false);
  // Copies the whole file over the target.
  bool copy(const Text& pSource, const Text& pTarget, bool pRaiseErrors = false);
  Text sizeFormat(double pBytes);
};

class CoreFolders {
 public:
  Text temp();
  Text pictures();
};

}  // namespace vix
