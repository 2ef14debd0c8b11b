// The installer's tree operations between a source root and a target root: the comparison of an
// item (a folder or a file pattern relative to both roots) into a package state, the copy of
// missing and newer files, the removal of the source's counterparts, and the action words.
//
// The window (frm_AppInstaller) gives the roots through InstallerRoots, read afresh at every
// operation, lets pending events run through the pump callback and shows the error boxes
// (style 18: abort, retry, ignore with the critical icon, title "Fehler") through the message-box
// callback, which answers 3 abort, 4 retry, 5 ignore (0, a box closed without a button, counts as
// abort). Decisions of this build:
// - A copy writes to a temporary file in the target folder, checks that it holds exactly the
//   source's bytes, gives it the source's permissions and times and only then gives it the
//   target's name: a fault, an abort, a closed window or a pulled stick leaves the old target
//   whole. A new file is written as an anonymous file of the folder and linked to its name; a
//   file that replaces another (or one on a file system without anonymous files, such as FAT)
//   is written under a hidden name (temporaryName) and renamed over the target. A copy that
//   replaces a file is flushed to the disk before the rename; a new file, which replaces
//   nothing, is left to the file system's own write-back, as `cp` leaves it (the eject tool's
//   unmount flushes a stick). The bytes go inside the kernel where the file system allows it.
//   Retry copies the file again from its first byte; ignore keeps the old target and goes on
//   with the next file.
// - Source and target that are one folder or lie inside each other (by device and inode, so two
//   spellings, a symbolic link or a second mount of one folder count as one) are refused: the
//   checks give 2 and the copy and the removal show the error box before the first file.
// - The name filter sees each name relative to the item's folder below the root, in the
//   comparison, the copy and the removal alike: a root below a folder "_x" or "Projects" still
//   copies, and a removal never deletes "Thumbs.db", "_" names or files in "Projects" folders.
// - The comparison lists each side once and looks names up in a table (no search per name); a
//   folder or file that cannot be listed or read counts as missing on its side, so a pulled
//   stick gives a state instead of an error. A source folder that cannot be listed during a
//   copy shows the error box (the copy would otherwise report success with files left out).
// - The error boxes name the files as the suite names them, in Windows path text, never the
//   native path or the temporary. A failure before the first file (a root that cannot be used,
//   a folder that cannot be listed) names the item's pattern below both roots instead of
//   leaving the names empty.
// - A copy skips a target whose time lies less than the target file system's time resolution
//   below the source's (2 seconds on FAT, whole seconds elsewhere).
// - The removal of empty folders walks up from the item's target folder and stops below the
//   target root, which always stays.
// - Both trees are walked from their roots through folder descriptors (os::FolderTree), never by
//   path. On the medium a symbolic link is judged: one that stays on the medium is read as the
//   file or folder it names; one that leads off it, leads nowhere or loops, an item folder that
//   is such a link, a FIFO, socket or device node (never opened) and a name that holds a
//   backslash (which Windows path text cannot spell) are passed over, each named once in the
//   report (report(), and the report callback, which the window writes to standard error).
// - In the target no link is ever followed: every folder is opened relative to its parent and
//   every file made, replaced or removed relative to its folder. A link where a file of the
//   target belongs is replaced by the copy, as a rename replaces the link itself and never what
//   it names (rsync does the same), with a line in the report; the removal leaves such a link
//   and passes it over. A link where a folder belongs is passed over with its line, with every
//   file below it, in the copy and the removal alike. The run goes on either way; the
//   comparison counts such files as missing.
// - Names are the bytes on disk: one that is no UTF-8 (Latin-1, CP1252) is carried byte for
//   byte (see fromUtf8), so it never stands for another name, and the report shows its stray
//   bytes as "\xe4".
// - Names on the medium that differ only in letter case ("a.txt" and "A.TXT", "Apps\Foo\" and
//   "Apps\FOO\") are one name in the target. The one the item or pattern spells exactly is
//   installed, else the one the target already holds under exactly its name, else the first in
//   byte order (capitals first); each other is passed over with a line that names the one
//   installed in its place. The comparison, the copy and the removal settle them alike.
// - A copy gets the medium's permission bits less the umask; a folder the copy makes gets its
//   counterpart's on the medium, less the umask, once its content is in place (as cp -a and
//   rsync do: a medium's 0555 folder is writable for its owner while it is filled). A target
//   folder of the installing user without the owner's write bit is made writable while the
//   operation writes in it and gets its mode back after. Owners are the installing user's.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/CopyFile.h"
#include "platform/os/TreeWalk.h"
#include "platform/runtime/Text.h"
#include "platform/winpath/FileWildcard.h"
#include "starter/installer/InstallerFileIO.h"
#include "starter/installer/InstallerRoots.h"

namespace vix::starter {

class RootTreeOperations {
 public:
  // Package states.
  static constexpr int32_t kNoResult = -1;
  static constexpr int32_t kNotInstalled = 1;
  static constexpr int32_t kNotInSource = 2;
  static constexpr int32_t kInstalled = 3;
  static constexpr int32_t kUpdatePossible = 4;

  // Seconds by which a source file may be newer than its target copy and still count as equal.
  static constexpr int64_t kTolerance = 5;
  static constexpr size_t kChunk = 204800;

  // The error box: style 18, answers 3 abort, 4 retry, 5 ignore.
  static constexpr int32_t kErrorStyle = 18;
  static constexpr int32_t kAbort = 3;
  static constexpr int32_t kRetry = 4;
  static constexpr int32_t kIgnore = 5;

  using PumpCallback = std::function<void()>;
  using MessageBoxCallback = std::function<int32_t(const Text& pText, const Text& pTitle, int32_t pStyle)>;
  using ReportCallback = std::function<void(const Text& pLine)>;

  // An empty pump lets events run through the runtime's pumpEvents(); without a message box
  // every error box is answered with abort.
  explicit RootTreeOperations(InstallerRoots& prRoots, PumpCallback pPump = {},
                              MessageBoxCallback pMessageBox = {});

  // The state of a folder item ("Apps\Darvel\"): 2 without the source folder, 1 without the
  // target folder, else the state of every file below it.
  int32_t hCheckFolder(const Text& pFolder);
  // The state of a file pattern ("Apps\Darvel\*.*", "*.exe"), with the source's subfolders when
  // pRecurse is true: 2 without a source file, 1 without a target file, 4 when a source file is
  // missing in the target or newer than its copy by more than 5 seconds, else 3.
  int32_t hCheckFiles(const Text& pPattern, bool pRecurse);
  // The running state of a row and the next item's state combined (order matters).
  static int32_t hResultCombine(int32_t pR1, int32_t pR2);

  // Copies every file of the pattern that the target lacks or holds older; false when the user
  // chose abort.
  bool hFilesCopy(const Text& pPattern, bool pRecurse);
  // Deletes the target's counterparts of the source's files of the pattern, then the emptied
  // folders above them below the target root; false when the user chose abort.
  bool hFilesRemove(const Text& pPattern, bool pRecurse);
  // Blanks the names of entries 1..n that the filter drops (element 0 is left alone).
  static void hFilterNames(std::vector<Text>& prNames);
  // One file (full Windows paths) copied with its times; false when the user chose abort,
  // true when it was copied or ignored.
  bool hCopyFile(const Text& pSource, const Text& pTarget);

  // The action word of an action entry: "INSTALL", "REMOVE" or "NONE".
  static Text showactionID(const Text& pT);
  // Selects the first of pEntries that equals pText exactly: prListIndex becomes its index
  // (0-based) and the result is true; otherwise prListIndex stays and the result is false.
  static bool hSelectAction(const std::vector<Text>& pEntries, int32_t& prListIndex, const Text& pText);

  // True when the current roots (or the given ones) are one folder or one lies inside the
  // other; a grid built for such roots has no rows.
  bool rootsOverlap();
  static bool rootsOverlap(const Text& pSource, const Text& pTarget);

  // The hidden temporary a copy writes beside its target before the rename: ".~vixcopy-", 16
  // lower-case hexadecimal digits and ".tmp~", the bare form of the suite's temporaries beside a
  // target (os::temporaryBeside). No suite file has such a name; one left in a target folder by
  // a killed run (of the installer or of any other writer of the suite) is removed by the next
  // copy or removal that lists that folder, and such names are never compared or copied as
  // suite files.
  static std::string temporaryName(uint64_t pNumber);
  // True only for a name of that form, bare or with a target's name before it.
  static bool isTemporary(std::string_view pName);
  // Removes a leftover temporary (native path) unless a copy under way holds it; true when removed.
  static bool hRemoveLeftover(const std::string& pNative);

  // Replaces the file-system seam (tests); the object must outlive this one.
  void fileIo(InstallerFileIO& prIO) { io_ = &prIO; }

  // The lines of what was passed over, each once, in the order found; the callback gets each
  // line as it is added.
  const std::vector<Text>& report() const { return report_; }
  void reportTo(ReportCallback pReport) { reportTo_ = std::move(pReport); }

  // Files copied and removed by this object so far.
  int64_t copied() const { return copied_; }
  int64_t removed() const { return removed_; }

 private:
  struct Listed;
  struct Listing;

  using Opener = std::function<os::CopySource()>;

  // Whether the target holds a path below the item's folder under exactly that name.
  using TargetHolds = std::function<bool(const std::string& pRelative)>;
  // The medium's listing settles its twins in letter case with pTargetHolds (see settleTwins).
  Listing hList(const os::FolderTree* pTree, const std::string& pItem, const Text& pItemText,
                const Text& pNamePattern, bool pRecurse, bool pMedium, const TargetHolds& pTargetHolds = {});
  void hWalk(const os::FolderTree& pTree, const os::TreeFolder& pFolder, const std::string& pNativeFolder,
             const std::string& pNative, const Text& pItemText, const Text& pName,
             const winpath::FileWildcard& pPattern, bool pRecurse, bool pMedium, Listing& prListing);
  bool hCopyNative(const Opener& pOpen, const std::string& pTarget, bool pReplacing, const Text& pSourceText,
                   const Text& pTargetText, bool& pcCopied);
  void hCopyOnce(const Opener& pOpen, const std::string& pTarget, bool pReplacing, const Text& pSourceText,
                 const Text& pTargetText);
  void hItemTwins(const os::FolderTree& pTree, const std::string& pItem);
  void hPassOver(const std::string& pWhat, const std::string& pWhy);
  // A link of the target where a folder of the item belongs; pDone: "installed" or "removed".
  void hPassOverLinkFolder(const Text& pFolder, const char* pDone);
  // Adds a line to the report unless it is there already.
  void hReport(const std::string& pLine);
  int32_t hAnswer(const Text& pText);
  void hPump();

  InstallerRoots& roots_;
  PumpCallback pump_;
  MessageBoxCallback messageBox_;
  InstallerFileIO* io_;
  int64_t copied_ = 0;
  int64_t removed_ = 0;
  std::vector<char> buffer_;
  mode_t umask_;
  std::vector<Text> report_;
  std::set<std::string> reported_;
  std::set<std::string> twinsChecked_;  // item folders of the medium whose twins are named
  ReportCallback reportTo_;
};

}  // namespace vix::starter
