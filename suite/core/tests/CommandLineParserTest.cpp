#include "platform/runtime/Error.h"
#include "suite/core/CommandLineParser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "suite/core/Core.h"
#include "suite/core/CoreString.h"

using namespace vix;

namespace {

// One parameter as the tests write it: name and values, UTF-8.
struct Param {
  std::string name;
  std::vector<std::string> values;
  bool operator==(const Param&) const = default;
};

std::vector<Param> parsed(const char* line) {
  std::vector<Param> out;
  const CoreEntryList list = parseCommandLine(T(line));
  for (int32_t i = 1; i <= list.count(); ++i) {
    Param p{toUtf8(list.item(i).name), {}};
    for (const Text& v : list.item(i).values) p.values.push_back(toUtf8(v));
    out.push_back(p);
  }
  return out;
}

}  // namespace

TEST(CommandLineParser, ArgumentsBecomeNamedParameters) {
  struct Case {
    const char* line;
    std::vector<Param> expected;
  } cases[] = {
      {"", {}},
      {"   ", {}},
      {"SERVER", {{"SERVER", {}}}},
      {"server /NoWeb", {{"SERVER", {}}, {"NOWEB", {}}}},
      {"-DEV --developer", {{"DEV", {}}, {"DEVELOPER", {}}}},
      {"CLIENT SERVER ASK", {{"CLIENT", {}}, {"SERVER", {}}, {"ASK", {}}}},
      {"/FILE=C:\\a.txt", {{"FILE", {"C:\\a.txt"}}}},
      {"\"/FILE=C:\\Program Files\\x y.txt\"", {{"FILE", {"C:\\Program Files\\x y.txt"}}}},
      {"/FILE=\"C:\\a b\\\"", {{"FILE", {"C:\\a b\""}}}},
      {"-in=a -IN=b /In=c", {{"IN", {"a", "b", "c"}}}},
      {"-key= -key=x=y", {{"KEY", {"", "x=y"}}}},
      {"A B=1 A=2", {{"A", {"2"}}, {"B", {"1"}}}},
      {"- / =x -=y", {}},
      {"Grüße=ß", {{"GRÜßE", {"ß"}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(parsed(c.line), c.expected);
  }
}

TEST(CommandLineParser, EntriesAnswerByNameAndPosition) {
  const CoreEntryList list = core().text().commandLine(u"/MODE=a /mode=b SERVER");
  ASSERT_EQ(list.count(), 2);
  EXPECT_EQ(list.find(u"mode"), 1);
  EXPECT_EQ(list.find(u"Server"), 2);
  EXPECT_EQ(list.find(u"CLIENT"), 0);
  EXPECT_EQ(list.item(1).value(1), u"a");
  EXPECT_EQ(list.item(1).value(2), u"b");
  EXPECT_EQ(list.item(1).value(3), u"");
  EXPECT_EQ(list.item(2).value(), u"");
  EXPECT_THROW(list.item(0), VixError);
  EXPECT_THROW(list.item(3), VixError);
}
