// The example suite's application database as the starter reads it: it opens, and its records
// come in the chooser's order with the start values the assembled suite answers.
#include <gtest/gtest.h>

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

// Each START.FOLDER is one the assembly installs the example program in, matching its pattern:
// StartCenter\Bin\VixStartCenter.exe, Notizen\Bin\Notizen.exe, Adressbuch\Bin\Adressbuch.exe and
// Kalender\Bin\Kalender.exe.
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
};

TEST(ExampleSuite, DatabaseHoldsTheExampleApplicationsInChooserOrder) {
  const Text folder = winpath::toWindows(VIX_SOURCE_DIR "/examples/suite/Apps/Starter/Resources/AppDB/");
  auto db = cls_DB::CREATE();
  ASSERT_TRUE(db->DBOPEN(folder + u"AppDB.vix-db", folder + u"AppDB.vix-dbh", false))
      << toUtf8(db->LASTERROR());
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

}  // namespace
