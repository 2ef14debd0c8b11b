// The process wrapper FILE of the API root: starts a command line and waits for its exit
// code, opens a document with the desktop's application for it, and moves a file to the trash.
//
// Decisions of this implementation:
// - EXECUTEWAIT splits the command line by the Windows rules and starts the program with
//   posix_spawn, never through a shell (platform/winpath/ProcessStart.h), so no character of
//   a file name can run a command. A program that cannot be started raises 53 (missing) or 70
//   (not executable) and starts nothing. The wait lets events run and sleeps between rounds
//   instead of polling without pause; it ends when waitpid reports the child's end, so an exit
//   code of 259 is an ordinary code. A child ended by a signal gives 128 + the signal number.
//   WindowStyle has no meaning for an X11 program: it is accepted and ignored.
// - Execute starts a file that is itself an executable program directly with pArgs (split by
//   the Windows rules) in the folder pPath (a file with the execute bit that is no program, as
//   on a FAT stick, is opened as a document instead); any other existing file, a folder or an address
//   ("scheme://...") goes to xdg-open, found on PATH only, as its one argument (a file by its
//   absolute path, so it can never be read as an option; pArgs has no place there). A
//   relative pFilemame is taken from pPath when one is given, in Windows or native form. Nothing is waited
//   for and, as with the shell, the outcome is not reported: a missing file opens nothing.
// - RECYCLE moves the file or folder to the freedesktop trash through GIO, as the desktops
//   do: the home trash "$XDG_DATA_HOME/Trash/" (made with mode 0700 when missing), or the
//   trash of the file's own mount ("$topdir/.Trash/$uid" or "$topdir/.Trash-$uid"). It
//   returns false and leaves the file where it was when no trash can take it (a mount without
//   one of its own, a relative XDG_DATA_HOME); nothing is ever written into the current
//   folder. A name with wildcards names no file.
#pragma once

#include <cstdint>

#include "platform/runtime/Text.h"
#include "winui/services/cls_API.h"

namespace vix {

class cls_APIFile {
 public:
  int32_t EXECUTEWAIT(const Text& Exec, int32_t WindowStyle = 2);
  void Execute(int32_t pHandle, const Text& pFilemame, const Text& pPath = Text(),
               const Text& pArgs = Text());
  bool RECYCLE(const Text& pFilename);
};

}  // namespace vix
