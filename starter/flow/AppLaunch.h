// The last stage of a start: the newest executable of the application, the optional
// questions, the desktop shortcut instead of a start, the cache copy and the start itself.
// Every path ends the process.
//
// Decisions of this build:
// - An application id holding "\", "/", ":" or a ".." part gets the message for a program
//   that was not found: it would name a program outside "Apps\" and a cache copy outside
//   "BinCache\".
// - The cache copy is written to a temporary name beside it, with the executable's
//   modification time and permissions, and renamed over it: a running cache copy is never
//   written into, and a fault never leaves half a program under the real name.
// - A cache copy runs only when it and its folders up to COMMONAPPDATA are beyond other users'
//   reach (os/OwnerTrust.h), since an administrator may share that folder: a copy at fault
//   itself is replaced by a fresh one where the user may; otherwise the executable starts from
//   the suite, with one line on standard error naming the file and why. A fresh copy never
//   keeps a group or others' write right.
// - The start path is one argument whatever it holds; the parameters after it are split by
//   the Windows rules. The started program's working folder is its own "Bin" folder.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/runtime/Text.h"
#include "starter/flow/StarterCommand.h"
#include "starter/flow/StarterWindows.h"

namespace vix::starter {

class cls_Starter;

class AppLaunch {
 public:
  // Starts pProgram (native path) with the arguments in pFolder (native), waiting for its end
  // when pWait is set. Raises when nothing could be started.
  using Runner = std::function<void(const std::string& pProgram, const std::vector<Text>& pArguments,
                                    const std::string& pFolder, bool pWait)>;

  AppLaunch(cls_Starter& prStarter, StarterWindows& prWindows, Runner pRunner);

  [[noreturn]] void launch(StartRequest pRequest);

  // The cache copy of an application: COMMONAPPDATA + "Morvane\BinCache\Vix_" + the id
  // without blanks + ".exe".
  static Text cacheFile(const Text& pId);
  // False for an id that would name a folder outside "Apps\".
  static bool safeId(const Text& pId);
  // The real runner: posix_spawn without a shell, detached unless waited for.
  static void runProgram(const std::string& pProgram, const std::vector<Text>& pArguments,
                         const std::string& pFolder, bool pWait);

 private:
  Text hChooseExecutable(StartRequest& prRequest);
  void hAsk(const StartRequest& pRequest, Text& pcExtra);
  [[noreturn]] void hCreateShortcut(const StartRequest& pRequest);
  Text hRefreshCache(const Text& pExecutable, const Text& pCache);
  Text hUpdateCache(const Text& pExecutable, const Text& pCache, bool& pcFresh);
  bool hFreshCopy(const Text& pExecutable, const Text& pCache);
  Text hTrustedCache(const Text& pExecutable, const Text& pCache, bool pFresh);

  cls_Starter& starter_;
  StarterWindows& windows_;
  Runner runner_;
};

}  // namespace vix::starter
