// The package grid: the rows two roots give (order, names merged without regard to case, system
// packages and "_" names left out, the two closing rows, roots that overlap), the scroll values,
// and offscreen the build, the rebuild, scrolling and the three selection buttons.
#include "starter/installer/PackageGrid.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include <QScrollBar>
#include <QWidget>

#include "platform/forms/Label.h"
#include "platform/forms/ListControls.h"
#include "platform/forms/PictureBox.h"
#include "platform/forms/Twips.h"
#include "platform/winpath/WinPath.h"
#include "testing/GuiApp.h"
#include "testing/TestFiles.h"

using namespace vix;

using namespace vix::starter;
namespace fs = std::filesystem;

namespace {

const std::vector<Text> kSystem = {u"Tools",     u"Starter", u"StartCenter", u"Support",
                                   u"OSDServer", u"SysInfo", u"Watchdog"};

class PackageRows : public ::testing::Test {
 protected:
  // A root below the sandbox with the given application folders; its Windows path text.
  Text root(const std::string& pName, const std::vector<std::string>& pApps = {}) {
    fs::create_directories(folder_.at(pName));
    for (const std::string& app : pApps) fs::create_directories(folder_.at(pName + "/Apps/" + app));
    return winpath::toWindows(folder_.at(pName)) + u"\\";
  }
  static std::vector<std::string> keys(const std::vector<PackageGrid::Row>& pRows) {
    std::vector<std::string> out;
    for (const auto& row : pRows) out.push_back(toUtf8(row.key) + "=" + toUtf8(row.caption));
    return out;
  }

  vix::testing::ScratchFolder folder_{"vix-grid"};
};

TEST_F(PackageRows, OrderAndNames) {
  const Text target = root("target", {"Darvel", "zeta", "_old", "tools"});
  const Text source =
      root("source", {"DARVEL", "Beta", "alpha", "B10", "B2", "Tools", "StartCenter", "_new"});
  fs::create_directories(folder_.at("source/Apps/Notes.txt.d"));
  std::ofstream(folder_.at("source/Apps/readme.txt")) << "not a folder";
  EXPECT_EQ(keys(PackageGrid::hRows(target, source, kSystem)),
            (std::vector<std::string>{"APP:B10=B10", "APP:B2=B2", "APP:Beta=Beta", "APP:Darvel=Darvel",
                                      "APP:Notes.txt.d=Notes.txt.d", "APP:alpha=alpha", "APP:zeta=zeta",
                                      "REDIST=Installationspakete von Drittanbietern", "SYS=Systemdateien"}));
}

TEST_F(PackageRows, RootsThatGiveFewOrNoRows) {
  const Text source = root("source", {"Beta"});
  const Text bare = root("bare");
  const std::vector<std::string> closing = {"REDIST=Installationspakete von Drittanbietern",
                                            "SYS=Systemdateien"};
  const Text missing = winpath::toWindows(folder_.at("missing")) + u"\\";

  // A target that does not exist: the source alone.
  EXPECT_EQ(keys(PackageGrid::hRows(missing, source, kSystem)),
            (std::vector<std::string>{"APP:Beta=Beta", closing[0], closing[1]}));
  // Neither root has "Apps\".
  EXPECT_EQ(keys(PackageGrid::hRows(bare, root("bare2"), kSystem)), closing);
  // No source folder, or the "(Ordner auswählen)" entry: nothing at all.
  EXPECT_TRUE(PackageGrid::hRows(bare, missing, kSystem).empty());
  EXPECT_TRUE(PackageGrid::hRows(bare, u"(Ordner auswählen)", kSystem).empty());
}

TEST_F(PackageRows, OverlappingRootsGiveNoRows) {
  const Text source = root("Suite", {"Beta"});
  root("Suite/Apps/Beta/inner");
  fs::create_symlink(folder_.at("Suite"), folder_.at("link"));
  struct Case {
    const char* name;
    Text target;
  };
  const std::vector<Case> cases = {
      {"same text", source},
      {"other case", winpath::toWindows(folder_.at("SUITE")) + u"\\"},
      {"through a link", winpath::toWindows(folder_.at("link")) + u"\\"},
      {"target inside the source", winpath::toWindows(folder_.at("Suite/Apps/Beta")) + u"\\"},
      {"source inside the target", winpath::toWindows(folder_.path()) + u"\\"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(PackageGrid::hRows(c.target, source, kSystem).empty());
  }
  // Neighbours whose names begin alike do not overlap.
  EXPECT_EQ(PackageGrid::hRows(root("Suite2"), source, kSystem).size(), 3u);
}

TEST(PackageScroll, ValuesAreRoundedPlainIntegers) {
  struct Case {
    double grid;
    double holder;
    PackageGrid::Scroll expected;
  };
  // Row k lies at 120 + 382.5 (k - 1); the grid ends 315 + 5 pixels below the last row's top.
  auto gridOf = [](int pRows) { return 120 + 382.5 * (pRows - 1) + 315 + 75; };
  const std::vector<Case> cases = {
      {gridOf(15), 5895, {false, 0, 0, 0}},
      {5895, 5895, {false, 0, 0, 0}},
      {gridOf(16), 5895, {true, 352, 5895, 491}},  // 352.5 goes to the even neighbour
      {gridOf(17), 5895, {true, 735, 5895, 491}},
      {gridOf(102), 5895, {true, 33248, 5895, 491}},  // beyond 16 bits
      {gridOf(1000), 5895, {true, 376732, 5895, 491}},
      {6000, 5850, {true, 150, 5850, 488}},  // 487.5 goes to the even neighbour
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.grid);
    const PackageGrid::Scroll scroll = PackageGrid::hScroll(c.grid, c.holder);
    EXPECT_EQ(scroll.shown, c.expected.shown);
    EXPECT_EQ(scroll.max, c.expected.max);
    EXPECT_EQ(scroll.largeChange, c.expected.largeChange);
    EXPECT_EQ(scroll.smallChange, c.expected.smallChange);
  }
}

class PackageGridGui : public PackageRows {
 protected:
  // The application comes first: widgets need it.
  void SetUp() override {
    useGuiApp();
    window_ = std::make_unique<QWidget>();
    grid_ = std::make_unique<PackageGrid>(*window_, 2040);
  }

  std::vector<std::string> shown() const {
    std::vector<std::string> out;
    for (int i = 1; i <= grid_->maxIndex(); ++i) {
      if (grid_->visible(i)) out.push_back(grid_->lab_PackageName[i]->text().toStdString());
    }
    return out;
  }
  std::string selected(int pIndex) { return toUtf8(grid_->row(pIndex).selectedEntry()); }

  std::unique_ptr<QWidget> window_;
  std::unique_ptr<PackageGrid> grid_;
};

TEST_F(PackageGridGui, BuildsRowsAndHidesThemOnRebuild) {
  const Text target = root("target");
  const Text many = root("many", {"A1", "A2", "A3", "A4"});
  EXPECT_EQ(grid_->maxIndex(), 0);
  EXPECT_TRUE(grid_->lab_PackageName[0]->isHidden());
  EXPECT_EQ(grid_->lab_PackageName[0]->text(), "-----");

  grid_->hBuildPackages(target, many, kSystem);
  ASSERT_EQ(grid_->maxIndex(), 6);
  EXPECT_EQ(shown(), (std::vector<std::string>{"A1", "A2", "A3", "A4",
                                               "Installationspakete von Drittanbietern", "Systemdateien"}));
  EXPECT_TRUE(grid_->lab_PackageName[0]->isHidden());
  for (int i = 1; i <= 6; ++i) {
    EXPECT_EQ(forms::topTwips(*grid_->lab_PackageName[i]), forms::topTwips(*grid_->lst_PackageAction[i]));
    EXPECT_EQ(grid_->lab_PackageStatus[i]->text(), "...");
    EXPECT_EQ(grid_->row(i).actionEntries(), std::vector<Text>{u"..."});
  }
  // Row 1 lies where the design row lies; each next one 1.5 rows lower.
  EXPECT_EQ(forms::topTwips(*grid_->lab_PackageName[1]), 120);
  EXPECT_EQ(forms::topTwips(*grid_->lab_PackageName[3]), 885);
  EXPECT_EQ(grid_->key(5), u"REDIST");
  EXPECT_EQ(grid_->key(6), u"SYS");
  EXPECT_TRUE(grid_->srl_Packages->isHidden());

  grid_->row(6).checkState(u"3");
  grid_->hBuildPackages(target, root("few", {"B"}), kSystem);
  EXPECT_EQ(grid_->maxIndex(), 6);
  EXPECT_EQ(shown(),
            (std::vector<std::string>{"B", "Installationspakete von Drittanbietern", "Systemdateien"}));
  EXPECT_EQ(grid_->key(2), u"REDIST");
  EXPECT_EQ(grid_->key(3), u"SYS");
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(grid_->row(i).checkState(), u"");
  for (int i = 4; i <= 6; ++i) EXPECT_FALSE(grid_->visible(i));

  // No source: no rows, the grid as high as the design action list's bottom and 5 pixels.
  grid_->hBuildPackages(target, u"(Ordner auswählen)", kSystem);
  EXPECT_TRUE(shown().empty());
  EXPECT_EQ(forms::heightTwips(*grid_->lst_Packages), 60 + 315 + 75);
  EXPECT_TRUE(grid_->srl_Packages->isHidden());
}

TEST_F(PackageGridGui, ScrollsWhenTheRowsOverflowTheHolder) {
  std::vector<std::string> apps;
  for (int i = 0; i < 20; ++i) apps.push_back("App" + std::to_string(10 + i));
  grid_->hBuildPackages(root("target"), root("source", apps), kSystem);
  ASSERT_FALSE(grid_->srl_Packages->isHidden());
  // 22 rows: the last action list's top 120 + 21 * 382.5, its height and 5 pixels.
  const int height = forms::heightTwips(*grid_->lst_Packages);
  EXPECT_NEAR(height, 120 + 21 * 382.5 + 315 + 75, 15);
  EXPECT_EQ(grid_->srl_Packages->value(), 0);
  EXPECT_EQ(grid_->srl_Packages->maximum(), 2648);
  EXPECT_EQ(grid_->srl_Packages->pageStep(), 5895);
  EXPECT_EQ(grid_->srl_Packages->singleStep(), 491);
  EXPECT_EQ(forms::topTwips(*grid_->lst_Packages), 0);
  // The bar sits at the holder's right edge; the grid ends one pixel before it.
  EXPECT_EQ(forms::leftTwips(*grid_->srl_Packages) + forms::widthTwips(*grid_->srl_Packages),
            forms::widthTwips(*grid_->lst_PackagesHolder));
  EXPECT_EQ(forms::widthTwips(*grid_->lst_Packages), forms::leftTwips(*grid_->srl_Packages) - 15);

  grid_->srl_Packages->triggerAction(QScrollBar::SliderSingleStepAdd);
  EXPECT_EQ(grid_->srl_Packages->value(), 491);
  EXPECT_NEAR(forms::topTwips(*grid_->lst_Packages), -491, 15);
  grid_->srl_Packages->setValue(grid_->srl_Packages->maximum());
  EXPECT_NEAR(forms::topTwips(*grid_->lst_Packages), -2648, 15);

  // A rebuild scrolls back to the top.
  grid_->hBuildPackages(root("target"), root("source"), kSystem);
  EXPECT_EQ(forms::topTwips(*grid_->lst_Packages), 0);
}

TEST_F(PackageGridGui, SelectionButtonsPreselectEveryRow) {
  grid_->hBuildPackages(root("target"), root("source", {"A", "B", "C", "D"}), kSystem);
  const std::vector<std::vector<Text>> looks = {
      {u"Installieren", u"-/-"}, {u"-/-", u"Deinstallieren"}, {u"Update", u"Deinstallieren", u"-/-"}};
  for (int i = 0; i < 3; ++i) grid_->row(i + 1).actionEntries(looks[i]);
  // Row 4 stays unchecked with "...".
  struct Case {
    const char16_t* tag;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {u"ALL", {"Installieren", "-/-", "Update", "..."}},
      {u"NONE", {"-/-", "-/-", "-/-", "..."}},
      {u"update", {"-/-", "-/-", "Update", "..."}},
      {u"OTHER", {"-/-", "-/-", "Update", "..."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(toUtf8(c.tag));
    grid_->hSelect(c.tag);
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(selected(i), c.expected[i - 1]) << i;
  }

  // Hidden rows of an earlier build are preselected as well.
  grid_->hBuildPackages(root("target"), root("small"), kSystem);
  grid_->row(5).actionEntries(looks[0]);
  grid_->hSelect(u"ALL");
  EXPECT_EQ(selected(5), "Installieren");

  // The entry is found by its exact text only.
  forms::DropDownList& list = *grid_->lst_PackageAction[3];
  list.setListIndex(2);
  EXPECT_FALSE(PackageGrid::hSelectAction(list, u"update"));
  EXPECT_EQ(list.listIndex(), 2);
  EXPECT_TRUE(PackageGrid::hSelectAction(list, u"Update"));
  EXPECT_EQ(list.listIndex(), 0);
}

}  // namespace
