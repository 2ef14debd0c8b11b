#include "corelib/cls_StringURL.h"

#include <gtest/gtest.h>

#include "corelib/cls_String.h"

using namespace vix;

namespace {

struct PathCase {
  Text expression, drive, first, last, path, pre, extension, file, noPostfix;
};

// Windows path text is written with "/" here for legibility and turned into backslashes.
Text w(const char16_t* text) {
  Text result(text);
  for (char16_t& c : result)
    if (c == u'/') c = u'\\';
  return result;
}

}  // namespace

TEST(StringURL, TakesExpressionsApart) {
  // expression, DRIVE, PATHFIRST, PATHLAST, Path, PREFIX, POSTFIX, FILE, NOPOSTFIX
  const PathCase cases[] = {
      {w(u"C:/Windows/System32/drivers/etc/hosts"), u"C:", w(u"/Windows"), u"etc",
       w(u"C:/Windows/System32/drivers/etc/"), u"hosts", u"", u"hosts",
       w(u"C:/Windows/System32/drivers/etc/hosts")},
      {w(u"C:/dir/file.tar.gz"), u"C:", w(u"/dir"), u"dir", w(u"C:/dir/"), u"file.tar", u"gz", u"file.tar.gz",
       w(u"C:/dir/file.tar")},
      {w(u"C:/my.dir/readme"), u"C:", w(u"/my.dir"), u"my.dir", w(u"C:/my.dir/"), u"readme", u"", u"readme",
       w(u"C:/my.dir/readme")},
      {w(u"C:/dir/"), u"C:", w(u"/dir"), u"dir", w(u"C:/dir/"), u"", u"", u"", w(u"C:/dir/")},
      {w(u"C:/"), u"C:", u"", u"C:", w(u"C:/"), u"", u"", u"", w(u"C:/")},
      {u"C:", u"C:", u"", u"", u"", u"C:", u"", u"C:", u"C:"},
      {u"file.txt", u"", u"", u"", u"", u"file", u"txt", u"file.txt", u"file"},
      {w(u"dir/sub/"), u"", u"dir", u"sub", w(u"dir/sub/"), u"", u"", u"", w(u"dir/sub/")},
      {w(u"//server/share/dir/file.txt"), u"", w(u"/"), u"dir", w(u"//server/share/dir/"), u"file", u"txt",
       u"file.txt", w(u"//server/share/dir/file")},
      {u".profile", u"", u"", u"", u"", u"", u"profile", u".profile", u""},
      {u"name.", u"", u"", u"", u"", u"name", u"", u"name.", u"name"},
      {u"", u"", u"", u"", u"", u"", u"", u"", u""},
      // A backslash alone in front leaves no folder text: the path is empty, not "\".
      {w(u"/file"), u"", u"", u"", u"", u"file", u"", u"file", u"file"},
      // "/" is an ordinary character; the drive is whatever precedes the first colon.
      {u"C:/x/y.txt", u"C:", u"", u"", u"", u"C:/x/y", u"txt", u"C:/x/y.txt", u"C:/x/y"},
      {w(u"http://host/a.b"), u"http:", w(u"/"), u"host", w(u"http://host/"), u"a", u"b", u"a.b",
       w(u"http://host/a")},
      {w(u"C:/Ärger/Straße.doc"), u"C:", w(u"/Ärger"), u"Ärger", w(u"C:/Ärger/"), u"Straße", u"doc",
       u"Straße.doc", w(u"C:/Ärger/Straße")},
  };
  cls_StringURL& url = STRING().URL();
  for (const auto& c : cases) {
    SCOPED_TRACE(toUtf8(c.expression));
    EXPECT_EQ(url.DRIVE(c.expression), c.drive);
    EXPECT_EQ(url.PATHFIRST(c.expression), c.first);
    EXPECT_EQ(url.PATHLAST(c.expression), c.last);
    EXPECT_EQ(url.Path(c.expression), c.path);
    EXPECT_EQ(url.PREFIX(c.expression), c.pre);
    EXPECT_EQ(url.POSTFIX(c.expression), c.extension);
    EXPECT_EQ(url.FILE(c.expression), c.file);
    EXPECT_EQ(url.NOPOSTFIX(c.expression), c.noPostfix);

    Text drive = u"x", first = u"x", last = u"x", path = u"x", pre = u"x", extension = u"x", file = u"x";
    url.COMPLETE(c.expression, drive, first, last, path, pre, extension, file);
    EXPECT_EQ(drive, c.drive);
    EXPECT_EQ(first, c.first);
    EXPECT_EQ(last, c.last);
    EXPECT_EQ(path, c.path);
    EXPECT_EQ(pre, c.pre);
    EXPECT_EQ(extension, c.extension);
    EXPECT_EQ(file, c.file);
  }
}

TEST(StringURL, CompleteMayWriteOverItsExpression) {
  Text expression = w(u"C:/dir/file.txt");
  Text drive, first, last, path, pre, extension;
  STRING().URL().COMPLETE(expression, drive, first, last, path, pre, extension, expression);
  EXPECT_EQ(drive, u"C:");
  EXPECT_EQ(path, w(u"C:/dir/"));
  EXPECT_EQ(extension, u"txt");
  EXPECT_EQ(expression, u"file.txt");
}

TEST(StringURL, NormalisesFolderPaths) {
  cls_StringURL& url = STRING().URL();
  struct Case {
    Text in, norm, pure;
  };
  const Case cases[] = {
      {w(u"C:/dir"), w(u"C:/dir/"), w(u"C:/dir")},
      {w(u"C:/dir/"), w(u"C:/dir/"), w(u"C:/dir")},
      {w(u"/dir/sub/"), w(u"/dir/sub/"), w(u"dir/sub")},
      {w(u"//server/"), w(u"//server/"), w(u"/server")},
      {w(u"/"), w(u"/"), u""},
      {w(u"//"), w(u"//"), u""},
      {u"", u"", u""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(url.PATHNORM(c.in), c.norm) << toUtf8(c.in);
    EXPECT_EQ(url.PATHPURE(c.in), c.pure) << toUtf8(c.in);
  }
}

TEST(StringURL, RelatesTwoFolders) {
  struct Case {
    Text child, parent, relation;
  };
  const Case cases[] = {
      {w(u"C:/a/b/c/f.txt"), w(u"C:/a/x.txt"), w(u"b/c/")},
      {w(u"C:/a/f.txt"), w(u"C:/a/b/c/g.txt"), w(u"../../")},
      {w(u"C:/a/b/f.txt"), w(u"C:/A/x/g.txt"), w(u"../b/")},
      {w(u"D:/a/f.txt"), w(u"C:/a/g.txt"), w(u"D:/a/")},
      {w(u"C:/a/f"), w(u"C:/a/g"), u""},
      // Drives are compared exactly, folder names without regard to case.
      {w(u"c:/a/f"), w(u"C:/a/g"), w(u"c:/a/")},
      {w(u"C:/ÄRGER/f"), w(u"C:/ärger/g"), u""},
      // A path without a drive lies on another drive than one with a drive.
      {u"f.txt", w(u"C:/a/g"), u""},
      {w(u"a/f"), w(u"a/b/c/g"), w(u"../../")},
      {w(u"a/b/f"), u"g", w(u"a/b/")},
      {u"f", u"g", u""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(STRING().URL().RELATION(c.child, c.parent), c.relation)
        << toUtf8(c.child) << " / " << toUtf8(c.parent);
}
