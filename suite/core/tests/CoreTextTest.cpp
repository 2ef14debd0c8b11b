/*
 * Tests CoreString cutting and path helpers, CoreTextList split and join, and the text form of a
 * property list. The text form must carry names, numbers, booleans and text with line breaks,
 * quotes and separators, and it must read back with keys matched regardless of case.
 */
#include <gtest/gtest.h>

#include "corelib/cls_PropertyList.h"
#include "suite/core/Core.h"
#include "suite/core/CoreLists.h"
#include "suite/core/CoreString.h"

using namespace vix;

TEST(CoreText, CutsFiltersAndPathParts) {
  CoreString& s = core().text();
  struct Case {
    Text got, expected;
  } cases[] = {
      {s.beforeFirst(u"a:b:c", u":"), u"a"},
      {s.beforeLast(u"a:b:c", u":"), u"a:b"},
      {s.afterFirst(u"a:b:c", u":"), u"b:c"},
      {s.afterFirst(u"abc", u":"), u"abc"},
      {s.afterFirst(u"abc", u":", true), u""},
      {s.beforeFirst(u"abc", u":", true), u""},
      {s.removeChars(u"my server; 1", u" ;"), u"myserver1"},
      {s.onlyChars(u"MY SERVER:80/x", u"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.:"), u"MYSERVER:80"},
      {s.onlyChars(u"abc", u""), u""},
      {s.brackets(u"x [[inner]] y ]]"), u"inner"},
      {s.brackets(u"no brackets"), u""},
      {s.folder(u"C:\\a\\b.txt"), u"C:\\a\\"},
      {s.pathNorm(u"C:\\a"), u"C:\\a\\"},
      {s.pathNorm(u"C:\\a\\"), u"C:\\a\\"},
      {s.extension(u"C:\\a\\b.tar.jpg"), u"jpg"},
      {s.fileName(u"C:\\a\\b.jpg"), u"b.jpg"},
      {s.baseName(u"C:\\a\\b.jpg"), u"b"},
      {s.noExtension(u"C:\\a\\b.jpg"), u"C:\\a\\b"},
  };
  // Both sides are compared as UTF-8, so a failure prints readable text.
  for (const Case& c : cases) EXPECT_EQ(toUtf8(c.got), toUtf8(c.expected));
  EXPECT_TRUE(s.startsWith(u"/screenserver/x", u"/screenserver/"));
  // startsWith is case-sensitive.
  EXPECT_FALSE(s.startsWith(u"/Screenserver/x", u"/screenserver/"));
  // An empty prefix matches any text, but a non-empty prefix never matches empty text.
  EXPECT_TRUE(s.startsWith(u"x", u""));
  EXPECT_FALSE(s.startsWith(u"", u"x"));
}

TEST(CoreText, TextListKeepsEveryEntry) {
  struct Case {
    Text text, separator;
    std::vector<Text> fields;
  } cases[] = {
      {u"a|b|c", u"|", {u"a", u"b", u"c"}},
      {u"a||a", u"|", {u"a", u"", u"a"}},
      {u" x ", u"|", {u" x "}},
      {u"", u"|", {u""}},
      {u"a--b", u"--", {u"a", u"b"}},
      {u"a|b", u"", {u"a|b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(toUtf8(c.text));
    CoreTextList list;
    // Split keeps empty fields, so "a||a" has three fields and "" has one.
    list.split(c.text, c.separator);
    ASSERT_EQ(list.count(), static_cast<int32_t>(c.fields.size()));
    for (size_t i = 0; i < c.fields.size(); ++i) EXPECT_EQ(list.item(int32_t(i + 1)), c.fields[i]);
    // With an empty separator the text stays one field and join cannot rebuild it, so that case
    // skips the round trip.
    if (!c.separator.empty()) {
      EXPECT_EQ(list.join(c.separator), c.text);
    }
  }
  CoreTextList list;
  list.add(u"one");
  // A copy is independent: adding to it leaves the source with one entry.
  CoreTextList copy = list;
  copy.add(u"two");
  EXPECT_EQ(list.count(), 1);
  EXPECT_EQ(copy.join(u","), u"one,two");
  // Items are 1-based. Index 0 and any index past count give "".
  EXPECT_EQ(list.item(0), u"");
  EXPECT_EQ(list.item(2), u"");
}

TEST(CoreText, PropertyListTravelsAsText) {
  cls_PropertyList list;
  list.value(u"COMMAND", Variant(), Variant(Text(u"SHOW")));
  list.value(u"Seconds", Variant(), Variant(int32_t(30)));
  list.value(u"Visible", Variant(), Variant(true));
  list.value(u"Text", Variant(), Variant(Text(u"Zwei\r\nZeilen; \"zitiert\" = ja")));
  const Text text = propertyListText(list);

  cls_PropertyList back;
  back.value(u"Old", Variant(), Variant(Text(u"gone")));
  // 4 counts the property lines read. The line that is not a property is skipped, and "Old" is
  // cleared, so reading replaces the earlier content.
  EXPECT_EQ(fillPropertyList(back, text + u"\r\nno property line\r\n"), 4);
  EXPECT_FALSE(back.EXISTS(u"Old"));
  // Keys match regardless of case, and each value keeps its type: text, number and boolean.
  EXPECT_EQ(back.value(u"command").toText(), u"SHOW");
  EXPECT_EQ(back.value(u"SECONDS").toLong(), 30);
  EXPECT_TRUE(back.value(u"visible").toBool());
  // CR LF, quotes, ";" and "=" inside a value survive the round trip.
  EXPECT_EQ(back.value(u"TEXT").toText(), u"Zwei\r\nZeilen; \"zitiert\" = ja");

  cls_PropertyList kept;
  kept.value(u"Old", Variant(), Variant(Text(u"stays")));
  // With false the existing entries stay. "New = 1;" reads as one entry whose value is a number.
  EXPECT_EQ(fillPropertyList(kept, u"New = 1;", false), 1);
  EXPECT_EQ(kept.value(u"OLD").toText(), u"stays");
  EXPECT_EQ(kept.value(u"NEW").toLong(), 1);
}
