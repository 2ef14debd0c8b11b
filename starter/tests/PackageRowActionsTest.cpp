// The actions of one package row: the check with its state, texts and entries for every row
// kind, the order in which the items are handed to the tree operations, the end at the first
// failure and the mark of a system installation.
#include "starter/installer/PackageRowActions.h"

#include <gtest/gtest.h>

#include "starter/tests/FakeInstaller.h"

using namespace vix;

using namespace vix::starter;
using namespace vix::testing;

namespace {

// For the SYS row, "Libs\" comes first, then each of these names as an "Apps\<name>\" folder item,
// in this order, and last the root pattern "*.exe".
const std::vector<Text> kSystem = {u"Tools",     u"Starter", u"StartCenter", u"Support",
                                   u"OSDServer", u"SysInfo", u"Watchdog"};

// The pump callback counts how often the row's working text is painted before the tree is asked.
class PackageActions : public ::testing::Test {
 protected:
  FakeTree tree_;
  FakeRow row_;
  int pumps_ = 0;
  // Members are initialized in declaration order, so tree_ already exists when actions_ is given a
  // reference to it.
  PackageRowActions actions_{tree_, kSystem, [this] { ++pumps_; }};
};

// One check case: the states the fake tree reports for folders and patterns, then the row state,
// status text and entries expected, and the number of tree calls.
struct CheckCase {
  const char* name;
  Text key;
  std::map<Text, int32_t> folders;
  std::map<Text, int32_t> patterns;
  // The cases pair the numbers with statuses: 1 only in the source, 2 only in the target, 3
  // installed, 4 update possible.
  int state;
  Text status;
  std::vector<Text> entries;
  size_t examined;  // items handed to the tree
};

// The SYS row combines its items' states. One package missing in the source, with everything else
// current, still shows 3 after all 9 items. With "Libs\" missing in the source, the row shows 4
// after only two items. Outdated executables alone also give 4.
TEST_F(PackageActions, CheckShowsTheCombinedStateOfTheItems) {
  const std::vector<CheckCase> cases = {
      {"only in the source",
       u"APP:Darvel",
       {{u"Apps\\Darvel\\", 1}},
       {},
       1,
       u"Nicht installiert",
       {u"Installieren", u"-/-"},
       1},
      {"only in the target",
       u"APP:Darvel",
       {{u"Apps\\Darvel\\", 2}},
       {},
       2,
       u"Nicht in Quelle",
       {u"-/-", u"Deinstallieren"},
       1},
      {"installed", u"REDIST", {{u"Redist\\", 3}}, {}, 3, u"Installiert", {u"-/-", u"Deinstallieren"}, 1},
      {"outdated",
       u"APP:Darvel",
       {{u"Apps\\Darvel\\", 4}},
       {},
       4,
       u"Update möglich",
       {u"Update", u"Deinstallieren", u"-/-"},
       1},
      {"system current but one package missing in the source",
       u"SYS",
       {{u"Libs\\", 3},
        {u"Apps\\Tools\\", 3},
        {u"Apps\\Starter\\", 3},
        {u"Apps\\StartCenter\\", 3},
        {u"Apps\\Support\\", 2},
        {u"Apps\\OSDServer\\", 3},
        {u"Apps\\SysInfo\\", 3},
        {u"Apps\\Watchdog\\", 3}},
       {{u"*.exe", 3}},
       3,
       u"Installiert",
       {u"-/-", u"Deinstallieren"},
       9},
      {"system libraries missing in the source first",
       u"SYS",
       {{u"Libs\\", 2}, {u"Apps\\Tools\\", 3}},
       {},
       4,
       u"Update möglich",
       {u"Update", u"Deinstallieren", u"-/-"},
       2},
      {"system executables outdated",
       u"SYS",
       {{u"Libs\\", 3},
        {u"Apps\\Tools\\", 3},
        {u"Apps\\Starter\\", 3},
        {u"Apps\\StartCenter\\", 3},
        {u"Apps\\Support\\", 3},
        {u"Apps\\OSDServer\\", 3},
        {u"Apps\\SysInfo\\", 3},
        {u"Apps\\Watchdog\\", 3}},
       {{u"*.exe", 1}},
       4,
       u"Update möglich",
       {u"Update", u"Deinstallieren", u"-/-"},
       9},
  };
  for (const CheckCase& c : cases) {
    SCOPED_TRACE(c.name);
    FakeTree tree;
    tree.folderStates = c.folders;
    tree.patternStates = c.patterns;
    FakeRow row;
    PackageRowActions actions(tree, kSystem, [] {});
    EXPECT_TRUE(actions.hPackageProcess(row, c.key, u"CHECK"));
    EXPECT_EQ(toUtf8(row.state), std::to_string(c.state));
    EXPECT_EQ(toUtf8(row.status), toUtf8(c.status));
    EXPECT_EQ(row.entries, c.entries);
    // The first entry of the new list is always the selected one.
    EXPECT_EQ(row.selectedEntry(), c.entries.front());
    EXPECT_EQ(tree.calls.size(), c.examined);
    // A check never marks the system installation.
    EXPECT_FALSE(actions.systemUpdated());
  }
}

// With every folder current, the check asks for the folders first and the root pattern last; the
// pattern call carries 0.
TEST_F(PackageActions, CheckHandsTheSystemItemsInTheirOrder) {
  tree_.folderStates = {{u"Libs\\", 3},          {u"Apps\\Tools\\", 3},
                        {u"Apps\\Starter\\", 3}, {u"Apps\\StartCenter\\", 3},
                        {u"Apps\\Support\\", 3}, {u"Apps\\OSDServer\\", 3},
                        {u"Apps\\SysInfo\\", 3}, {u"Apps\\Watchdog\\", 3}};
  actions_.hPackageProcess(row_, u"SYS", u"CHECK");
  EXPECT_EQ(tree_.calls,
            (std::vector<std::string>{"folder Libs\\", "folder Apps\\Tools\\", "folder Apps\\Starter\\",
                                      "folder Apps\\StartCenter\\", "folder Apps\\Support\\",
                                      "folder Apps\\OSDServer\\", "folder Apps\\SysInfo\\",
                                      "folder Apps\\Watchdog\\", "files *.exe 0"}));
  // The working text is painted before the tree is asked.
  EXPECT_EQ(pumps_, 1);
}

// INSTALL copies and REMOVE removes each folder as "<folder>*.*" with 1, and the root pattern with
// 0. Afterwards the state is cleared, the status is OK and only "-/-" is left to choose.
TEST_F(PackageActions, InstallAndRemoveHandEveryItemInOrder) {
  const std::vector<std::string> systemItems = {
      "Libs\\*.*",          "Apps\\Tools\\*.*",     "Apps\\Starter\\*.*", "Apps\\StartCenter\\*.*",
      "Apps\\Support\\*.*", "Apps\\OSDServer\\*.*", "Apps\\SysInfo\\*.*", "Apps\\Watchdog\\*.*"};
  for (const char* word : {"INSTALL", "REMOVE"}) {
    SCOPED_TRACE(word);
    // The verb as the fake tree logs its calls.
    const std::string verb = std::string(word) == "INSTALL" ? "copy " : "remove ";
    FakeTree tree;
    PackageRowActions actions(tree, kSystem, [] {});
    FakeRow row;
    row.state = u"4";
    EXPECT_TRUE(actions.hPackageProcess(row, u"SYS", fromUtf8(word)));
    std::vector<std::string> expected;
    for (const std::string& item : systemItems) expected.push_back(verb + item + " 1");
    expected.push_back(verb + "*.exe 0");
    EXPECT_EQ(tree.calls, expected);
    EXPECT_EQ(row.state, u"");
    EXPECT_EQ(row.status, u"OK");
    EXPECT_EQ(row.entries, std::vector<Text>{u"-/-"});

    tree.calls.clear();
    EXPECT_TRUE(actions.hPackageProcess(row, u"APP:Darvel", fromUtf8(word)));
    EXPECT_EQ(tree.calls, std::vector<std::string>{verb + "Apps\\Darvel\\*.* 1"});
    tree.calls.clear();
    EXPECT_TRUE(actions.hPackageProcess(row, u"REDIST", fromUtf8(word)));
    EXPECT_EQ(tree.calls, std::vector<std::string>{verb + "Redist\\*.* 1"});
    // Only INSTALL leaves the system mark set; REMOVE of the same rows never sets it.
    EXPECT_EQ(actions.systemUpdated(), std::string(word) == "INSTALL");
  }
}

// The action stops at the first failing item, so no later item is tried. The row then shows FEHLER
// with only "-/-" to choose, and its state stays 4 so a new check can follow.
TEST_F(PackageActions, FirstFailureEndsTheAction) {
  tree_.failing = {u"Apps\\Starter\\*.*"};
  row_.state = u"4";
  EXPECT_FALSE(actions_.hPackageProcess(row_, u"SYS", u"INSTALL"));
  EXPECT_EQ(tree_.calls, (std::vector<std::string>{"copy Libs\\*.* 1", "copy Apps\\Tools\\*.* 1",
                                                   "copy Apps\\Starter\\*.* 1"}));
  EXPECT_EQ(row_.status, u"FEHLER");
  EXPECT_EQ(row_.entries, std::vector<Text>{u"-/-"});
  EXPECT_EQ(row_.state, u"4");

  // The first copy failing still marks the system installation.
  FakeTree tree;
  tree.failing = {u"Libs\\*.*"};
  PackageRowActions actions(tree, kSystem, [] {});
  FakeRow row;
  EXPECT_FALSE(actions.hPackageProcess(row, u"SYS", u"INSTALL"));
  // The mark is set even though nothing was copied, so it is set before the first copy.
  EXPECT_TRUE(actions.systemUpdated());
  EXPECT_EQ(tree.calls.size(), 1u);

  // A failing root pattern comes after every folder item.
  FakeTree patterns;
  patterns.failing = {u"*.exe"};
  PackageRowActions removal(patterns, kSystem, [] {});
  EXPECT_FALSE(removal.hPackageProcess(row, u"SYS", u"REMOVE"));
  EXPECT_EQ(patterns.calls.back(), "remove *.exe 0");
  // 8 folder items plus the pattern make the 9 calls.
  EXPECT_EQ(patterns.calls.size(), 9u);
}

// NONE makes no tree call and keeps the state, but sets OK and the single "-/-" entry.
TEST_F(PackageActions, NoneAndOtherWords) {
  row_.state = u"4";
  row_.entries = {u"Update", u"Deinstallieren", u"-/-"};
  EXPECT_TRUE(actions_.hPackageProcess(row_, u"APP:Darvel", u"NONE"));
  EXPECT_EQ(row_.status, u"OK");
  EXPECT_EQ(row_.entries, std::vector<Text>{u"-/-"});
  EXPECT_EQ(row_.state, u"4");
  EXPECT_TRUE(tree_.calls.empty());

  // "UPDATE" handed in directly copies nothing, but marks the system row.
  FakeRow untouched;
  // Word matching is case-sensitive: a lowercase "check", an empty word and an unknown word all
  // leave the row showing "..." and make no tree call.
  for (const char* word : {"UPDATE", "check", "", "DELETE"}) {
    SCOPED_TRACE(word);
    EXPECT_TRUE(actions_.hPackageProcess(untouched, u"SYS", fromUtf8(word)));
    EXPECT_EQ(untouched.status, u"...");
    EXPECT_EQ(untouched.entries, std::vector<Text>{u"..."});
  }
  EXPECT_TRUE(tree_.calls.empty());
  EXPECT_TRUE(actions_.systemUpdated());
}

}  // namespace
