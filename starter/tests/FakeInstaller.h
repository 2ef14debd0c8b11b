// Stand-ins for the installer window's tree operations and machine services in tests: the tree
// answers states from a table and records every call; the machine records the programs started
// and the end of the process, and takes mount points below a sandbox for drives.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/winpath/WinPath.h"
#include "starter/installer/InstallerSystem.h"
#include "starter/installer/PackageRow.h"
#include "starter/installer/PackageTree.h"
#include "starter/installer/RootTreeOperations.h"

namespace vix::testing {
using namespace vix::starter;

class FakeTree : public PackageTree {
 public:
  std::map<Text, int32_t> folderStates;   // checkFolder; 1 when not listed
  std::map<Text, int32_t> patternStates;  // checkFiles; 3 when not listed
  std::vector<Text> failing;              // patterns whose copy or removal fails
  std::vector<std::string> calls;         // "folder X", "files X 0", "copy X 1", "remove X 1"

  int32_t checkFolder(const Text& pFolder) override {
    calls.push_back("folder " + toUtf8(pFolder));
    const auto found = folderStates.find(pFolder);
    return found == folderStates.end() ? 1 : found->second;
  }
  int32_t checkFiles(const Text& pPattern, bool pRecurse) override {
    calls.push_back("files " + toUtf8(pPattern) + (pRecurse ? " 1" : " 0"));
    const auto found = patternStates.find(pPattern);
    return found == patternStates.end() ? 3 : found->second;
  }
  int32_t resultCombine(int32_t pR1, int32_t pR2) override {
    return RootTreeOperations::hResultCombine(pR1, pR2);
  }
  bool filesCopy(const Text& pPattern, bool pRecurse) override {
    return hTransfer("copy ", pPattern, pRecurse);
  }
  bool filesRemove(const Text& pPattern, bool pRecurse) override {
    return hTransfer("remove ", pPattern, pRecurse);
  }

 private:
  bool hTransfer(const std::string& pWhat, const Text& pPattern, bool pRecurse) {
    calls.push_back(pWhat + toUtf8(pPattern) + (pRecurse ? " 1" : " 0"));
    for (const Text& failing_pattern : failing) {
      if (failing_pattern == pPattern) return false;
    }
    return true;
  }
};

class FakeRow : public PackageRow {
 public:
  Text status = u"...";
  Text state;
  std::vector<Text> entries{u"..."};
  int selected = 0;

  void statusText(const Text& pText) override { status = pText; }
  Text statusText() const override { return status; }
  void checkState(const Text& pState) override { state = pState; }
  Text checkState() const override { return state; }
  void actionEntries(const std::vector<Text>& pEntries) override {
    entries = pEntries;
    selected = pEntries.empty() ? -1 : 0;
  }
  std::vector<Text> actionEntries() const override { return entries; }
  Text selectedEntry() const override { return selected < 0 ? Text() : entries[selected]; }
};

// Mount points are native folders of the sandbox; a root's drive is the longest of them that
// holds it, and every other root lies on a fixed disk "/".
class FakeSystem : public InstallerSystem {
 public:
  std::map<std::string, int32_t> mounts;          // native mount point -> drive type
  std::vector<std::vector<std::string>> started;  // arguments, then the folder
  std::vector<int> ends;

  std::vector<Text> removables() override {
    std::vector<Text> folders;
    for (const auto& [point, type] : mounts) {
      if (type == 2) folders.push_back(winpath::toWindows(point) + u"\\");
    }
    return folders;
  }
  Text drive(const Text& pRoot) override { return winpath::toWindows(hMount(pRoot)); }
  int32_t driveType(const Text& pRoot) override {
    const std::string point = hMount(pRoot);
    return point == "/" ? 3 : mounts[point];
  }
  bool start(const std::vector<Text>& pArguments, const Text& pFolder) override {
    std::vector<std::string> line;
    for (const Text& argument : pArguments) line.push_back(toUtf8(argument));
    line.push_back("in " + toUtf8(pFolder));
    started.push_back(line);
    return true;
  }
  void endProcess(int pExitCode) override { ends.push_back(pExitCode); }

 private:
  std::string hMount(const Text& pRoot) {
    const std::string native = winpath::toNative(pRoot);
    std::string best = "/";
    for (const auto& [point, type] : mounts) {
      if (native.compare(0, point.size(), point) == 0 && point.size() > best.size()) best = point;
    }
    return best;
  }
};

}  // namespace vix::testing
