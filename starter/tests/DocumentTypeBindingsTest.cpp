// The document types: the classes-root values that ASSIGN writes byte for byte, what UNASSIGN
// removes and leaves alone, and AUTOLOAD's search, parameters and messages, over application
// databases written as files in a sandbox.
#include "starter/check/DocumentTypeBindings.h"

#include <cstring>
#include <filesystem>
#include <map>
#include <set>

#include "starter/check/DesktopDocumentTypes.h"

#include "starter/tests/StarterFixture.h"

using namespace vix;

using namespace vix::starter;
using vix::testing::ProcessEnded;
namespace reg = vix::registry;

namespace {

constexpr const char* kHeader = "VIX-DBH 1\n[DATABASE]\nNAME=AppDB\n";
// Two records claim vxn; the third declares nothing, the fourth only texts that cannot be bound.
constexpr const char* kData =
    "VIX-DB 1\n"
    "[Notizen]\n"
    "INFO.NAME=Notizen für Büro\n"
    "ASSOCIATIONS.1=vxn\n"
    "ASSOCIATIONS.2=txt\n"
    "[Adressen]\n"
    "INFO.NAME=Adressbuch\n"
    "ASSOCIATIONS.1=VXN\n"
    "ASSOCIATIONS.2=vxa\n"
    "[Kalender]\n"
    "INFO.NAME=Kalender\n"
    "[Bilder]\n"
    "INFO.NAME=Bilder\n"
    "ASSOCIATIONS.1=\n"
    "ASSOCIATIONS.2=a b\n"
    "ASSOCIATIONS.3=x\\y\n"
    "ASSOCIATIONS.4=x/y\n"
    "ASSOCIATIONS.5=a\tb\n";

class DocumentTypes : public vix::testing::StarterSandbox {
 protected:
  void SetUp() override {
    StarterSandbox::SetUp();
    make("suite");
    base_ = win("suite") + u"\\";
    // The desktop side writes into this user's XDG folders: private ones.
    environment_.set("XDG_DATA_HOME", folder_.at("data"));
    environment_.set("XDG_CONFIG_HOME", folder_.at("config"));
  }

  // The text of a file below the sandbox, "-" when there is none.
  std::string file(const std::string& pRelative) {
    const std::string path = folder_.at(pRelative);
    return std::filesystem::exists(path) ? vix::testing::readFile(path) : "-";
  }
  // The files below a folder of the sandbox, relative to it.
  std::set<std::string> files(const std::string& pRelative) {
    std::set<std::string> result;
    const std::filesystem::path top = folder_.at(pRelative);
    if (!std::filesystem::exists(top)) return result;
    for (const auto& item : std::filesystem::recursive_directory_iterator(top)) {
      if (!item.is_directory()) result.insert(std::filesystem::relative(item.path(), top).string());
    }
    return result;
  }

  // The database of kData (or pData) as files below the sandbox, opened.
  cls_DB* database(const char* pData = kData) {
    make("db");
    touch("db/AppDB.vix-db", pData);
    touch("db/AppDB.vix-dbh", kHeader);
    database_ = cls_DB::create();
    EXPECT_TRUE(database_->DBOPEN(win("db/AppDB.vix-db"), win("db/AppDB.vix-dbh"), false))
        << toUtf8(database_->lastError());
    return database_.get();
  }

  // The stored bytes of a key's default value ("-" when the key or value is missing, the type
  // number before the bytes when it is not a text).
  static std::string defaultValue(const Text& pKey) {
    reg::Registry& registry = reg::Registry::instance();
    reg::HKEY key = 0;
    if (registry.openKey(reg::kClassesRoot, pKey, &key) != reg::kSuccess) return "-";
    uint32_t type = 0;
    std::string data;
    const int32_t rc = registry.queryValue(key, u"", &type, &data);
    registry.closeKey(key);
    if (rc != reg::kSuccess) return "-";
    return type == reg::kRegSz ? data : std::to_string(type) + ":" + data;
  }
  static std::set<std::string> rootKeys() {
    std::vector<Text> names;
    reg::Registry::instance().listKeys(reg::kClassesRoot, &names);
    std::set<std::string> result;
    for (const Text& name : names) result.insert(toUtf8(name));
    return result;
  }
  static void bind(const Text& pKey, const Text& pValue) {
    REGISTRY().STORE().STRINGVAL(HKEY_CLASSES_ROOT, pKey + u"\\", pValue);
  }

  Text base_;
  std::shared_ptr<cls_DB> database_;
  vix::testing::EnvironmentScope environment_;
};

std::string ansi(const char* pUtf8) {
  return toAnsi(fromUtf8(pUtf8)) + '\0';
}

TEST_F(DocumentTypes, AssignWritesTheThreeValuesOfEveryExtension) {
  DocumentTypeBindings(database()).ASSIGN(base_);
  const std::string starter = "\"" + toUtf8(base_) + "VixStarter.exe\" ";
  const std::map<std::string, std::string> expected = {
      {"VixNotizenvxn", ansi("Notizen für Büro vxn Datei")},
      {"VixNotizenvxn\\shell\\open\\command", ansi((starter + "Notizen \"%1\"").c_str())},
      {"VixNotizentxt", ansi("Notizen für Büro txt Datei")},
      {"VixNotizentxt\\shell\\open\\command", ansi((starter + "Notizen \"%1\"").c_str())},
      {".txt", ansi("VixNotizentxt")},
      {"VixAdressenVXN", ansi("Adressbuch VXN Datei")},
      {"VixAdressenVXN\\shell\\open\\command", ansi((starter + "Adressen \"%1\"").c_str())},
      {"VixAdressenvxa", ansi("Adressbuch vxa Datei")},
      {"VixAdressenvxa\\shell\\open\\command", ansi((starter + "Adressen \"%1\"").c_str())},
      {".vxa", ansi("VixAdressenvxa")},
      // Both records claim it: the later one's type key is written last.
      {".vxn", ansi("VixAdressenVXN")},
      {"VixNotizenvxn\\shell", "-"},
      {"VixNotizenvxn\\shell\\open", "-"},
  };
  for (const auto& [key, value] : expected) EXPECT_EQ(defaultValue(fromUtf8(key)), value) << key;
  // Nothing else: no key for the record without extensions, none for the texts that cannot be bound.
  EXPECT_EQ(rootKeys(), (std::set<std::string>{".txt", ".vxa", ".vxn", "VixAdressenvxa", "VixAdressenVXN",
                                               "VixNotizentxt", "VixNotizenvxn"}));
}

TEST_F(DocumentTypes, UnassignRemovesOurBindingsAndLeavesForeignOnes) {
  DocumentTypeBindings types(database());
  types.ASSIGN(base_);
  // Since then another program has taken txt; an unrelated type stays as well.
  bind(u".txt", u"Other.Document");
  bind(u"Other.Document", u"Text");
  types.UNASSIGN();
  EXPECT_EQ(rootKeys(), (std::set<std::string>{".txt", "Other.Document"}));
  EXPECT_EQ(defaultValue(u".txt"), ansi("Other.Document"));
  // A second run finds nothing of ours and leaves no keys behind by looking.
  types.UNASSIGN();
  EXPECT_EQ(rootKeys(), (std::set<std::string>{".txt", "Other.Document"}));
}

TEST_F(DocumentTypes, UnassignTakesTheExtensionKeyWithItsSubkeysWhileItNamesUs) {
  DocumentTypeBindings types(database());
  types.ASSIGN(base_);
  // Written in another case: key names compare without regard to case.
  bind(u".vxa", u"VIXADRESSENVXA");
  bind(u".vxa\\ShellNew", u"x");
  types.UNASSIGN();
  EXPECT_EQ(rootKeys(), std::set<std::string>{});
}

TEST_F(DocumentTypes, WithoutDatabaseNothingIsBound) {
  DocumentTypeBindings types(nullptr);
  types.ASSIGN(base_);
  types.UNASSIGN();
  EXPECT_EQ(rootKeys(), std::set<std::string>{});
}

TEST_F(DocumentTypes, AutoloadFindsTheFirstRecordAndBuildsTheParameters) {
  struct Case {
    const char16_t* document;
    const char16_t* parameters;
    const char16_t* id;  // nullptr: not found
    const char16_t* result;
  };
  const Case cases[] = {
      // The first record in record order wins, whatever case either side is written in.
      {u"D:\\Texte\\brief.vxn", u"", u"Notizen", u"/LOAD \"D:\\Texte\\brief.vxn\""},
      {u"D:\\Texte\\BRIEF.VXN", u"", u"Notizen", u"/LOAD \"D:\\Texte\\BRIEF.VXN\""},
      {u"D:\\Kontakte\\alle.Vxa", u"", u"Adressen", u"/LOAD \"D:\\Kontakte\\alle.Vxa\""},
      // Parameters come first, then the quoted document, no "/LOAD ".
      {u"D:\\a b.c\\liste.txt", u"-x -y", u"Notizen", u"-x -y \"D:\\a b.c\\liste.txt\""},
      {u"liste.txt", u"  -x", u"Notizen", u"-x \"liste.txt\""},
      {u"liste.txt", u"   ", u"Notizen", u"\"liste.txt\""},
      // No point in the file name: an empty extension, which no record claims (the empty
      // declaration of the last record is no extension).
      {u"D:\\Texte\\readme", u"", nullptr, u""},
      {u"D:\\Texte.alt\\readme", u"-x", nullptr, u"-x"},
      {u"D:\\Texte\\readme.", u"", nullptr, u""},
      {u"D:\\Texte\\brief.doc", u"", nullptr, u""},
      {u"D:\\Texte\\x.a b", u"", nullptr, u""},
  };
  DocumentTypeBindings types(database());
  for (const Case& c : cases) {
    SCOPED_TRACE(toUtf8(c.document));
    windows_.shown.clear();
    Text parameters = c.parameters;
    Text id = u"unchanged";
    const bool found = types.AUTOLOAD(c.document, parameters, id, windows_);
    EXPECT_EQ(found, c.id != nullptr);
    EXPECT_EQ(toUtf8(parameters), toUtf8(c.result));
    if (c.id) {
      EXPECT_EQ(toUtf8(id), toUtf8(c.id));
      EXPECT_TRUE(windows_.shown.empty());
    } else {
      EXPECT_EQ(id, u"unchanged");
      EXPECT_EQ(windows_.shown,
                std::vector<std::string>{"error: Es wurde kein Programm gefunden, mit dem die Datei '" +
                                         toUtf8(c.document) + "' geöffnet werden kann!"});
    }
  }
}

TEST_F(DocumentTypes, AutoloadWithoutDatabaseSaysSoAndEnds) {
  DocumentTypeBindings types(nullptr);
  Text parameters, id;
  EXPECT_THROW(types.AUTOLOAD(u"D:\\Texte\\brief.vxn", parameters, id, windows_), ProcessEnded);
  EXPECT_EQ(
      windows_.shown,
      std::vector<std::string>{
          "error: Die Vix Datenbank Unterstützung wurde nicht installiert, daher kann keine passende "
          "Anwendung für die Datei 'D:\\Texte\\brief.vxn' gesucht werden. Bitte installieren Sie die Vix "
          "Datenbank Unterstützungsdateien!"});
}

TEST_F(DocumentTypes, AssignBindsEveryExtensionOnTheDesktopToo) {
  // A list of the user's own, which keeps its lines and order.
  make("config");
  touch("config/mimeapps.list",
        "[Added Associations]\ntext/plain=editor.desktop;\n\n[Default Applications]\n"
        "text/plain=editor.desktop;\n\n[Removed Associations]\nimage/png=viewer.desktop;\n");
  DocumentTypeBindings(database()).ASSIGN(base_);
  const std::string starter = folder_.at("suite") + "/VixStarter.exe";
  EXPECT_EQ(files("data/applications"),
            (std::set<std::string>{"vix.notizen.vxn.desktop", "vix.notizen.txt.desktop",
                                   "vix.adressen.vxn.desktop", "vix.adressen.vxa.desktop"}));
  EXPECT_EQ(file("data/applications/vix.notizen.txt.desktop"),
            "[Desktop Entry]\nType=Application\nName=Notizen für Büro\nComment=Notizen für Büro txt Datei\n"
            "Exec=\"" +
                starter +
                "\" Notizen %f\nMimeType=application/x-vix-txt;\nNoDisplay=true\n"
                "X-Vix-Document-Type=vixnotizentxt\n");
  // Both records claim vxn: the later one owns the type and its default, as it owns ".vxn".
  EXPECT_EQ(file("data/mime/packages/vix.vxn.xml"),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
            "  <mime-type type=\"application/x-vix-vxn\">\n"
            "    <!-- vix document type vixadressenvxn -->\n"
            "    <comment>Adressbuch VXN Datei</comment>\n"
            "    <glob pattern=\"*.vxn\" weight=\"60\"/>\n"
            "  </mime-type>\n"
            "</mime-info>\n");
  EXPECT_EQ(
      file("config/mimeapps.list"),
      "[Added Associations]\ntext/plain=editor.desktop;\n\n[Default Applications]\n"
      "text/plain=editor.desktop;\napplication/x-vix-vxn=vix.adressen.vxn.desktop;\n"
      "application/x-vix-txt=vix.notizen.txt.desktop;\napplication/x-vix-vxa=vix.adressen.vxa.desktop;\n\n"
      "[Removed Associations]\nimage/png=viewer.desktop;\n");
  // The MIME database was rebuilt with the three types.
  const std::string globs = file("data/mime/globs2");
  for (const char* glob : {"60:application/x-vix-vxn:*.vxn", "60:application/x-vix-txt:*.txt",
                           "60:application/x-vix-vxa:*.vxa"}) {
    EXPECT_NE(globs.find(glob), std::string::npos) << glob << " in\n" << globs;
  }
}

TEST_F(DocumentTypes, UnassignRemovesExactlyTheDesktopBindingsThatStillNameUs) {
  make("config");
  const std::string own = "[Default Applications]\ntext/plain=editor.desktop;\n";
  touch("config/mimeapps.list", own);
  make("data/applications");
  touch("data/applications/editor.desktop", "[Desktop Entry]\n");
  DocumentTypeBindings types(database());
  types.ASSIGN(base_);
  // Since then another program has become txt's default, and vxa's type file is someone else's.
  touch("config/mimeapps.list", file("config/mimeapps.list") + "[Added Associations]\nx/y=z.desktop;\n");
  const std::string list = file("config/mimeapps.list");
  const size_t txt = list.find("application/x-vix-txt=vix.notizen.txt.desktop;");
  ASSERT_NE(txt, std::string::npos);
  touch("config/mimeapps.list",
        list.substr(0, txt) + "application/x-vix-txt=other.desktop;" +
            list.substr(txt + std::strlen("application/x-vix-txt=vix.notizen.txt.desktop;")));
  touch("data/mime/packages/vix.vxa.xml", "<mime-info/>\n");
  types.UNASSIGN();
  EXPECT_EQ(files("data/applications"), std::set<std::string>{"editor.desktop"});
  EXPECT_EQ(file("data/mime/packages/vix.vxa.xml"), "<mime-info/>\n");
  EXPECT_EQ(file("data/mime/packages/vix.vxn.xml"), "-");
  EXPECT_EQ(file("data/mime/packages/vix.txt.xml"), "-");
  EXPECT_EQ(file("config/mimeapps.list"),
            "[Default Applications]\ntext/plain=editor.desktop;\napplication/x-vix-txt=other.desktop;\n"
            "[Added Associations]\nx/y=z.desktop;\n");
  // The rebuilt database knows none of our types any more.
  EXPECT_EQ(file("data/mime/globs2").find("x-vix"), std::string::npos);
}

TEST_F(DocumentTypes, AssignAndUnassignLeaveNoListOfTheirOwnBehind) {
  DocumentTypeBindings types(database());
  types.ASSIGN(base_);
  EXPECT_NE(file("config/mimeapps.list"), "-");
  types.UNASSIGN();
  EXPECT_EQ(file("config/mimeapps.list"), "-");
  EXPECT_EQ(files("data/applications"), std::set<std::string>{});
  EXPECT_EQ(files("data/mime/packages"), std::set<std::string>{});
}

TEST_F(DocumentTypes, DesktopEntriesQuoteTheStarterAndKeepTheirLines) {
  struct Case {
    const char* starter;
    const char16_t* name;
    const char* exec;
    const char* nameLine;
  };
  const Case cases[] = {
      {"/opt/vix/VixStarter.exe", u"Notizen", "Exec=\"/opt/vix/VixStarter.exe\" Notizen %f", "Name=Notizen"},
      // Blanks stay inside the quotes; ", `, $ and \\ are escaped for the Exec rules, the
      // backslashes once more for the value; % is doubled.
      {"/a b/$c`d\"e\\f%g/VixStarter.exe", u"A\\B",
       "Exec=\"/a b/\\\\$c\\\\`d\\\\\"e\\\\\\\\f%%g/VixStarter.exe\" Notizen %f", "Name=A\\\\B"},
      // A line break in a name would end the entry's line.
      {"/s/VixStarter.exe", u"Zwei\nZeilen", "Exec=\"/s/VixStarter.exe\" Notizen %f", "Name=Zwei Zeilen"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.starter);
    {
      DesktopDocumentTypes desktop(folder_.at("data"), folder_.at("config"));
      desktop.bind(u"Notizen", c.name, u"vxn", c.starter);
    }
    const std::string entry = file("data/applications/vix.notizen.vxn.desktop");
    EXPECT_NE(entry.find(std::string("\n") + c.exec + "\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find(std::string("\n") + c.nameLine + "\n"), std::string::npos) << entry;
  }
}

TEST_F(DocumentTypes, OnlyPlainIdsAndExtensionsGetADesktopBinding) {
  struct Case {
    const char16_t* text;
    bool bindable;
  };
  const Case cases[] = {{u"vxn", true},  {u"Notizen_2-b", true}, {u"", false},
                        {u"a.b", false}, {u"a b", false},        {u"ä", false},
                        {u"a;b", false}, {u"a/b", false},        {u"../x", false}};
  for (const Case& c : cases) {
    EXPECT_EQ(DesktopDocumentTypes::bindable(c.text), c.bindable) << toUtf8(c.text);
  }
  // The registry binds "v.x"; the desktop leaves it out and still binds the rest.
  DocumentTypeBindings(database("VIX-DB 1\n[Notizen]\nINFO.NAME=N\nASSOCIATIONS.1=v.x\nASSOCIATIONS.2=vxn\n"))
      .ASSIGN(base_);
  EXPECT_EQ(defaultValue(u".v.x"), ansi("VixNotizenv.x"));
  EXPECT_EQ(files("data/applications"), std::set<std::string>{"vix.notizen.vxn.desktop"});
  EXPECT_EQ(files("data/mime/packages"), std::set<std::string>{"vix.vxn.xml"});
}

}  // namespace
