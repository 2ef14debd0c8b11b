/*
 * Tests the shared class factory. It checks the program name taken from the executable when the
 * name is set empty, which qualified identifiers resolve to a registered class, which ones fail
 * with the creation error, and that registering a name again replaces its creator. The factory is
 * one instance, so names and creators set by one test remain for the tests after it.
 */
#include "corelib/ClassFactory.h"

#include <gtest/gtest.h>

#include "platform/runtime/Error.h"
#include "testing/StorableFakes.h"

using namespace vix;
using namespace vix::testing;

TEST(ClassFactory, ProgramNameComesFromTheExecutable) {
  auto& factory = ClassFactory::instance();
  factory.setProgramName(u"");
  EXPECT_EQ(factory.programName(), u"vix_corelib_tests");
  EXPECT_EQ(factory.classIdentifier(u"cls_Property"), u"vix_corelib_tests.cls_Property");
  factory.setProgramName(u"VixStarter");
  EXPECT_EQ(factory.classIdentifier(u"cls_Property"), u"VixStarter.cls_Property");
}

TEST(ClassFactory, IdentifiersOfEveryStarterBuildResolve) {
  registerFakes();
  const auto& factory = ClassFactory::instance();
  // The part before the class name may be any program name, several dotted parts or nothing, and
  // case does not matter.
  for (const Text id :
       {u"VixStarter.cls_Recorder", u"VixStarter-17.cls_Recorder", u"VixStarterAlt.cls_Recorder",
        u"a.b.cls_Recorder", u"cls_Recorder", u"VIXSTARTER.CLS_RECORDER"}) {
    ObjectRef created = factory.create(id);
    ASSERT_TRUE(created) << toUtf8(id);
    EXPECT_EQ(created->className(), u"cls_Recorder") << toUtf8(id);
  }
  // Each create call builds a new object, so two calls with one identifier give different
  // references.
  EXPECT_NE(factory.create(u"VixStarter.cls_Recorder"), factory.create(u"VixStarter.cls_Recorder"));
}

TEST(ClassFactory, UnknownIdentifiersRaiseTheCreationError) {
  registerFakes();
  const auto& factory = ClassFactory::instance();
  // Empty parts, a trailing dot, a shortened class name and a trailing space are each refused; no
  // trimming is done.
  for (const Text id : {u"", u"VixStarter.", u".", u"VixStarter.cls_Recorder.", u"Scripting.FileSystemObject",
                        u"VixStarter.cls_Recorde", u"/usr/lib/libx.so", u"VixStarter.cls_Recorder "}) {
    EXPECT_FALSE(factory.knows(id)) << toUtf8(id);
    EXPECT_EQ(errorOf([&] { (void)factory.create(id); }), err::kCannotCreate) << toUtf8(id);
  }
}

TEST(ClassFactory, AddingAgainReplacesTheCreator) {
  auto& factory = ClassFactory::instance();
  factory.add(u"cls_Replaced", [] { return ObjectRef(std::make_shared<DbcFake>()); });
  factory.add(u"cls_Replaced", [] { return ObjectRef(std::make_shared<Recorder>()); });
  EXPECT_EQ(factory.create(u"x.cls_Replaced")->className(), u"cls_Recorder");
}
