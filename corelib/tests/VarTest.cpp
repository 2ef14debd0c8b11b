#include "corelib/cls_VAR.h"

#include <gtest/gtest.h>

#include "platform/runtime/Error.h"
#include "testing/StorableFakes.h"

using namespace vix;
using namespace vix::testing;

namespace {

class Var : public ::testing::Test {
 protected:
  void SetUp() override { registerFakes(); }
  Variant copyOf(const Variant& v) {
    Variant to(u"previous");
    VAR().COPY(v, to);
    return to;
  }
};

}  // namespace

TEST_F(Var, SwapExchangesValuesAndObjectReferences) {
  Variant a(1), b(u"a");
  VAR().SWAP(a, b);
  EXPECT_EQ(a, Variant(u"a"));
  EXPECT_EQ(b, Variant(1));
  auto object = std::make_shared<DbcFake>();
  Variant o(object), n = Variant::nothing();
  VAR().SWAP(o, n);
  EXPECT_TRUE(o.isNothing());
  EXPECT_EQ(n.object().get(), object.get());
}

TEST_F(Var, PlainValuesAreCopied) {
  for (const Variant& v : {Variant(), Variant::null(), Variant(int16_t(2)), Variant(3), Variant(1.5f),
                           Variant(2.5), Variant(Currency{12345}), Variant::date(46000.5), Variant(u"text"),
                           Variant::missing(), Variant(true), Variant(Decimal{15, 1}), Variant(uint8_t(7))}) {
    EXPECT_EQ(copyOf(v), v) << v;
  }
  EXPECT_TRUE(copyOf(Variant::nothing()).isNothing());
}

TEST_F(Var, ArraysBecomeVariantArraysWithTheSameBounds) {
  VarArray numbers = VarArray::vector(3, 5, vtInteger);
  numbers.set(3, Variant(1));
  numbers.set(5, Variant(3));
  const Variant copy = copyOf(Variant(numbers));
  ASSERT_TRUE(copy.isArray());
  EXPECT_EQ(copy.varType(), vtArray + vtVariant);
  EXPECT_EQ(copy.array().lbound(), 3);
  EXPECT_EQ(copy.array().ubound(), 5);
  EXPECT_EQ(copy.array().at(3), Variant(int16_t(1)));
  EXPECT_EQ(copy.array().at(4), Variant(int16_t(0)));
  EXPECT_EQ(copy.array().at(5), Variant(int16_t(3)));

  const Variant empty = copyOf(Variant(VarArray::vector(0, -1, vtString)));
  EXPECT_EQ(empty.varType(), vtArray + vtVariant);
  EXPECT_EQ(empty.array().size(), 0u);
}

TEST_F(Var, NestedArraysAreCopiedDeeply) {
  VarArray inner = VarArray::vector(0, 1);
  inner.at(0) = Variant(u"x");
  VarArray outer = VarArray::vector(-1, 0);
  outer.at(-1) = Variant(inner);
  outer.at(0) = Variant(7);
  const Variant copy = copyOf(Variant(outer));
  EXPECT_EQ(copy.array().lbound(), -1);
  EXPECT_EQ(copy.array().at(-1).array().at(0), Variant(u"x"));
  EXPECT_EQ(copy.array().at(0), Variant(7));
}

TEST_F(Var, TwoDimensionalArraysGiveEmptyElementsOverTheFirstDimension) {
  VarArray grid(vtLong, {Bound{2, 4}, Bound{0, 1}});
  for (auto& item : grid.items()) item = Variant(9);
  const Variant copy = copyOf(Variant(grid));
  ASSERT_EQ(copy.array().dimensions(), 1);
  EXPECT_EQ(copy.array().lbound(), 2);
  EXPECT_EQ(copy.array().ubound(), 4);
  for (const auto& item : copy.array().items()) EXPECT_TRUE(item.isEmpty());
}

TEST_F(Var, ObjectsAreRebuiltThroughTheOlderProtocolOnly) {
  auto source = std::make_shared<DbcFake>();
  source->server = u"VixStarter-17.cls_DbcFake";
  source->content = u"state";
  const Variant copy = copyOf(Variant(source));
  ASSERT_TRUE(copy.isObject());
  auto& rebuilt = dynamic_cast<DbcFake&>(*copy.object());
  EXPECT_NE(&rebuilt, source.get());
  EXPECT_EQ(rebuilt.content, u"state");
  EXPECT_EQ(rebuilt.asked, (std::vector<std::string>{"COPY"}));

  // A storable object of the library has no DBC; outside an array that fails.
  Variant to(u"kept");
  EXPECT_EQ(errorOf([&] { VAR().COPY(Variant(std::make_shared<Recorder>()), to); }), err::kNoSuchMember);
  EXPECT_EQ(to, Variant(u"kept"));
  source->server = u"VixStarter.cls_NotThere";
  EXPECT_EQ(errorOf([&] { VAR().COPY(Variant(source), to); }), err::kCannotCreate);
}

TEST_F(Var, ObjectElementsThatCannotBeCopiedStayEmpty) {
  auto outside = std::make_shared<DbcFake>();
  outside->server = u"X.cls_DbcFake";
  outside->content = u"c";
  auto unknown = std::make_shared<DbcFake>();
  unknown->server = u"X.cls_Missing";
  VarArray items = VarArray::vector(0, 3);
  items.at(0) = Variant(std::make_shared<Recorder>());
  items.at(1) = Variant(outside);
  items.at(2) = Variant(unknown);
  items.at(3) = Variant::nothing();
  const Variant copy = copyOf(Variant(items));
  EXPECT_TRUE(copy.array().at(0).isEmpty());
  EXPECT_EQ(dynamic_cast<DbcFake&>(*copy.array().at(1).object()).content, u"c");
  EXPECT_TRUE(copy.array().at(2).isEmpty());
  EXPECT_TRUE(copy.array().at(3).isNothing());
}

TEST_F(Var, CopyOntoItself) {
  VarArray items = VarArray::vector(0, 1);
  items.at(0) = Variant(u"a");
  Variant v(items);
  VAR().COPY(v, v);
  EXPECT_EQ(v.array().at(0), Variant(u"a"));
  EXPECT_EQ(v.array().ubound(), 1);
}
