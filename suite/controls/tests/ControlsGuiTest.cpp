// The suite's shared controls offscreen: the tab strip's selection and its change event, the
// icon grid's two layouts, its hover and click events and its image store, the picture loader,
// the title bar's command texts and the styled button.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <set>

#include "platform/winpath/WinPath.h"
#include "suite/controls/AppScreenImages.h"
#include "suite/controls/ControlIcons.h"
#include "suite/controls/ctl_Button.h"
#include "suite/controls/ctl_MultiState.h"
#include "suite/controls/ctl_Title.h"
#include "suite/controls/ctl_VixAppScreen.h"
#include "testing/GuiApp.h"
#include "testing/TestFiles.h"

using namespace vix;
using vix::testing::ScratchFolder;
namespace fs = std::filesystem;

namespace {

// The smallest GIF there is: one transparent pixel.
const char kGif[] =
    "GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff\x21\xf9\x04\x01\x00\x00\x00\x00"
    "\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00\x3b";

// Creates the parent folders, then writes the bytes untranslated in binary mode.
void writeBytes(const std::string& pPath, const std::string& pBytes) {
  fs::create_directories(fs::path(pPath).parent_path());
  std::ofstream(pPath, std::ios::binary) << pBytes;
}

// Writes a solid square of pSide pixels. On failure the ASSERT ends only this helper; the calling
// test goes on with the failure recorded.
void writeImage(const std::string& pPath, const char* pFormat, QColor pColour = Qt::red, int pSide = 8) {
  fs::create_directories(fs::path(pPath).parent_path());
  QImage image(pSide, pSide, QImage::Format_ARGB32);
  image.fill(pColour);
  ASSERT_TRUE(image.save(QString::fromStdString(pPath), pFormat)) << pPath;
}

class ControlsGui : public ::testing::Test {
 protected:
  // Every test needs the GUI application, so it is set up first; each fixture object gets its own
  // scratch folder.
  void SetUp() override { useGuiApp(); }
  ScratchFolder folder_{"vix-controls"};
};

// ---- tab strip

TEST_F(ControlsGui, TabStripSelectsTheFirstTabSilentlyAndReportsEveryLaterChangeOnce) {
  ctl_MultiState tabs;
  // Sized before the tabs are set, so hPlace has a width to share out.
  tabs.resize(500, 28);
  // The spy is attached before tabs(), so the silent selection of the first tab would show up as a
  // count.
  QSignalSpy changed(&tabs, &ctl_MultiState::changed);
  tabs.tabs(u"Favoriten,Anwendungen,Tools", u"FAVORITES,APP,TOOL");
  EXPECT_EQ(tabs.count(), 3);
  EXPECT_EQ(tabs.caption(2), u"Anwendungen");
  EXPECT_EQ(tabs.id(3), u"TOOL");
  EXPECT_EQ(tabs.id(4), u"");
  EXPECT_EQ(tabs.selectedId(), u"FAVORITES");
  EXPECT_EQ(changed.count(), 0);

  // Of these four calls only the first changes the selection: the second names the selected tab,
  // the third differs in case and the fourth names no tab.
  tabs.selectedId(u"APP");
  tabs.selectedId(u"APP");      // already selected
  tabs.selectedId(u"app");      // ids are exact
  tabs.selectedId(u"UNKNOWN");  // no such tab
  ASSERT_EQ(changed.count(), 1);
  EXPECT_EQ(changed.at(0).at(0).value<Text>(), u"APP");
  EXPECT_EQ(tabs.selectedId(), u"APP");

  // Shown, so the synthetic click reaches a visible widget at the third tab's centre.
  tabs.show();
  QTest::mouseClick(&tabs, Qt::LeftButton, {}, tabs.tabRect(3).center());
  ASSERT_EQ(changed.count(), 2);
  EXPECT_EQ(tabs.selectedId(), u"TOOL");

  // A script names a tab by id or caption.
  EXPECT_TRUE(tabs.scriptSelect(QStringLiteral("favoriten")));
  EXPECT_TRUE(tabs.scriptSelect(QStringLiteral("APP")));
  EXPECT_FALSE(tabs.scriptSelect(QStringLiteral("Terminals")));
  EXPECT_EQ(changed.count(), 4);
}

TEST_F(ControlsGui, TabStripKeepsItsSideTextsOutsideTheTabs) {
  ctl_MultiState tabs;
  tabs.resize(600, 28);
  // An empty id list leaves each tab going by its caption.
  tabs.tabs(u"A,B", u"");
  tabs.textLeft(u"Left");
  tabs.textRight(u"Right");
  EXPECT_EQ(tabs.id(1), u"A");  // a tab without an id goes by its caption
  // The left text takes room, so the first tab starts after it; the right text keeps the second
  // tab off the last pixel column, 599.
  EXPECT_GT(tabs.tabRect(1).left(), 0);
  EXPECT_LT(tabs.tabRect(2).right(), 600 - 1);
  // QRect's right() is left+width-1, so tabs that touch still satisfy this.
  EXPECT_LE(tabs.tabRect(1).right(), tabs.tabRect(2).left());
}

// ---- icon grid

struct LayoutCase {
  const char* name;
  int items;
  int singleRow;
  int rowItems;
  // The expected row count is the number of distinct tile tops.
  int rows;  // distinct tops of the tiles
};

class AppScreenLayoutGui : public ControlsGui, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(AppScreenLayoutGui, PlacesTheTilesAsTheLayoutSettingsSay) {
  const LayoutCase& c = GetParam();
  ctl_VixAppScreen grid;
  // With tiles of 100 and spacing 14, cells are 114 wide, and 740 fits 6 columns in flow.
  grid.resize(740, 440);
  grid.iconSize(100);
  for (int i = 0; i < c.items; ++i) grid.items().add(u"id" + fromUtf8(std::to_string(i)));
  grid.singleRow(c.singleRow);
  grid.rowItems(c.rowItems);
  grid.spacing(14);
  // Arranged without show: arrange reads the scroll area's own contentsRect.
  grid.arrange();
  std::set<int> tops;
  for (const AppScreenItemRef& item : grid.items().all()) {
    tops.insert(item->rect.top());
    EXPECT_EQ(item->rect.size(), QSize(100, 100));
    EXPECT_GE(item->rect.left(), 0);
    // Every tile lies inside the canvas.
    EXPECT_LE(item->rect.right(), grid.canvas()->width());
  }
  EXPECT_EQ(int(tops.size()), c.rows);
  // Items are checked in order, so any two consecutive tiles must not overlap.
  for (size_t i = 1; i < grid.items().all().size(); ++i) {
    const QRect a = grid.items().all()[i - 1]->rect;
    const QRect b = grid.items().all()[i]->rect;
    EXPECT_FALSE(a.intersects(b)) << i;
  }
  if (c.singleRow == 1 && c.items > 0) {
    // The block stands in the middle of the grid.
    const QRect first = grid.items().all().front()->rect;
    const QRect last = grid.items().all().back()->rect;
    // A centred block has first.left plus last.right near the canvas width; 2 pixels allow for
    // integer halving and right() being one short.
    EXPECT_NEAR(first.left() + last.right(), grid.canvas()->width(), 2);
    // The vertically centred block sits lower than the flow's start at the spacing.
    EXPECT_GT(first.top(), 14);  // not from the top as the flow does
  }
  if (c.singleRow == 0 && c.items > 0) {
    EXPECT_EQ(grid.items().all().front()->rect.top(), 14);
  }
}

// Five items fit the 6 flow columns in one row. Forty need 7 rows, and the scroll bar still leaves
// 6 columns. Four items in rows of 2 give 2 rows, and no items give none.
const LayoutCase kLayouts[] = {
    {"FourInOneCentredRow", 4, 1, 4, 1}, {"OneCentred", 1, 1, 1, 1},
    {"EmptySingleRow", 0, 1, 0, 0},      {"FiveFlowFromTheTop", 5, 0, 0, 1},
    {"FortyScrollDown", 40, 0, 0, 7},    {"SingleRowOfTwoWraps", 4, 1, 2, 2},
};
// Each case is named by its name field.
INSTANTIATE_TEST_SUITE_P(Layouts, AppScreenLayoutGui, ::testing::ValuesIn(kLayouts),
                         [](const auto& pInfo) { return std::string(pInfo.param.name); });

TEST_F(ControlsGui, AppScreenReportsTheItemUnderThePointerAndTheClickedItem) {
  ctl_VixAppScreen grid;
  grid.resize(740, 440);
  grid.iconSize(100);
  grid.items().add(u"Notizen")->caption = u"Notizen";
  grid.items().add(u"Kalender")->caption = u"Kalender";
  grid.singleRow(1);
  grid.rowItems(2);
  // Shown and arranged before the spies are attached, so nothing from setup is counted.
  grid.show();
  grid.arrange();
  QSignalSpy hover(&grid, &ctl_VixAppScreen::hover);
  QSignalSpy click(&grid, &ctl_VixAppScreen::click);
  const QRect second = grid.items().item(2)->rect;

  QTest::mouseMove(grid.canvas(), second.center());
  // The second move stays on the same item, so hover is not emitted again.
  QTest::mouseMove(grid.canvas(), second.center() + QPoint(3, 3));  // the same item: no new event
  ASSERT_EQ(hover.count(), 1);
  EXPECT_EQ(hover.at(0).at(0).value<Text>(), u"Kalender");
  EXPECT_EQ(grid.hoveredId(), u"Kalender");
  // Two 100-pixel tiles are centred at left 263, so (2,2) hits nothing. The hovered id clears
  // without a hover signal.
  QTest::mouseMove(grid.canvas(), QPoint(2, 2));  // off every item
  EXPECT_EQ(grid.hoveredId(), u"");
  EXPECT_EQ(hover.count(), 1);

  // Of these three clicks only the first counts: the second hits no item and the third uses the
  // right button.
  QTest::mouseClick(grid.canvas(), Qt::LeftButton, {}, second.center());
  QTest::mouseClick(grid.canvas(), Qt::LeftButton, {}, QPoint(2, 2));
  QTest::mouseClick(grid.canvas(), Qt::RightButton, {}, second.center());
  // The caption below the tile belongs to the item.
  QTest::mouseClick(grid.canvas(), Qt::LeftButton, {},
                    grid.items().item(1)->rect.bottomLeft() + QPoint(5, 8));
  ASSERT_EQ(click.count(), 2);
  EXPECT_EQ(click.at(0).at(0).value<Text>(), u"Kalender");
  EXPECT_EQ(click.at(1).at(0).value<Text>(), u"Notizen");

  // The lower-case id matches, and click is emitted for the third time.
  EXPECT_TRUE(grid.scriptSelect(QStringLiteral("notizen")));
  EXPECT_FALSE(grid.scriptSelect(QStringLiteral("Adressbuch")));
  EXPECT_EQ(click.count(), 3);
}

TEST_F(ControlsGui, AppScreenPaintsItsOwnPictureOrTheStoredOne) {
  const std::string png = folder_.at("red.png");
  // A 20-pixel red PNG, scaled to at most 40 pixels in the tile.
  writeImage(png, "PNG", Qt::red, 20);
  ctl_VixAppScreen grid;
  grid.resize(400, 300);
  grid.iconSize(100);
  auto stored = grid.items().add(u"A");
  // With red in the lowest byte, 0xFF0000 is blue.
  stored->color = 0xFF0000;  // blue, red in the lowest byte
  ASSERT_TRUE(grid.images().loadPng(fromUtf8(png), u"key"));
  stored->imageKey = u"key";
  auto own = grid.items().add(u"B");
  own->color = 0x00FF00;
  QImage green(20, 20, QImage::Format_ARGB32);
  green.fill(Qt::yellow);
  // The item's own yellow picture is drawn instead of any stored image.
  own->picture = std::make_shared<forms::Picture>(QPixmap::fromImage(green));
  // Colour 0 leaves this tile black.
  grid.items().add(u"C");  // no picture: the tile alone
  grid.singleRow(1);
  grid.rowItems(3);
  grid.arrange();
  // grab paints the canvas through hPaint, which raises paints.
  const QImage shot = grid.canvas()->grab().toImage();
  EXPECT_GT(grid.paints(), 0);
  EXPECT_EQ(shot.pixelColor(stored->rect.center()), QColor(Qt::red));
  // (20,4) lies inside the tile but past its rounded corner and outside the centred 40-pixel
  // picture, so it shows the tile's fill.
  EXPECT_EQ(shot.pixelColor(stored->rect.topLeft() + QPoint(20, 4)), QColor(Qt::blue));
  EXPECT_EQ(shot.pixelColor(own->rect.center()), QColor(Qt::yellow));
  EXPECT_EQ(shot.pixelColor(own->rect.topLeft() + QPoint(20, 4)), QColor(Qt::green));
  EXPECT_EQ(shot.pixelColor(grid.items().item(3)->rect.center()), QColor(0, 0, 0));
}

TEST_F(ControlsGui, ColoursAreWrittenWithRedInTheLowestByte) {
  EXPECT_EQ(hColourOf(0x00B56A00), QColor(0, 106, 181));
  EXPECT_EQ(hColourOf(255), QColor(255, 0, 0));
  // -1 sets every bit; the top byte is dropped, leaving white.
  EXPECT_EQ(hColourOf(-1), QColor(255, 255, 255));
}

// ---- image store and picture loader

TEST_F(ControlsGui, ImageStoreLoadsPngOnlyAndKeepsWhatAFailedLoadWouldReplace) {
  // The file is written with mixed-case names and asked for below in other letter case, through
  // winpath::toWindows.
  const std::string png = folder_.at("Icons/app.PnG");
  writeImage(png, "PNG");
  // The content is a GIF under a .png name; sizeof minus 1 drops the literal's terminating zero.
  writeBytes(folder_.at("gif.png"), std::string(kGif, sizeof kGif - 1));
  // A PNG signature followed by bytes that are no image.
  writeBytes(folder_.at("broken.png"), "\x89PNG\r\n\x1a\nnot really");
  AppScreenImages store;
  // Windows path text as the programs give it, in other letter case.
  EXPECT_TRUE(store.loadPng(winpath::toWindows(folder_.at("icons/APP.png")), u"k"));
  EXPECT_EQ(store.image(u"k").size(), QSize(8, 8));
  EXPECT_FALSE(store.loadPng(fromUtf8(folder_.at("gif.png")), u"k"));  // a GIF is no PNG
  EXPECT_FALSE(store.loadPng(fromUtf8(folder_.at("broken.png")), u"k"));
  EXPECT_FALSE(store.loadPng(fromUtf8(folder_.at("missing.png")), u"k"));
  EXPECT_FALSE(store.loadPng(fromUtf8(folder_.path()), u"k"));  // a folder
  // None of the failed loads replaced the image kept under "k".
  EXPECT_EQ(store.image(u"k").size(), QSize(8, 8));
  // Keys are compared with their case.
  EXPECT_FALSE(store.exists(u"K"));
  EXPECT_TRUE(store.image(u"other").isNull());
  EXPECT_EQ(store.count(), 1);
}

TEST_F(ControlsGui, ImageStoreReadsAnUnchangedFileOnceAndAChangedFileAgain) {
  const std::string png = folder_.at("app.png");
  writeImage(png, "PNG", Qt::red, 8);
  AppScreenImages store;
  ASSERT_TRUE(store.loadPng(fromUtf8(png), u"k"));
  ASSERT_TRUE(store.loadPng(fromUtf8(png), u"k"));
  // decodes counts real decodes; loading an unchanged file again reuses the kept image.
  EXPECT_EQ(store.decodes(), 1);
  writeImage(png, "PNG", Qt::red, 16);
  // The file time is moved 5 seconds ahead, so the change is seen even on a coarse file clock.
  fs::last_write_time(png, fs::last_write_time(png) + std::chrono::seconds(5));
  ASSERT_TRUE(store.loadPng(fromUtf8(png), u"k"));
  EXPECT_EQ(store.decodes(), 2);
  EXPECT_EQ(store.image(u"k").size(), QSize(16, 16));
  store.clear();
  EXPECT_EQ(store.count(), 0);
}

struct PictureCase {
  const char* name;
  const char* file;
  const char* format;  // an image written in this format, else the bytes as they stand
  std::string bytes;
  bool loads;
};

class PictureLoaderGui : public ControlsGui, public ::testing::WithParamInterface<PictureCase> {};

TEST_P(PictureLoaderGui, LoadsWhatQtReadsAndNothingElse) {
  const PictureCase& c = GetParam();
  const std::string path = folder_.at(c.file);
  if (c.format) {
    writeImage(path, c.format);
  } else {
    writeBytes(path, c.bytes);
  }
  // The path is given in Windows form, as the programs give it.
  const forms::PictureRef picture = hLoadPictureFile(winpath::toWindows(path));
  EXPECT_EQ(picture != nullptr, c.loads);
}

// The file name's extension does not decide: a PNG named .gif loads, and empty or damaged bytes do
// not.
const PictureCase kPictures[] = {
    {"Gif", "icon.gif", nullptr, std::string(kGif, sizeof kGif - 1), true},
    {"Ico", "icon.ico", "ICO", "", true},
    {"Png", "icon.png", "PNG", "", true},
    {"PngNamedGif", "icon.gif", "PNG", "", true},  // the content decides
    {"DamagedGif", "icon.gif", nullptr, "GIF89a\x01", false},
    {"Empty", "icon.ico", nullptr, "", false},
    {"Text", "icon.gif", nullptr, "no picture at all", false},
};
INSTANTIATE_TEST_SUITE_P(Files, PictureLoaderGui, ::testing::ValuesIn(kPictures),
                         [](const auto& pInfo) { return std::string(pInfo.param.name); });

TEST_F(ControlsGui, PictureLoaderGivesNothingForAMissingFileOrNoName) {
  EXPECT_EQ(hLoadPictureFile(fromUtf8(folder_.at("missing.gif"))), nullptr);
  EXPECT_EQ(hLoadPictureFile(u""), nullptr);
}

// ---- title bar and button

TEST_F(ControlsGui, TitleBarButtonsHandOutTheirCommandTexts) {
  ctl_Title bar;
  bar.resize(770, 50);
  bar.title(u"Vix StartCenter");
  // hasIcon is true only if ControlIcons finds a picture for this name.
  bar.icon(u"Ico\\32\\Computer\\Signs\\OK.ico");
  bar.show();
  EXPECT_TRUE(bar.hasIcon());
  QSignalSpy commands(&bar, &ctl_Title::command);
  QTest::mouseClick(bar.but_Close, Qt::LeftButton);
  QTest::mouseClick(bar.but_Help, Qt::LeftButton);
  EXPECT_TRUE(bar.but_Feedback->scriptClick());
  ASSERT_EQ(commands.count(), 3);
  EXPECT_EQ(commands.at(0).at(0).value<Text>(), u"DIALOG.ABORT();");
  EXPECT_EQ(commands.at(1).at(0).value<Text>(), u"DIALOG.HELP();");
  EXPECT_EQ(commands.at(2).at(0).value<Text>(), u"DIALOG.FEEDBACK();");

  // Hidden buttons leave no gap and take no clicks.
  const int closeLeft = bar.but_Close->x();
  bar.showClose(false);
  // With close hidden, help's right edge lands where close's right edge was.
  EXPECT_EQ(bar.but_Help->x() + bar.but_Help->width(), closeLeft + bar.but_Close->width());
  EXPECT_FALSE(bar.but_Close->scriptClick());
  // An empty name leaves no picture.
  bar.icon(u"");
  EXPECT_FALSE(bar.hasIcon());
}

TEST_F(ControlsGui, StyledButtonShowsItsIconAndClicks) {
  QWidget holder;
  auto* button = new ctl_Button(u"&Beenden", &holder);
  button->iconName(u"Ico\\32\\Computer\\Signs\\Quit.ico");
  button->foreColor(Qt::white);
  button->borderColor(Qt::red);
  button->setGeometry(0, 0, 130, 32);
  holder.show();
  EXPECT_TRUE(button->hasIcon());
  // The caption keeps its & as given.
  EXPECT_EQ(button->caption(), QStringLiteral("&Beenden"));
  QSignalSpy clicked(button, &QPushButton::clicked);
  QTest::mouseClick(button, Qt::LeftButton);
  // Script click and mouse click both count as clicks.
  EXPECT_TRUE(button->scriptClick());
  EXPECT_EQ(clicked.count(), 2);
  // The border is drawn in the border colour.
  const QImage shot = button->grab().toImage();
  // Pixel (1,16) lies on the left border at half height, so it must be strongly red.
  EXPECT_GT(shot.pixelColor(1, 16).red(), 200);
  EXPECT_LT(shot.pixelColor(1, 16).green(), 60);
  // An icon name that resolves to nothing leaves the button without an icon.
  button->iconName(u"Ico\\32\\Computer\\Signs\\NoSuchIconAnywhere.ico");
  EXPECT_FALSE(button->hasIcon());
}

}  // namespace
