// The file-tools root FILETOOL: names, temporary files, deletion, listing and search, folder
// creation and removal, sizes, free space, whole-file reading and writing, the in-use test,
// drive types, and the modification times and versions by which files are compared.
//
// Every path is Windows path text and reaches the file system through platform/winpath, so
// names are found without regard to case. Decisions of this implementation:
// - Listings come in the suite's case-insensitive order; patterns follow the Windows rules
//   (FileWildcard.h). Linux has no short names: SHORTNAME gives an existing path back as it
//   stands.
// - DELTREE, CONTENT with cascade and SEARCH never enter a symbolic link to a folder: DELTREE
//   removes the link itself, so nothing outside the tree is deleted, and a link loop cannot
//   recurse for ever. DELTREE of a folder that is itself a link removes nothing and gives false,
//   and so does DELTREE of the empty name, which would otherwise empty the current folder.
// - REMOVEDIR stops at a mount point and at the drive root.
// - ACCESS changes nothing: it asks whether the file may be opened for writing (a running
//   program refuses with "busy"), whether it is read-only, and whether its folder lets it be
//   renamed. Nothing is renamed or deleted for the question, so a file named "*.CAS" is
//   answered like any other.
// - Read-only is the owner's missing write permission (FileAttributes.h); it refuses ACCESS
//   and STOREBINARY for every user, root included, and DELTREE clears it on every folder it
//   empties. Hidden and system have no native form.
// - DELETE, like the runtime's Kill, takes wildcards in the name's last part.
// - Whole files are read and written through the file object cls_File, so a stored file
//   replaces the old one only once it is completely written.
// - Sizes are 64-bit inside; the 32-bit `size` saturates at 2147483647 instead of wrapping, and
//   DIFFERENT compares the whole lengths, so files past 2 GiB never look alike by their size.
// - Version comparisons compare the three fields in order (6.1.7601 is older than 6.2.0);
//   VERSION still gives the number (a * 100 + b) * 1000 + c.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/runtime/Text.h"

namespace vix {

class cls_FileTool {
 public:
  // An existing path as it stands; error 5 when the file does not exist.
  Text SHORTNAME(const Text& FILE);
  // A new temporary file that now exists, holding one line end.
  Text TEMPORARY(const Text& pPrefix = u"kel-temp");
  // A temporary name that does not exist; nothing is created.
  Text TEMPNAME(const Text& pPrefix = u"kel-temp");
  Text TEMPDIR();

  bool DELETE(const Text& pFilename, bool pRaiseErrors = true);
  // Element 0 is always empty; the entries stand at 1..n in listing order.
  std::vector<Text> CONTENT(const Text& pSearchPattern, bool pDirectories = false, bool pCascade = false,
                            bool pIncludeFullPathes = true);
  bool DELTREE(const Text& pDirectory, bool pRaiseErrors = true);
  bool EXISTS(const Text& pFilename);
  bool ISPATH(const Text& pExpression);
  int32_t size(const Text& pFilename);
  void size(const Text& pFilename, int32_t pNewLength);

  Text DATETDC(const Text& pFilename, bool pRaiseErrors = true);
  double DATETIME(const Text& pFilename, bool pRaiseErrors = true);
  int32_t VERSION(const Text& pFilename);
  int32_t NEWER(const Text& pFile1, const Text& pFile2);

  Text SEARCH(const Text& pStartDir, const Text& pFile, int32_t pMaxLevel = -1);
  bool MAKEDIR(const Text& pPath, bool pRaiseErrors = true);
  Text SIZEFORMAT(double pBytes);
  double FREESPACE(const Text& pDrive);
  Text READ(const Text& pFilename, const Text& pPassword = u"", bool pRaiseError = true);
  bool ACCESS(const Text& FILE);
  void REMOVEDIR(const Text& pDir);
  void ATTRIB(const Text& pFile, int32_t pAttr = 0);

  int32_t UPTODATE(const Text& pFile1, const Text& pFile2);
  bool DIFFERENT(const Text& pFile1, const Text& pFile2);
  bool UPDATE(const Text& pFileToInstall, const Text& pPossiblyExistingFile);
  int32_t UPTODATEX(double TD1, const Text& pFile2);

  Text READBINARY(const Text& pFilename, bool pRaiseError = true);
  bool STOREBINARY(const Text& pFile, const Text& pContent, bool pRaiseError = true);
  int32_t DRIVETYPE(const Text& pDrive);

 private:
  Text hTempName(const Text& pPrefix);
  // The whole length of an existing file; the missing-file error of `size` otherwise.
  int64_t hLength(const Text& pFilename);
  Text hReadWhole(const Text& pFilename, int32_t pOpenMode, const Text& pPassword, bool pRaiseError);
};

// The global root, created on first use.
cls_FileTool& FILETOOL();

}  // namespace vix
