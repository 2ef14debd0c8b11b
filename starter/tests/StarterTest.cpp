// The start-up dispatch: the scan into PARAMETERS, the hand-over of the root copy, the
// installer words and the main road's marks, all tested on the raw line outside quotes.
#include "starter/flow/cls_Starter.h"

#include <chrono>
#include <thread>

#include "starter/tests/StarterFixture.h"

using namespace vix;

using namespace vix::starter;
using vix::testing::ProcessEnded;

namespace {

// Every test here starts in "cwd", while "MORVANE" names "suite", which holds an empty
// VixRoot.inf.
class Starter : public vix::testing::StarterSandbox {
 protected:
  void SetUp() override {
    StarterSandbox::SetUp();
    make("suite");
    touch("suite/VixRoot.inf");
    make("cwd");
    enter("cwd");
    ::setenv("MORVANE", folder_.at("suite").c_str(), 1);
  }
};

// The start-up picks its road from words in the raw line. "-SYNC" and "-INSTALLER" lead to the
// installer. "silent" counts even inside "-x=-silent", and "QUIETLY" counts too. "nixtal" sets the
// global flag. The same words inside a quoted path change nothing.
TEST_F(Starter, ChoosesTheRoadFromTheRawLine) {
  struct Case {
    const char16_t* line;
    cls_Starter::Road road;
    bool silent;
    bool nixtal;
  };
  const Case cases[] = {
      {u"Notizen", cls_Starter::Road::mainFlow, false, false},
      {u"Notizen -a -SYNC", cls_Starter::Road::installer, false, false},
      {u"-installer", cls_Starter::Road::installer, false, false},
      {u"\"D:\\-SYNC\\-INSTALLER.vxn\"", cls_Starter::Road::mainFlow, false, false},
      {u"Notizen -x=-silent", cls_Starter::Road::mainFlow, true, false},
      {u"Notizen -QUIETLY nixtal", cls_Starter::Road::mainFlow, true, true},
      {u"\"D:\\-SILENT\\nixtal.vxn\"", cls_Starter::Road::mainFlow, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(toUtf8(c.line));
    // gNixtal is global and the fixture clears it only once per test, so every case clears it
    // again.
    gNixtal = false;
    // RUN reads the line from this global, not from an argument.
    programCommandLine = c.line;
    cls_Starter starter(StarterTraits{}, windows_);
    EXPECT_EQ(starter.RUN(u"VixStarter-2"), c.road);
    EXPECT_EQ(starter.SILENT, c.silent);
    EXPECT_EQ(gNixtal, c.nixtal);
    // On the main road the base path becomes the suite root with a trailing backslash, and that
    // root also becomes the current folder.
    if (c.road == cls_Starter::Road::mainFlow) {
      EXPECT_EQ(gBasePath, win("suite") + u"\\");
      EXPECT_EQ(std::filesystem::current_path(), folder_.at("suite"));
    }
    // Going back to "cwd" gives every case the same starting folder.
    enter("cwd");
  }
  EXPECT_TRUE(windows_.shown.empty());
}

// A "-KEY=value" word is stored under its key. The first bare word is stored under the empty key,
// and a quoted path is stored under "file".
TEST_F(Starter, ScansTheLineIntoParameters) {
  programCommandLine = u"-FORCE=x.exe Notizen \"D:\\a b.vxn\"";
  cls_Starter starter(StarterTraits{}, windows_);
  starter.RUN(u"VixStarter-2");
  EXPECT_EQ(starter.PARAMETERS().value(u"FORCE"), Variant(u"x.exe"));
  EXPECT_EQ(starter.PARAMETERS().value(u""), Variant(u"Notizen"));
  EXPECT_EQ(starter.PARAMETERS().value(u"file"), Variant(u"D:\\a b.vxn"));
}

TEST_F(Starter, RootCopyHandsOverAndEnds) {
  // The test program's own folder holds no "Apps\Starter\Bin\", so the second pass finds the
  // starter below the suite root.
  make("suite/Apps/Starter/Bin");
  // The fake starter is a shell script that creates an empty "started" file in whatever folder it
  // runs in.
  touch("suite/Apps/Starter/Bin/VixStarter-1.exe", "#!/bin/sh\n: > \"$(pwd)/started\"\n");
  // owner_all includes the execute bit, without which the start would fail.
  std::filesystem::permissions(folder_.at("suite/Apps/Starter/Bin/VixStarter-1.exe"),
                               std::filesystem::perms::owner_all);
  // Both a bare name and an ".exe" name in lower case lead to the hand-over.
  for (const char16_t* name : {u"VixStarter", u"vixstarter.exe"}) {
    programCommandLine = u"-INSTALLER";
    cls_Starter starter(StarterTraits{}, windows_);
    // The hand-over ends the process, which the fake windows turn into a ProcessEnded exception.
    EXPECT_THROW(starter.RUN(name), ProcessEnded);
    // The started starter marks its start in its working folder, the suite root.
    const std::string mark = folder_.at("suite/started");
    // The child runs on its own, so the test polls for up to 1000 × 10 ms = 10 s.
    for (int i = 0; i < 1000 && !std::filesystem::exists(mark); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // remove returns true only if the mark existed. Removing it also makes the second name prove
    // its own start.
    EXPECT_TRUE(std::filesystem::remove(mark));
    enter("cwd");
  }
  EXPECT_TRUE(windows_.shown.empty());
}

// The default build shows "- Starte -" and knows the update-now word. The alt build shows "Vix
// Darvel" and does not.
TEST(StarterVariant, TheTwoBuildsDifferOnlyByTheSwitch) {
  EXPECT_EQ(StarterTraits{}.splashLabel(), u"- Starte -");
  EXPECT_TRUE(StarterTraits{}.knowsUpdateNow());
  const StarterTraits alt{StarterVariant::alt};
  EXPECT_EQ(alt.splashLabel(), u"Vix Darvel");
  EXPECT_FALSE(alt.knowsUpdateNow());
}

}  // namespace

namespace {

class StarterDatabase : public vix::testing::StarterSandbox {
 protected:
  void SetUp() override {
    StarterSandbox::SetUp();
    make("suite/apps/starter/resources/appdb");
    enter("suite");
  }
  // Writes the database and its companion file "VIX-DBH 1". The tests rewrite only the first and
  // rely on the second staying the same.
  void write(const char* pData) {
    touch("suite/apps/starter/resources/appdb/AppDB.vix-db", pData);
    touch("suite/apps/starter/resources/appdb/AppDB.vix-dbh", "VIX-DBH 1\n");
  }
};

TEST_F(StarterDatabase, OpensTheDatabaseBelowTheRoot) {
  write("VIX-DB 1\n[Notizen]\nSTART.FOLDER=Notizen\n");
  cls_Starter starter(StarterTraits{}, windows_);
  starter.APPDB();
  ASSERT_NE(starter.database(), nullptr);
  EXPECT_TRUE(starter.database()->ENTRYEXISTS(u"notizen"));
}

TEST_F(StarterDatabase, GoesOnWithoutItWhenItCannotBeOpenedOrCreated) {
  write("VIX-DB 1\n[Notizen]\nSTART.FOLDER=Notizen\n");
  cls_Starter starter(StarterTraits{}, windows_);
  starter.APPDB();
  ASSERT_NE(starter.database(), nullptr);
  // A line with no "=" makes the database unreadable.
  write("VIX-DB 1\n[Notizen]\nbroken line\n");
  starter.APPDB();  // the earlier object is replaced, also by nothing
  EXPECT_EQ(starter.database(), nullptr);

  write("VIX-DB 1\n[Notizen]\n");
  // With no loadable library the object cannot be created, and APPDB still returns without showing
  // anything.
  starter.databaseLibraryFolder = folder_.at("registry");  // holds no libvixombr.so
  starter.APPDB();
  EXPECT_EQ(starter.database(), nullptr);
  EXPECT_TRUE(windows_.shown.empty());
}

}  // namespace
