// The start center's window offscreen on small suite trees: its layout and texts, the tab
// filter, the layout switch of the grid, the icon lookup and the pictures, the start of the
// newest executable with its argument vector, the paths the database may not name, the load
// messages, the hint of the item under the pointer, and the two ways the program ends.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QSignalSpy>
#include <QTest>
#include <filesystem>

#include "platform/runtime/Pump.h"
#include "testing/GuiApp.h"
#include "testing/StartCenterSandbox.h"

using namespace vix;

using namespace vix::startcenter;
using namespace vix::testing;
namespace fs = std::filesystem;

namespace {

// The literal's terminating zero counts in sizeof, so the write below passes sizeof kGif - 1 to
// keep that zero out of the file.
const char kGif[] =
    "GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff\x21\xf9\x04\x01\x00\x00\x00\x00"
    "\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00\x3b";
// The window's message when a start finds no executable, the start fails or the id is unknown; the
// start cases compare messages() against it.
const std::string kNotFound = "Das Programm konnte nicht gefunden werden.";
// The hint lab_Info shows after loading and after each tab change; it holds umlauts, so it is
// compared through toStdString, as UTF-8.
const std::string kInfo =
    "Wählen Sie eine Kategorie aus und starten Sie die gewünschte Anwendung per Klick auf das entsprechende "
    "Symbol.";

// Encodes a 4x4 red image as PNG in memory through a QBuffer, so a suite file can hold a real,
// decodable PNG; the bytes come back as std::string for suite_.write.
std::string pngBytes() {
  QImage image(4, 4, QImage::Format_ARGB32);
  image.fill(Qt::red);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes.toStdString();
}

// Ids of the grid's items in grid order, so a whole order can be compared in one expectation.
std::vector<Text> itemIds(const frm_AppMain& pForm) {
  std::vector<Text> ids;
  for (const AppScreenItemRef& item : pForm.ctl_Apps->items().all()) ids.push_back(item->id);
  return ids;
}

// One section of the database text: a "[id]" line, then the key lines. For example, record("A",
// "INFO.NAME=A") gives "[A]\nINFO.NAME=A\n". Joined records keep their order in the file.
std::string record(const std::string& pId, const std::string& pKeys) {
  return "[" + pId + "]\n" + pKeys + "\n";
}

// Each test gets a fresh suite, and the window is built only when open is called, so the suite's
// files and database are written before the window loads them.
class StartCenterGui : public ::testing::Test {
 protected:
  // The Qt application must exist before any widget is built.
  void SetUp() override { useGuiApp(); }

  // The window on the suite as it stands, loaded.
  StartCenterWindow& open(const std::string& pLibrary = VIX_BIN_DIR) {
    // The argument is the folder where the window looks first for the database library;
    // VIX_BIN_DIR holds the library of this build.
    window_ = std::make_unique<StartCenterWindow>(pLibrary);
    // Loading reads the database and fills the first tab; messages raised on the way are kept in
    // messages(), which the load cases check.
    window_->form.load();
    return *window_;
  }

  // Declared before window_, so it is destroyed after the window and the files stay in place while
  // the window still exists.
  StartCenterSuite suite_;
  std::unique_ptr<StartCenterWindow> window_;
};

// ---- layout and texts

TEST_F(StartCenterGui, WindowHasTheLayoutAndTextsOfTheStartCenter) {
  suite_.database(record("A", "INFO.NAME=A"));
  frm_AppMain& form = open().form;
  EXPECT_EQ(form.formName(), QStringLiteral("frm_AppMain"));
  EXPECT_EQ(form.windowTitle(), QStringLiteral(" "));
  EXPECT_EQ(form.border(), forms::Form::Border::FixedSingle);
  EXPECT_EQ(form.size(), QSize(770, 630));  // 11550 x 9450 twips

  EXPECT_EQ(form.bar_Header->geometry(), QRect(0, 0, 770, 50));
  EXPECT_EQ(form.bar_Header->title(), u"Vix StartCenter");
  EXPECT_EQ(form.bar_Header->text(),
            T("Hier sehen Sie die installierten Morvane Anwendungen. Per Klick auf ein "
              "Symbol starten Sie das entsprechende Programm."));
  EXPECT_EQ(form.bar_Header->icon(), u"Ico\\32\\Computer\\Signs\\OK.ico");
  EXPECT_TRUE(form.bar_Header->hasIcon());
  for (QWidget* key : {form.bar_Header->but_Help, form.bar_Header->but_Close, form.bar_Header->but_Feedback})
    EXPECT_FALSE(key->isHidden());
  EXPECT_EQ(form.tmr_UnloadCheck->interval(), 100);
  EXPECT_TRUE(form.tmr_UnloadCheck->isEnabled());

  const std::vector<std::pair<Text, Text>> tabs = {{u"Favoriten", u"FAVORITES"},
                                                   {u"Anwendungen", u"APP"},
                                                   {u"Terminals", u"TERMINAL"},
                                                   {u"Tools", u"TOOL"},
                                                   {u"System", u"SYS"}};
  // Tabs are numbered from 1, as the loop below uses them.
  ASSERT_EQ(form.opt_Category->count(), 5);
  for (int32_t i = 1; i <= 5; ++i) {
    EXPECT_EQ(form.opt_Category->caption(i), tabs[i - 1].first);
    EXPECT_EQ(form.opt_Category->id(i), tabs[i - 1].second);
  }
  EXPECT_EQ(form.opt_Category->textLeft(), u"Left");
  EXPECT_EQ(form.opt_Category->textRight(), u"Right");
  EXPECT_EQ(form.opt_Category->selectedId(), u"FAVORITES");

  EXPECT_EQ(form.ctl_Apps->iconSize(), 100);
  // The frame shape lies one pixel outside the grid on every side.
  EXPECT_EQ(form.shp_Apps->geometry(), form.ctl_Apps->geometry().adjusted(-1, -1, 1, 1));
  EXPECT_EQ(form.lab_Info->text().toStdString(), kInfo);  // the hint replaces the first caption
  EXPECT_EQ(form.lab_Info->font().pointSizeF(), 9.75);

  EXPECT_EQ(form.bar_Buttons->geometry(), QRect(0, 585, 770, 45));  // 675 twips at the bottom
  EXPECT_EQ(form.bar_Buttons->buttons().count(), 0);
  EXPECT_EQ(form.but_Quit->parentWidget(), form.bar_Buttons);
  EXPECT_EQ(form.but_Quit->caption(), QStringLiteral("&Beenden"));
  EXPECT_EQ(form.but_Quit->iconName(), u"Ico\\32\\Computer\\Signs\\Quit.ico");
  EXPECT_EQ(form.but_Quit->foreColor(), QColor(Qt::white));
  EXPECT_EQ(form.but_Quit->borderColor(), QColor(Qt::red));
  // A lookup by name in other letter case still returns the quit button.
  EXPECT_EQ(form.control(QStringLiteral("but_quit")), form.but_Quit);
  // A valid database loads without any message.
  EXPECT_TRUE(window_->messages().empty());
}

// ---- tab filter

struct FilterCase {
  // Suffix of the generated test name.
  const char* name;
  // Tab id that is selected.
  const char16_t* tab;
  // Expected ids in grid order.
  std::vector<Text> shown;
};

class StartCenterFilterGui : public StartCenterGui, public ::testing::WithParamInterface<FilterCase> {};

TEST_P(StartCenterFilterGui, ShowsTheRecordsOfTheTabInDatabaseOrder) {
  // Traced against kFilters: a category matches only in the same letter case, so "app" and "tool"
  // stay out of APP and TOOL. "True", "true" and "-1" mark a favourite, "False" and "yes" do not.
  // Items keep database order, so Zeta comes before Alpha.
  suite_.database(record("Zeta", "INFO.CATEGORY=APP") +                        //
                  record("Lower", "INFO.CATEGORY=app\nINFO.FAVORITE=False") +  // other letter case
                  record("LowerFav", "INFO.CATEGORY=tool\nINFO.FAVORITE=True") +
                  record("Tool", "INFO.CATEGORY=TOOL\nINFO.FAVORITE=-1") +
                  record("Office", "INFO.CATEGORY=BÜRO") +     // a category no tab has
                  record("NoCategory", "INFO.FAVORITE=yes") +  // not a Boolean
                  record("Alpha", "INFO.CATEGORY=APP\nINFO.FAVORITE=true") +
                  record("Sys", "INFO.CATEGORY=SYS"));
  frm_AppMain& form = open().form;
  // Selecting a tab by its id refills the grid.
  form.opt_Category->selectedId(GetParam().tab);
  EXPECT_EQ(itemIds(form), GetParam().shown);
  // A tab change restores the hint.
  EXPECT_EQ(form.lab_Info->text().toStdString(), kInfo);
}

// TERMINAL has no record, so its grid stays empty.
const FilterCase kFilters[] = {
    {"Favorites", u"FAVORITES", {u"LowerFav", u"Tool", u"Alpha"}},
    {"Applications", u"APP", {u"Zeta", u"Alpha"}},
    {"Tools", u"TOOL", {u"Tool"}},
    {"Terminals", u"TERMINAL", {}},
    {"System", u"SYS", {u"Sys"}},
};
// The name function turns each case's name into the test name.
INSTANTIATE_TEST_SUITE_P(Tabs, StartCenterFilterGui, ::testing::ValuesIn(kFilters),
                         [](const auto& pInfo) { return std::string(pInfo.param.name); });

// ---- the grid's two layouts

struct LayoutCase {
  // Records placed in the APP tab.
  int items;
  // Expected singleRow value.
  int singleRow;
  // Expected rowItems value.
  int rowItems;
};

class StartCenterLayoutGui : public StartCenterGui, public ::testing::WithParamInterface<LayoutCase> {};

// Up to four items the grid stays in one row, with rowItems equal to the count, including 0 for
// none. From five on, both singleRow and rowItems read 0. The spacing is 14 in both layouts.
TEST_P(StartCenterLayoutGui, MoreThanFourItemsSwitchTheGridToItsSecondLayout) {
  std::string records;
  for (int i = 0; i < GetParam().items; ++i)
    records += record("App" + std::to_string(i), "INFO.CATEGORY=APP");
  // A record of another tab, so the count proves that only APP items are placed.
  records += record("Other", "INFO.CATEGORY=SYS");
  suite_.database(records);
  frm_AppMain& form = open().form;
  form.opt_Category->selectedId(u"APP");
  EXPECT_EQ(form.ctl_Apps->items().count(), GetParam().items);
  EXPECT_EQ(form.ctl_Apps->singleRow(), GetParam().singleRow);
  EXPECT_EQ(form.ctl_Apps->rowItems(), GetParam().rowItems);
  EXPECT_EQ(form.ctl_Apps->spacing(), 14);
}

// 4 and 5 straddle the switch; 0 and 40 are the ends.
INSTANTIATE_TEST_SUITE_P(Counts, StartCenterLayoutGui,
                         ::testing::Values(LayoutCase{0, 1, 0}, LayoutCase{1, 1, 1}, LayoutCase{4, 1, 4},
                                           LayoutCase{5, 0, 0}, LayoutCase{40, 0, 0}),
                         [](const auto& pInfo) { return "Items" + std::to_string(pInfo.param.items); });

// ---- icon lookup

struct IconCase {
  const char* name;
  // Files are written with dummy content; the lookup only tests whether they exist.
  std::vector<std::string> files;  // below the suite root
  // An empty icon name makes the lookup use icon.gif.
  const char16_t* icon;
  const char16_t* folder;
  const char* found;  // below the suite root, "" for none
};

class StartCenterIconGui : public StartCenterGui, public ::testing::WithParamInterface<IconCase> {};

TEST_P(StartCenterIconGui, FindsTheIconInTheFolderThenInItsResources) {
  const IconCase& c = GetParam();
  // The content "x" is no picture, so only the path is checked here, not the loading.
  for (const std::string& file : c.files) suite_.write(file, "x");
  suite_.database("");
  frm_AppMain& form = open().form;
  // hAppIcon gets the icon name and the folder under Apps, and returns a Windows-style path, or an
  // empty text when no file qualifies.
  const Text found = form.hAppIcon(c.icon, c.folder);
  if (std::string(c.found).empty()) {
    EXPECT_EQ(found, u"");
  } else {
    ASSERT_NE(found, u"");
    // Both sides go through canonical, because the returned path is in Windows form and may differ
    // in letter case from the file on disk.
    EXPECT_EQ(fs::canonical(winpath::toNative(found)), fs::canonical(suite_.at(c.found)));
    // The path is built from the root and the names as given.
    EXPECT_EQ(found.rfind(suite_.winRoot() + u"apps\\", 0), 0u) << toUtf8(found);
  }
}

// Found cases: the folder comes before its Resources, a trailing backslash on the folder is
// dropped, letter case is ignored, and an empty icon means icon.gif. Every name that climbs out,
// holds a slash, a drive or "..", or a nested folder yields nothing, even when the file exists.
const IconCase kIcons[] = {
    {"RootBeforeResources",
     {"Apps/Notizen/n.png", "Apps/Notizen/Resources/n.png"},
     u"n.png",
     u"Notizen",
     "Apps/Notizen/n.png"},
    {"Resources", {"Apps/Notizen/Resources/n.png"}, u"n.png", u"Notizen", "Apps/Notizen/Resources/n.png"},
    {"FolderWithBackslash", {"Apps/Notizen/n.png"}, u"n.png", u"Notizen\\", "Apps/Notizen/n.png"},
    {"OtherLetterCase",
     {"Apps/Notizen/Resources/N.PNG"},
     u"n.png",
     u"notizen",
     "Apps/Notizen/Resources/N.PNG"},
    {"DefaultIconGif",
     {"Apps/Notizen/Resources/icon.gif"},
     u"",
     u"Notizen",
     "Apps/Notizen/Resources/icon.gif"},
    {"NoFolder", {"Apps/icon.gif", "Apps/Resources/icon.gif"}, u"", u"", ""},
    {"NoFile", {"Apps/Notizen/other.png"}, u"n.png", u"Notizen", ""},
    {"IconClimbsOut", {"Apps/secret.png"}, u"..\\secret.png", u"Notizen", ""},
    {"IconWithSlash", {"Apps/Notizen/Resources/n.png"}, u"Resources/n.png", u"Notizen", ""},
    {"IconWithDrive", {"Apps/Notizen/n.png"}, u"Z:n.png", u"Notizen", ""},
    {"IconIsDotDot", {}, u"..", u"Notizen", ""},
    {"FolderClimbsOut",
     {"Apps/Starter/Resources/AppDB/x.png"},
     u"x.png",
     u"..\\Apps\\Starter\\Resources\\AppDB",
     ""},
    {"FolderIsDotDot", {"icon.gif"}, u"", u"..", ""},
    {"FolderHoldsDots", {"Apps/Dots..Dir/icon.gif"}, u"", u"Dots..Dir", ""},
    {"IconHoldsDots", {"Apps/Notizen/x..png"}, u"x..png", u"Notizen", ""},
    {"NestedFolder", {"Apps/Tools/Sub/n.png"}, u"n.png", u"Tools\\Sub", ""},
};
INSTANTIATE_TEST_SUITE_P(Lookup, StartCenterIconGui, ::testing::ValuesIn(kIcons),
                         [](const auto& pInfo) { return std::string(pInfo.param.name); });

// The image store holds PNGs and the picture loader the others; loading failures must not take
// items out of the grid.
TEST_F(StartCenterGui, PngIconsGoThroughTheImageStoreOtherPicturesThroughThePictureLoader) {
  // The extension in mixed case still counts as PNG.
  suite_.write("Apps/Png/Resources/p.PnG", pngBytes());
  // A complete GIF of one pixel, loaded through the picture loader.
  suite_.write("Apps/Gif/icon.gif", std::string(kGif, sizeof kGif - 1));
  // A PNG signature followed by text, so decoding fails.
  suite_.write("Apps/BadPng/Resources/b.png", "\x89PNG damaged");
  suite_.write("Apps/BadGif/icon.gif", "GIF89a");
  // INFO.COLOR is read as a number: 255 and 65280 stay, while "blau" and a missing key give the
  // theme colour.
  suite_.database(
      record("Png", "INFO.CATEGORY=APP\nINFO.ICON=p.PnG\nSTART.FOLDER=Png\nINFO.COLOR=255") +
      record("Gif", "INFO.CATEGORY=APP\nSTART.FOLDER=Gif\nINFO.COLOR=65280") +
      record("BadPng", "INFO.CATEGORY=APP\nINFO.ICON=b.png\nSTART.FOLDER=BadPng\nINFO.COLOR=blau") +
      record("BadGif", "INFO.CATEGORY=APP\nSTART.FOLDER=BadGif") +
      record("NoFolder", "INFO.CATEGORY=APP\nINFO.NAME=Ohne Ordner"));
  frm_AppMain& form = open().form;
  form.opt_Category->selectedId(u"APP");
  const AppScreenItems& items = form.ctl_Apps->items();
  ASSERT_EQ(items.count(), 5);
  // Items are numbered from 1, in database order.
  const AppScreenItemRef png = items.item(1);
  EXPECT_EQ(fs::canonical(winpath::toNative(png->imageKey)),
            fs::canonical(suite_.at("Apps/Png/Resources/p.PnG")));
  // A PNG is kept in the image store under its path as key, and gets no picture of its own.
  EXPECT_TRUE(form.ctl_Apps->images().exists(png->imageKey));
  EXPECT_EQ(png->picture, nullptr);
  EXPECT_EQ(png->color, 255);
  // A GIF is loaded as a picture and leaves imageKey empty.
  const AppScreenItemRef gif = items.item(2);
  ASSERT_NE(gif->picture, nullptr);
  EXPECT_EQ(gif->picture->width(), 1);
  EXPECT_EQ(gif->imageKey, u"");
  EXPECT_EQ(gif->color, 0xFF00);
  // Damaged files leave the items in the grid without a picture, in the theme colour when the
  // colour is no number.
  for (int32_t i : {3, 4, 5}) {
    EXPECT_EQ(items.item(i)->picture, nullptr) << i;
    EXPECT_EQ(items.item(i)->imageKey, u"") << i;
  }
  EXPECT_EQ(items.item(3)->color, SuiteSettings::rgb(0, 106, 181));
  EXPECT_EQ(items.item(5)->color, SuiteSettings::rgb(0, 106, 181));
  EXPECT_EQ(items.item(5)->caption, T("Ohne Ordner"));
  // Only the valid PNG reached the store; the damaged one added nothing.
  EXPECT_EQ(form.ctl_Apps->images().count(), 1);
  // Damaged pictures raise no message.
  EXPECT_TRUE(window_->messages().empty());
}

// ---- the start

struct ExecuteCase {
  const char* name;
  std::string keys;                // of the record "App"
  std::vector<std::string> files;  // executables below Apps/, with their times in order
  std::vector<int> ages;           // seconds before now, one per file
  const char* started;             // below Apps/, "" when nothing may start
  std::vector<Text> arguments;
};

class StartCenterExecuteGui : public StartCenterGui, public ::testing::WithParamInterface<ExecuteCase> {};

TEST_P(StartCenterExecuteGui, StartsTheNewestExecutableWithItsArguments) {
  const ExecuteCase& c = GetParam();
  // One base time, so the ages below give a fixed order of modification times.
  const auto now = fs::file_time_type::clock::now();
  for (size_t i = 0; i < c.files.size(); ++i) {
    // The content only has to exist; the window records its starts in window.starts.
    suite_.write("Apps/" + c.files[i], "#!");
    // Sets each file's time to now minus its age, so a smaller age means a newer file.
    fs::last_write_time(suite_.at("Apps/" + c.files[i]), now - std::chrono::seconds(c.ages[i]));
  }
  suite_.database(record("App", c.keys));
  StartCenterWindow& window = open();
  // The start must not change the process's working folder.
  const fs::path before = fs::current_path();
  window.form.EXECUTE(u"app");  // the id in any case
  EXPECT_EQ(fs::current_path(), before);
  // An empty started value means no start was allowed: nothing is recorded and exactly one
  // kNotFound message appears.
  if (std::string(c.started).empty()) {
    EXPECT_TRUE(window.starts.empty());
    EXPECT_EQ(window.messages(), std::vector<std::string>{kNotFound});
    return;
  }
  ASSERT_EQ(window.starts.size(), 1u);
  // Compared through canonical, because the program path may differ in form from the suite's path.
  EXPECT_EQ(fs::canonical(window.starts[0].program),
            fs::canonical(suite_.at(std::string("Apps/") + c.started)));
  EXPECT_EQ(window.starts[0].arguments, c.arguments);
  EXPECT_TRUE(window.messages().empty());
}

// Newest: ages 300, 10 and 200 pick Notizen-2, 10 seconds old. With equal times A.exe wins over
// b.exe, although b.exe was written first. Without a pattern only *.exe matches, so the older
// old.exe wins over the newer readme.txt and tool.exe.bak. Parameters are split as on a Windows
// command line: quotes group words, \" gives a quote, and outer blanks are dropped. Without a
// folder the id App is the folder. Folders or patterns that climb out, hold a slash, a drive or
// "..", or name a missing Bin start nothing.
const ExecuteCase kExecutes[] = {
    {"Newest",
     "START.FOLDER=Notizen\nSTART.PATTERN=Notizen*.exe",
     {"Notizen/Bin/Notizen-1.exe", "Notizen/Bin/Notizen-2.exe", "Notizen/Bin/Notizen-3.exe"},
     {300, 10, 200},
     "Notizen/Bin/Notizen-2.exe",
     {}},
    {"EqualTimesFirstListed",
     "START.FOLDER=Notizen",
     {"Notizen/Bin/b.exe", "Notizen/Bin/A.exe"},
     {60, 60},
     "Notizen/Bin/A.exe",
     {}},
    {"DefaultPatternExeOnly",
     "START.FOLDER=Notizen",
     {"Notizen/Bin/old.exe", "Notizen/Bin/readme.txt", "Notizen/Bin/tool.exe.bak"},
     {100, 1, 1},
     "Notizen/Bin/old.exe",
     {}},
    {"ParametersSplitByTheWindowsRules",
     "START.FOLDER=Notizen\nSTART.PARAMETERS=  -liste=Standard \"-titel=Meine Woche\" a\\\"b  ",
     {"Notizen/Bin/Notizen.exe"},
     {1},
     "Notizen/Bin/Notizen.exe",
     {u"-liste=Standard", u"-titel=Meine Woche", u"a\"b"}},
    {"BlankParametersGiveNoArgument",
     "START.FOLDER=Notizen\nSTART.PARAMETERS=   ",
     {"Notizen/Bin/Notizen.exe"},
     {1},
     "Notizen/Bin/Notizen.exe",
     {}},
    {"NoFolderUsesTheId", "", {"App/Bin/App.exe"}, {1}, "App/Bin/App.exe", {}},
    {"FolderWithBackslash", "START.FOLDER=Notizen\\", {"Notizen/Bin/N.exe"}, {1}, "Notizen/Bin/N.exe", {}},
    {"NothingMatches", "START.FOLDER=Notizen\nSTART.PATTERN=Other*.exe", {"Notizen/Bin/N.exe"}, {1}, "", {}},
    {"NoBinFolder", "START.FOLDER=Missing", {"Notizen/Bin/N.exe"}, {1}, "", {}},
    {"FolderClimbsOut", "START.FOLDER=..\\Tools", {"../Tools/Bin/Evil.exe"}, {1}, "", {}},
    {"FolderIsDotDot", "START.FOLDER=..", {"../Bin/Evil.exe"}, {1}, "", {}},
    {"FolderHoldsDots", "START.FOLDER=Dots..Dir", {"Dots..Dir/Bin/N.exe"}, {1}, "", {}},
    {"PatternHoldsDots", "START.FOLDER=Notizen\nSTART.PATTERN=N..exe", {"Notizen/Bin/N..exe"}, {1}, "", {}},
    {"FolderWithSlash", "START.FOLDER=Notizen/Sub", {"Notizen/Sub/Bin/N.exe"}, {1}, "", {}},
    {"FolderWithDrive", "START.FOLDER=Z:Notizen", {"Notizen/Bin/N.exe"}, {1}, "", {}},
    {"PatternClimbsOut", "START.FOLDER=Notizen\nSTART.PATTERN=..\\..\\*.exe", {"Evil.exe"}, {1}, "", {}},
    {"PatternWithSlash",
     "START.FOLDER=Notizen\nSTART.PATTERN=Sub/*.exe",
     {"Notizen/Bin/Sub/N.exe"},
     {1},
     "",
     {}},
};
INSTANTIATE_TEST_SUITE_P(Starts, StartCenterExecuteGui, ::testing::ValuesIn(kExecutes),
                         [](const auto& pInfo) { return std::string(pInfo.param.name); });

// A failed start shows the same message as an unknown id, and neither ends the program.
TEST_F(StartCenterGui, AStartThatFailsOrAnUnknownIdShowsTheMessageAndTheWindowStays) {
  suite_.write("Apps/Notizen/Bin/Notizen.exe", "#!");
  suite_.database(record("Notizen", "START.FOLDER=Notizen"));
  StartCenterWindow& window = open();
  // Makes the recorded start report failure.
  window.startFails = true;
  window.form.EXECUTE(u"Notizen");
  window.form.EXECUTE(u"Unbekannt");
  EXPECT_EQ(window.messages(), (std::vector<std::string>{kNotFound, kNotFound}));
  EXPECT_EQ(window.ends, 0);
}

TEST_F(StartCenterGui, ClickOnAnIconStartsItsApplication) {
  suite_.write("Apps/Notizen/Bin/Notizen.exe", "#!");
  suite_.database(record("Notizen", "INFO.CATEGORY=APP\nSTART.FOLDER=Notizen\nSTART.PARAMETERS=-x") +
                  record("Kalender", "INFO.CATEGORY=APP\nSTART.FOLDER=Kalender"));
  StartCenterWindow& window = open();
  // Shown so that the grid lays out its items and the item rects are filled.
  window.form.showModeless();
  window.form.opt_Category->selectedId(u"APP");
  const QRect tile = window.form.ctl_Apps->items().item(1)->rect;
  // A click at the centre of the first item's rect starts that item.
  QTest::mouseClick(window.form.ctl_Apps->canvas(), Qt::LeftButton, {}, tile.center());
  ASSERT_EQ(window.starts.size(), 1u);
  // START.PARAMETERS reaches the start as its argument vector.
  EXPECT_EQ(window.starts[0].arguments, std::vector<Text>{u"-x"});
  window.form.hide();
}

// ---- hint under the pointer

TEST_F(StartCenterGui, TheItemUnderThePointerShowsItsDescription) {
  suite_.database(record("A", "INFO.CATEGORY=APP\nINFO.DESCRIPTION=Notizen und Listen schreiben") +
                  record("B", "INFO.CATEGORY=APP"));
  frm_AppMain& form = open().form;
  form.opt_Category->selectedId(u"APP");
  // The signal is emitted directly with the item id, without a real pointer move.
  Q_EMIT form.ctl_Apps->hover(u"A");
  EXPECT_EQ(form.lab_Info->text(), QStringLiteral("Notizen und Listen schreiben"));
  Q_EMIT form.ctl_Apps->hover(u"B");
  // An item without a description empties the hint instead of leaving the previous text.
  EXPECT_EQ(form.lab_Info->text(), QString());
  // A change of tab puts the hint back.
  form.opt_Category->selectedId(u"SYS");
  EXPECT_EQ(form.lab_Info->text().toStdString(), kInfo);
}

// ---- load messages

struct LoadCase {
  const char* name;
  bool root;           // MORVANE set
  const char* data;    // the database file, nullptr: none
  const char* header;  // the header file, nullptr: none
  bool library;        // libvixombr.so where the window looks first
  const char* message;
  bool ends;
};

class StartCenterLoadGui : public StartCenterGui, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(StartCenterLoadGui, ShowsTheLoadMessage) {
  const LoadCase& c = GetParam();
  // The header file is removed first, so it exists only when the case writes one.
  fs::remove(suite_.at("Apps/Starter/Resources/AppDB/AppDB.vix-dbh"));
  if (c.data) suite_.write(StartCenterSuite::kDatabase, c.data);
  if (c.header) suite_.write("Apps/Starter/Resources/AppDB/AppDB.vix-dbh", c.header);
  // Without MORVANE the window finds no suite root.
  if (!c.root) ::unsetenv("MORVANE");
  // An empty folder has no libvixombr.so, so the library is missing unless the suite's starter
  // folder holds one.
  StartCenterWindow& window = open(c.library ? std::string(VIX_BIN_DIR) : suite_.emptyFolder());
  EXPECT_EQ(window.messages(), std::vector<std::string>{c.message});
  EXPECT_EQ(window.ends, c.ends ? 1 : 0);
  // No case fills the grid.
  EXPECT_EQ(window.form.ctl_Apps->items().count(), 0);
}

// Valid content: one favourite record under a version line.
const char kGoodData[] = "VIX-DB 1\n[A]\nINFO.CATEGORY=FAVORITES\nINFO.FAVORITE=True\n";
const char kGoodHeader[] = "VIX-DBH 1\n[DATABASE]\n";
const char kNoRoot[] =
    "Der Pfad zur Morvane Software Suite wurde nicht richtig gesetzt. Programm kann nicht gestartet werden";
const char kMissing[] =
    "Die Anwendungsdatenbank AppDB wurde nicht gefunden. Es können daher keine Programme aus dem StartCenter "
    "heraus aufgerufen werden!";
const char kFailed[] =
    "Fehler beim Laden der Anwendungsdatenbank AppDB. Es können daher keine Programme aus dem StartCenter "
    "heraus "
    "aufgerufen werden!";

// Only a missing suite root ends the program. A missing database, a line without an equals sign, a
// missing header and a missing library each leave it running with one message, and only the
// missing database has a message of its own.
const LoadCase kLoads[] = {
    {"NoSuiteRoot", false, kGoodData, kGoodHeader, true, kNoRoot, true},
    {"DatabaseMissing", true, nullptr, kGoodHeader, true, kMissing, false},
    {"DatabaseMalformed", true, "VIX-DB 1\n[A]\nno equals sign\n", kGoodHeader, true, kFailed, false},
    {"HeaderMissing", true, kGoodData, nullptr, true, kFailed, false},
    {"LibraryMissing", true, kGoodData, kGoodHeader, false, kFailed, false},
};
INSTANTIATE_TEST_SUITE_P(Loads, StartCenterLoadGui, ::testing::ValuesIn(kLoads),
                         [](const auto& pInfo) { return std::string(pInfo.param.name); });

// With an empty first folder, the window falls back to the library in the suite's
// Apps/Starter/Bin.
TEST_F(StartCenterGui, DatabaseLibraryIsFoundInTheStartersFolderOfTheSuite) {
  fs::create_directories(suite_.at("Apps/Starter/Bin"));
  fs::copy_file(VIX_BIN_DIR "/libvixombr.so", suite_.at("Apps/Starter/Bin/libvixombr.so"));
  suite_.database(record("A", "INFO.FAVORITE=True"));
  StartCenterWindow& window = open(suite_.emptyFolder());
  EXPECT_TRUE(window.messages().empty());
  EXPECT_EQ(itemIds(window.form), std::vector<Text>{u"A"});
}

TEST_F(StartCenterGui, DatabaseNamedInOtherLetterCaseIsTheSameFile) {
  // The starter's spelling on disk; the window asks for "AppDb\appdb.vix-db".
  suite_.database(record("A", "INFO.FAVORITE=True"));
  // On disk the file is spelled AppDB.vix-db.
  ASSERT_TRUE(fs::exists(suite_.at("Apps/Starter/Resources/AppDB/AppDB.vix-db")));
  StartCenterWindow& window = open();
  EXPECT_TRUE(window.messages().empty());
  EXPECT_EQ(itemIds(window.form), std::vector<Text>{u"A"});
}

// ---- the end

TEST_F(StartCenterGui, QuitButtonEndsTheProgramAtTheNextTick) {
  suite_.database("");
  StartCenterWindow& window = open();
  window.form.showModeless();
  // A tick without the quit flag ends nothing.
  Q_EMIT window.form.tmr_UnloadCheck->tick();
  EXPECT_EQ(window.ends, 0);
  QTest::mouseClick(window.form.but_Quit, Qt::LeftButton);
  // The click only sets the flag; the end comes when the timer's next tick sees it.
  EXPECT_TRUE(window.form.quitFlag());
  EXPECT_EQ(window.ends, 0);  // not before the timer sees the flag
  Q_EMIT window.form.tmr_UnloadCheck->tick();
  EXPECT_EQ(window.ends, 1);
  // The end hides the window.
  EXPECT_FALSE(window.form.isVisible());
  Q_EMIT window.form.tmr_UnloadCheck->tick();
  // Later ticks do not end the program a second time.
  EXPECT_EQ(window.ends, 1);
}

TEST_F(StartCenterGui, QuitButtonIsSeenByTheRunningTimer) {
  suite_.database("");
  StartCenterWindow& window = open();
  window.form.showModeless();
  // Here the real 100 ms timer sees the flag, with no tick emitted by hand; waitFor bounds the
  // wait at ten seconds.
  ASSERT_TRUE(window.form.tmr_UnloadCheck->isRunning());
  QTest::mouseClick(window.form.but_Quit, Qt::LeftButton);
  waitFor(std::chrono::seconds(10), [&] { return window.ends > 0; });
  EXPECT_EQ(window.ends, 1);
}

struct CommandCase {
  // The text that the title bar sends.
  const char16_t* command;
  // Whether that text ends the program.
  bool ends;
};

class StartCenterCommandGui : public StartCenterGui, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(StartCenterCommandGui, TitleBarAbortEndsTheProgramOtherCommandsAreIgnored) {
  suite_.database("");
  StartCenterWindow& window = open();
  // The command signal is emitted directly, as a button of the title bar would send it.
  Q_EMIT window.form.bar_Header->command(GetParam().command);
  EXPECT_EQ(window.ends, GetParam().ends ? 1 : 0);
}

// DIALOG.ABORT(); ends the program in any letter case, but without its semicolon it does not. Help
// and feedback do not end it.
INSTANTIATE_TEST_SUITE_P(Commands, StartCenterCommandGui,
                         ::testing::Values(CommandCase{u"DIALOG.ABORT();", true},
                                           CommandCase{u"dialog.abort();", true},
                                           CommandCase{u"DIALOG.ABORT()", false},
                                           CommandCase{u"DIALOG.HELP();", false},
                                           CommandCase{u"DIALOG.FEEDBACK();", false}));

// Unlike the quit button, the close button ends the program at once, without waiting for a timer
// tick.
TEST_F(StartCenterGui, CloseButtonOfTheTitleBarEndsTheProgram) {
  suite_.database("");
  StartCenterWindow& window = open();
  window.form.showModeless();
  QTest::mouseClick(window.form.bar_Header->but_Close, Qt::LeftButton);
  EXPECT_EQ(window.ends, 1);
  window.form.hide();
}

}  // namespace
