// The example suite's application database as the starter reads it: it opens, and its records
// come in the chooser's order with the start values the assembled suite answers; each record's
// icon is one the build draws, where the start center looks for it.
#include <gtest/gtest.h>

#include <QImage>
#include <QString>
#include <filesystem>
#include <map>
#include <string>

#include "platform/forms/Application.h"
#include "platform/winpath/WinPath.h"
#include "suite/ombr/cls_DB.h"

using namespace vix;

namespace {

struct Record {
  const char16_t* id;
  const char16_t* name;
  const char16_t* folder;
  const char16_t* pattern;
  const char16_t* parameters;
  std::vector<Text> associations;
};

// Each START.FOLDER is one the assembly installs a program in, matching its pattern:
// StartCenter\Bin\VixStartCenter.exe, Notizen\Bin\Notizen.exe, Adressbuch\Bin\Adressbuch.exe,
// Kalender\Bin\Kalender.exe, ScreenServer\Bin\LumScreenServer.exe,
// ScreenClient\Bin\LumScreenClient.exe and OSDServer\Bin\VixOSDServer.exe.
const Record kRecords[] = {
    {u"StartCenter", u"Start Center", u"StartCenter", u"VixStartCenter*.exe", u"", {}},
    {u"Notizen", u"Notizen", u"Notizen", u"Notizen*.exe", u"-liste=Standard", {u"vxn", u"txt"}},
    {u"Adressbuch", u"Adressbuch", u"Adressbuch", u"Adressbuch*.exe", u"-ansicht=karten", {u"vxa", u"vcf"}},
    {u"Kalender", u"Kalender", u"Kalender", u"Kalender*.exe", u"-ansicht=monat", {u"vxk", u"ics"}},
    {u"Termin Planer",
     u"Terminplaner (Wochenansicht)",
     u"Kalender",
     u"Kalender*.exe",
     u"-ansicht=woche \"-titel=Meine Woche\"",
     {}},
    {u"ScreenServer", u"LumScreenServer", u"ScreenServer", u"LumScreenServer*.exe", u"SERVER", {}},
    {u"ScreenClient", u"LumScreenClient", u"ScreenClient", u"LumScreenClient*.exe", u"", {}},
    {u"OSDServer", u"VixOSDServer", u"OSDServer", u"VixOSDServer*.exe", u"", {}},
};

TEST(ExampleSuite, DatabaseHoldsTheExampleApplicationsInChooserOrder) {
  const Text folder = winpath::toWindows(VIX_SOURCE_DIR "/examples/suite/Apps/Starter/Resources/AppDB/");
  auto db = cls_DB::create();
  ASSERT_TRUE(db->DBOPEN(folder + u"AppDB.vix-db", folder + u"AppDB.vix-dbh", false))
      << toUtf8(db->lastError());
  ASSERT_EQ(db->entrycount(), int32_t(std::size(kRecords)));
  for (int32_t i = 0; i < db->entrycount(); ++i) {
    const Record& r = kRecords[i];
    SCOPED_TRACE(toUtf8(r.id));
    const auto entry = db->Entry(u"INDEX", i + 1);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->ITEM(u"ID"), Variant(r.id));
    EXPECT_EQ(entry->ITEM(u"INFO.NAME"), Variant(r.name));
    EXPECT_EQ(entry->ITEM(u"START.FOLDER"), Variant(r.folder));
    EXPECT_EQ(entry->ITEM(u"START.PATTERN"), Variant(r.pattern));
    EXPECT_EQ(entry->ITEM(u"START.PARAMETERS"), Variant(r.parameters));
    std::vector<Text> associations;
    for (size_t n = 1; entry->EXISTS(u"ASSOCIATIONS." + fromUtf8(std::to_string(n))); ++n) {
      associations.push_back(entry->ITEM(u"ASSOCIATIONS." + fromUtf8(std::to_string(n))).toText());
    }
    EXPECT_EQ(associations, r.associations);
    EXPECT_TRUE(db->ENTRYEXISTS(r.id));
  }
}

// The build draws the icons into a folder laid out as the suite tree, which the assembly copies
// into the suite; the start center takes a record's INFO.ICON from its application's folder or
// that folder's Resources\. No two records may show the same picture.
TEST(ExampleSuite, EveryRecordHasAnIconOfItsOwnDrawnByTheBuild) {
  namespace fs = std::filesystem;
  forms::startOffscreen();
  const Text folder = winpath::toWindows(VIX_SOURCE_DIR "/examples/suite/Apps/Starter/Resources/AppDB/");
  auto db = cls_DB::create();
  ASSERT_TRUE(db->DBOPEN(folder + u"AppDB.vix-db", folder + u"AppDB.vix-dbh", false))
      << toUtf8(db->lastError());
  const fs::path artwork = VIX_BIN_DIR "/startcenter-artwork/Apps";
  std::map<std::string, std::string> pictures;  // pixels -> the record that shows them
  for (int32_t i = 1; i <= db->entrycount(); ++i) {
    const auto entry = db->Entry(u"INDEX", i);
    ASSERT_NE(entry, nullptr);
    const std::string id = toUtf8(entry->ITEM(u"ID").toText());
    SCOPED_TRACE(id);
    const std::string icon = toUtf8(entry->ITEM(u"INFO.ICON").toText());
    const std::string app = toUtf8(entry->ITEM(u"START.FOLDER").toText());
    ASSERT_FALSE(icon.empty());
    fs::path file = artwork / app / icon;
    if (!fs::is_regular_file(file)) file = artwork / app / "Resources" / icon;
    ASSERT_TRUE(fs::is_regular_file(file)) << "no icon drawn for " << icon;
    QImage image(QString::fromStdString(file.string()));
    ASSERT_FALSE(image.isNull()) << file << " is no picture";
    image = image.convertToFormat(QImage::Format_ARGB32);
    const std::string pixels(reinterpret_cast<const char*>(image.constBits()), size_t(image.sizeInBytes()));
    const auto [shown, fresh] = pictures.emplace(pixels, id);
    EXPECT_TRUE(fresh) << "the same icon as " << shown->second;
  }
}

}  // namespace
