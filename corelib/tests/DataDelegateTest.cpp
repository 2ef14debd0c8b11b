/*
 * Exercises the data delegate reached through Data(): the stored id, ACTIVEX, PACKAGE and DEFAULT,
 * STORE and READ with their fallback to the package, COPY and COPYCONTENT, and SPAWN. Each
 * Recorder writes "name:Event" into a log shared by the test, so a test can compare the exact
 * order of events raised on each owner. Flags on the Recorder (writesItself, readsItself,
 * copiesItself, spawnsItself) make the owner handle a step itself. Those tests show the delegate
 * then skips its own fallback for that step.
 */
#include <gtest/gtest.h>

#include "corelib/ClassFactory.h"
#include "corelib/int_Data.h"
#include "platform/runtime/Error.h"
#include "testing/StorableFakes.h"

using namespace vix;
using namespace vix::testing;
using Log = std::vector<std::string>;

namespace {

// All recorders made in one test write to the same log, so the order of events across objects can
// be checked.
class DataDelegate : public ::testing::Test {
 protected:
  void SetUp() override { registerFakes(); }
  std::shared_ptr<Log> log = std::make_shared<Log>();
  std::shared_ptr<Recorder> make(const std::string& name) { return std::make_shared<Recorder>(name, log); }
};

}  // namespace

// The id is kept as a deep copy: changing the caller's array afterwards leaves "a" and the lower
// bound 3 in place. Setting the id raises a single DataRenamed. An object id fails with
// kNoSuchMember and keeps the old id.
TEST_F(DataDelegate, IdIsKeptAsACopyAndRenames) {
  auto r = make("r");
  EXPECT_TRUE(r->Data().id().isEmpty());
  VarArray ids = VarArray::vector(3, 4);
  ids.at(3) = Variant(u"a");
  Variant id(ids);
  r->Data().id(id);
  id.array().at(3) = Variant(u"changed");
  EXPECT_EQ(r->Data().id().array().at(3), Variant(u"a"));
  EXPECT_EQ(r->Data().id().array().lbound(), 3);
  EXPECT_EQ(*log, (Log{"r:DataRenamed"}));
  // An object id goes through the deep copy, which knows only the older protocol.
  EXPECT_EQ(errorOf([&] { r->Data().id(Variant(make("other"))); }), err::kNoSuchMember);
  EXPECT_EQ(r->Data().id().array().at(3), Variant(u"a"));
}

// Reading ACTIVEX before it is set raises error 4000 from "DBC.ACTIVEX". Once set, the value is
// returned.
TEST_F(DataDelegate, ActiveXMustBeSet) {
  auto r = make("r");
  try {
    (void)r->Data().ACTIVEX();
    FAIL() << "no error";
  } catch (const VixError& e) {
    EXPECT_EQ(e.number(), 4000);
    EXPECT_EQ(e.source(), "DBC.ACTIVEX");
    EXPECT_EQ(e.description(), "ACTIVEX not defined by connected class");
  }
  r->Data().ACTIVEX(u"VixStarter.cls_Recorder");
  EXPECT_EQ(r->Data().ACTIVEX(), u"VixStarter.cls_Recorder");
}

// The PACKAGE and DEFAULT getters each raise one DataPack and return the owner's content. The
// setters each raise one DataUnpack.
TEST_F(DataDelegate, PackageAndDefaultRaisePackAndUnpack) {
  auto r = make("r");
  r->content = u"abc";
  EXPECT_EQ(r->Data().PACKAGE(), u"abc");
  EXPECT_EQ(r->Data().DEFAULT(), u"abc");
  r->Data().PACKAGE(u"x");
  EXPECT_EQ(r->content, u"x");
  r->Data().DEFAULT(u"y");
  EXPECT_EQ(r->content, u"y");
  EXPECT_EQ(*log, (Log{"r:DataPack", "r:DataPack", "r:DataUnpack", "r:DataUnpack"}));
}

// The writer does not write anything itself, so after DataStore the delegate writes the package as
// one record. On READ, the reader does not consume anything either, so the delegate takes that
// record, unpacks it and removes it from the file.
TEST_F(DataDelegate, StoreAndReadFallBackToThePackage) {
  auto writer = make("w");
  writer->content = u"whole content";
  MemoryFile file;
  writer->Data().STORE(file);
  ASSERT_EQ(file.records.size(), 1u);
  EXPECT_EQ(file.records.front(), Variant(u"whole content"));

  auto reader = make("rd");
  reader->Data().READ(file);
  EXPECT_EQ(reader->seenUnpack, u"whole content");
  EXPECT_TRUE(file.records.empty());
  EXPECT_EQ(*log, (Log{"w:DataStore", "w:DataPack", "rd:DataRead", "rd:DataUnpack"}));
}

// Here the owner writes and reads the record itself, so only DataStore and DataRead appear in the
// log and the file holds exactly one record.
TEST_F(DataDelegate, AnOwnerThatMovesThePositionSuppressesTheFallback) {
  auto writer = make("w");
  writer->content = u"line";
  writer->writesItself = true;
  MemoryFile file;
  writer->Data().STORE(file);
  EXPECT_EQ(file.records.size(), 1u);

  auto reader = make("rd");
  reader->readsItself = true;
  reader->Data().READ(file);
  EXPECT_EQ(reader->content, u"line");
  EXPECT_EQ(*log, (Log{"w:DataStore", "rd:DataRead"}));
}

// A numeric record goes to DataUnpack as its text form: 42 becomes "42".
TEST_F(DataDelegate, ReadFallbackTakesTheValueAsText) {
  MemoryFile file;
  file.records.push_back(Variant(42));
  auto reader = make("rd");
  reader->Data().READ(file);
  EXPECT_EQ(reader->seenUnpack, u"42");
}

// COPY raises DataCopy on the target. Unless the target handles it, the delegate then packs the
// source and unpacks the package into the target. The log is cleared after the ids are set,
// because setting an id raises DataRenamed.
TEST_F(DataDelegate, CopyThroughThePackageUnlessDone) {
  struct Case {
    bool done;
    Log events;
  };
  const Case cases[] = {
      {false, {"t:DataCopy", "s:DataPack", "t:DataUnpack"}},
      {true, {"t:DataCopy"}},
  };
  for (const auto& c : cases) {
    log->clear();
    auto source = make("s");
    auto target = make("t");
    source->content = u"content";
    source->Data().id(Variant(u"S"));
    target->Data().id(Variant(u"T"));
    target->copiesItself = c.done;
    log->clear();
    target->Data().COPY(source);
    EXPECT_EQ(target->content, u"content");
    EXPECT_EQ(*log, c.events) << c.done;
    EXPECT_EQ(target->Data().id(), Variant(u"T")) << "COPY leaves the id to the owner";
  }
}

// A null source fails with kObjectNotSet. A DbcFake, which has no data delegate, fails with
// kTypeMismatch.
TEST_F(DataDelegate, CopyFromSomethingNotStorable) {
  auto target = make("t");
  EXPECT_EQ(errorOf([&] { target->Data().COPY(ObjectRef()); }), err::kObjectNotSet);
  EXPECT_EQ(errorOf([&] { target->Data().COPY(std::make_shared<DbcFake>()); }), err::kTypeMismatch);
}

// COPYCONTENT follows the same steps as COPY, then raises DataRenamed on the target even though
// its id stays "B".
TEST_F(DataDelegate, CopyContentKeepsTheIdAndRenames) {
  auto source = make("s");
  auto target = make("t");
  source->content = u"payload";
  source->Data().id(Variant(u"A"));
  target->Data().id(Variant(u"B"));
  log->clear();
  target->Data().COPYCONTENT(source);
  EXPECT_EQ(target->Data().id(), Variant(u"B"));
  EXPECT_EQ(target->content, u"payload");
  EXPECT_EQ(*log, (Log{"t:DataCopy", "s:DataPack", "t:DataUnpack", "t:DataRenamed"}));
}

// With the owner spawning itself, SPAWN succeeds although no ACTIVEX is set, which would otherwise
// raise 4000.
TEST_F(DataDelegate, SpawnByTheOwnerNeverReadsActiveX) {
  auto r = make("r");
  r->spawnsItself = true;
  DataRef spawned = r->Data().SPAWN();
  ASSERT_TRUE(spawned);
  EXPECT_EQ(dynamic_cast<Recorder&>(*spawned).name, "spawned");
  EXPECT_EQ(*log, (Log{"r:DataSpawn"}));
}

// With ACTIVEX set, the class factory creates a new Recorder, distinct from the caller.
TEST_F(DataDelegate, SpawnByActiveX) {
  auto r = make("r");
  r->Data().ACTIVEX(u"VixStarterAlt.cls_Recorder");
  DataRef spawned = r->Data().SPAWN();
  ASSERT_TRUE(spawned);
  EXPECT_EQ(dynamic_cast<Recorder&>(*spawned).name, "created");
  EXPECT_NE(spawned.get(), r.get());
}

// The failures, in order: an empty ACTIVEX raises 4000 from "DBC.ACTIVEX"; an unknown class name
// raises kCannotCreate; a class without a data delegate raises kTypeMismatch; the last case fails
// in the delegate itself, from "DATA.SPAWN".
TEST_F(DataDelegate, SpawnFailures) {
  struct Case {
    Text activeX;
    int number;
    std::string source;
  };
  const Case cases[] = {
      {u"", 4000, "DBC.ACTIVEX"},
      {u"VixStarter.cls_Unknown", err::kCannotCreate, "VIX"},
      {u"VixStarter.cls_DbcFake", err::kTypeMismatch, "VIX"},
      {u"VixStarter.cls_NothingMaker", 4000, "DATA.SPAWN"},
  };
  for (const auto& c : cases) {
    auto r = make("r");
    r->Data().ACTIVEX(c.activeX);
    try {
      (void)r->Data().SPAWN();
      // ADD_FAILURE rather than FAIL, so the remaining cases still run.
      ADD_FAILURE() << "no error for " << toUtf8(c.activeX);
    } catch (const VixError& e) {
      EXPECT_EQ(e.number(), c.number) << toUtf8(c.activeX);
      EXPECT_EQ(e.source(), c.source) << toUtf8(c.activeX);
      if (c.source == "DATA.SPAWN") {
        EXPECT_EQ(e.description(),
                  "Can't spawn a new instance! Add SPAWN-Event to data class or set ACTIVEX to class!");
      }
    }
  }
}

// Events on a's delegate appear only under a, and those on b's only under b.
TEST_F(DataDelegate, EventsReachOnlyTheirOwner) {
  auto a = make("a");
  auto b = make("b");
  a->Data().id(Variant(1));
  (void)b->Data().PACKAGE();
  EXPECT_EQ(*log, (Log{"a:DataRenamed", "b:DataPack"}));
}
