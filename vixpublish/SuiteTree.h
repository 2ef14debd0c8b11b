// The files of a suite tree as an update answer lists them: every plain file below the folder
// that holds VixRoot.inf, except the installation's own update folder "_update", with the path
// the answer names it by, its size and its stamp in the starter's form.
//
// A tree is taken whole or not at all: a name the update check would pass over (see
// UpdateList::refusal), one that Windows-1252 (the answer's code page) cannot write, one that
// a download address cannot carry as it is, two names that differ only in letter case, a link
// to a folder, anything that is no plain file, a file that cannot be read and one never to be
// published (the signing key) each refuse it, all of them named in one message.
//
// A folder "web" beside a folder "WebInit" (letter case aside) is left out: LumScreenServer makes
// it from WebInit at every start and keeps the pictures its clients upload there, so it is the
// server's output and no part of the suite.
//
// The tree is read through folder descriptors and never left: a symbolic link counts as the
// file it names only when it and everything it resolves through stay inside the tree; one that
// leaves it, leads nowhere or loops refuses the tree, named with where it points.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/runtime/Text.h"

namespace vix::publish {

struct SuiteFile {
  std::string native;    // the file's own path
  std::string relative;  // below the suite root, "/" between the parts
  Text path;             // as the answer names it, "\" between the parts
  int64_t size = 0;
  Text stamp;  // the modification time, "yyyy-mm-dd HH:MM:SS" in local time
};

// Sorted by relative path. PublishError when the tree cannot be published. pNeverPublished:
// files that refuse the tree when it holds them (by device and inode), such as the signing key.
// pLeftOut, where given, receives the folders left out as output of the screen server, sorted.
std::vector<SuiteFile> readSuiteTree(const std::string& pRoot,
                                     const std::vector<std::string>& pNeverPublished = {},
                                     std::vector<std::string>* pLeftOut = nullptr);

// Why pRelative ("/"-separated, UTF-8) cannot be named in an answer; empty when it can.
std::string nameRefusal(const std::string& pRelative);

}  // namespace vix::publish
