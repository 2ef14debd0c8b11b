// Containers that hold themselves: packing and copying them fails with error 28 (out of stack
// space) instead of running out of stack, and leaves every object as it was and usable;
// nesting without a cycle works up to the limit and fails the same way beyond it.
#include <gtest/gtest.h>

#include "corelib/cls_VAR.h"
#include "testing/CycleShapes.h"
#include "testing/StorableFakes.h"

using namespace vix;
using namespace vix::testing;

namespace {

constexpr int kOutOfStackSpace = 28;

int_Database& containerOf(const DataRef& pObject) {
  return dynamic_cast<tmp_Database&>(*pObject).DATABASE();
}

struct Operation {
  const char* what;
  // The error it must fail with; 0 for the shape's copy error.
  int error;
  // Runs the operation on the cycle and checks what else it touched; the error it raised.
  std::function<int(Cycle&)> run;
};

const Operation kOperations[] = {
    {"PACKAGE", kOutOfStackSpace, [](Cycle& c) { return errorOf([&] { c.root->Data().PACKAGE(); }); }},
    {"COPY into a new object", 0,
     [](Cycle& c) {
       const DataRef target = c.root->Data().SPAWN();
       return errorOf([&] { target->Data().COPY(c.root); });
     }},
    {"COPY onto itself", 0, [](Cycle& c) { return errorOf([&] { c.root->Data().COPY(c.root); }); }},
    {"COPYCONTENT into an object with a content of its own", 0,
     [](Cycle& c) {
       const DataRef target = c.root->Data().SPAWN();
       target->Data().id(Variant(u"target"));
       containerOf(target).IMPORT(heldProperty(u"own", Variant(int32_t(2))));
       const Text before = target->Data().PACKAGE();
       const int error = errorOf([&] { target->Data().COPYCONTENT(c.root); });
       EXPECT_EQ(target->Data().PACKAGE(), before);
       return error;
     }},
    {"add to another database", 0,
     [](Cycle& c) {
       cls_Database holder;
       holder.DATABASE().IMPORT(heldProperty(u"own", Variant(int32_t(2))));
       const int error = errorOf([&] { holder.DATABASE().add(c.root); });
       EXPECT_EQ(holder.DATABASE().Count(), 1);
       return error;
     }},
    {"CLONE from a database holding it", 0,
     [](Cycle& c) {
       cls_Database holder;
       holder.DATABASE().IMPORT(c.root);
       return errorOf([&] { holder.DATABASE().CLONE(Variant(int32_t(1)), true); });
     }},
    // The deep copy of a value copies objects by the older protocol alone, so it never
    // reaches the data delegates and their nesting.
    {"cls_VAR.COPY", err::kNoSuchMember,
     [](Cycle& c) {
       Variant copy;
       return errorOf([&] { VAR().COPY(Variant(ObjectRef(c.root)), copy); });
     }},
};

// Without the cycle, the objects pack, unpack and copy as any others.
void expectUsable(Cycle& pCycle) {
  pCycle.breakCycle();
  const Text package = pCycle.root->Data().PACKAGE();
  const DataRef back = pCycle.root->Data().SPAWN();
  back->Data().PACKAGE(Text(package));
  EXPECT_EQ(back->Data().PACKAGE(), package);
  const DataRef copy = pCycle.root->Data().SPAWN();
  copy->Data().COPY(pCycle.root);
  EXPECT_EQ(copy->Data().PACKAGE(), package);
}

}  // namespace

TEST(Cycles, FailWithOutOfStackSpaceAndChangeNothing) {
  registerFakes();
  for (const CycleShape& shape : cycleShapes()) {
    for (const Operation& operation : kOperations) {
      SCOPED_TRACE(std::string(shape.what) + ", " + operation.what);
      Cycle cycle;
      shape.build(cycle);
      const std::string before = cycle.state();
      EXPECT_EQ(operation.run(cycle), operation.error ? operation.error : shape.copyError);
      EXPECT_EQ(cycle.state(), before);
      expectUsable(cycle);
    }
  }
}

TEST(Cycles, NestingBelowTheLimitPacksAndCopies) {
  registerFakes();
  // The deepest nesting that packs: 63 databases and the property inside the innermost one.
  const DatabaseRef deepest = databaseChain(63);
  ASSERT_EQ(chainDepth(deepest), 63);
  const auto back = std::make_shared<cls_Database>();
  back->Data().PACKAGE(deepest->Data().PACKAGE());
  EXPECT_EQ(chainDepth(back), 63);

  // A copy also packs every level it copies, one level deeper.
  const DatabaseRef chain = databaseChain(48);
  const DataRef copy = chain->Data().SPAWN();
  copy->Data().COPY(chain);
  EXPECT_EQ(chainDepth(copy), 48);
  EXPECT_NE(containerOf(copy).ITEM(Variant(int32_t(1)), true),
            chain->DATABASE().ITEM(Variant(int32_t(1)), true));

  cls_Database holder;
  holder.DATABASE().add(chain);
  EXPECT_EQ(chainDepth(holder.DATABASE().CLONE(Variant(int32_t(1)), true)), 48);
}

TEST(Cycles, NestingBeyondTheLimitFailsLikeACycle) {
  registerFakes();
  // 64 databases and the property inside the innermost one nest 65 objects deep.
  const DatabaseRef chain = databaseChain(64);
  EXPECT_EQ(errorOf([&] { chain->Data().PACKAGE(); }), kOutOfStackSpace);
  const DataRef target = chain->Data().SPAWN();
  EXPECT_EQ(errorOf([&] { target->Data().COPY(chain); }), kOutOfStackSpace);
  EXPECT_EQ(chainDepth(chain), 64);
  EXPECT_EQ(dynamic_cast<cls_Database&>(*target).DATABASE().Count(), 0);

  // The failures unwound the nesting completely: a chain below the limit still packs.
  const DatabaseRef shorter = databaseChain(48);
  EXPECT_FALSE(shorter->Data().PACKAGE().empty());
}
