/*
 * Checks the site layout functions case by case: parseDownloadBase turns a download base into its
 * address and path or throws PublishError, addressPath gives the decoded path of an address as a
 * server reads it, servedPath resolves a path below the root, isBuildFolder tells build folder
 * names apart, and nameRefusal tells why a file name cannot go into an answer. Each test runs its
 * own table of cases, and SCOPED_TRACE names the failing one.
 */
#include "vixpublish/SiteLayout.h"

#include <gtest/gtest.h>

#include "vixpublish/PublishError.h"
#include "vixpublish/SuiteTree.h"

using namespace vix::publish;

// A missing trailing slash is added, and the scheme's letter case is kept ("HTTPS" stays as
// given). A bare host gives the path "/". Other schemes, a missing scheme or host, a space, a
// "..", an empty segment and a query are refused.
TEST(SiteLayout, DownloadBasesAndTheirSiteFolders) {
  struct Case {
    const char* given;
    const char* address;  // nullptr: refused
    const char* path;
  };
  const Case cases[] = {
      {"https://updates.example.com/update/", "https://updates.example.com/update/", "/update/"},
      {"https://updates.example.com/update", "https://updates.example.com/update/", "/update/"},
      {"HTTPS://127.0.0.1:8443/a/b-c/", "HTTPS://127.0.0.1:8443/a/b-c/", "/a/b-c/"},
      {"http://cdn.example.com", "http://cdn.example.com/", "/"},
      {"ftp://example.com/update/", nullptr, nullptr},
      {"updates.example.com/update/", nullptr, nullptr},
      {"https:///update/", nullptr, nullptr},
      {"https://example.com/a b/", nullptr, nullptr},
      {"https://example.com/a/../b/", nullptr, nullptr},
      {"https://example.com/a//b/", nullptr, nullptr},
      {"https://example.com/a?x=1", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    // A null address marks a refusal: the call must throw PublishError, and the path field is not
    // read.
    if (!c.address) {
      EXPECT_THROW(parseDownloadBase(c.given), PublishError);
      continue;
    }
    const DownloadBase base = parseDownloadBase(c.given);
    EXPECT_EQ(base.address, c.address);
    EXPECT_EQ(base.path, c.path);
  }
}

TEST(SiteLayout, AddressPathsAsAServerReadsThem) {
  EXPECT_EQ(addressPath("https://h:1/update/files-1/Apps/A.exe"), "/update/files-1/Apps/A.exe");
  // %XX escapes are decoded in the path, while the query and fragment are dropped with their own
  // escapes, so "/%41" becomes "/A".
  EXPECT_EQ(addressPath("https://h/a%20b/%41?x=%41#y"), "/a b/A");
  EXPECT_EQ(addressPath("https://h"), "/");
  // A "%" that is not followed by two hex digits stays as it is.
  EXPECT_EQ(addressPath("https://h/100%"), "/100%");
  // Without a scheme and host there is no address, so the result is nullopt.
  EXPECT_EQ(addressPath("/update/a"), std::nullopt);
  EXPECT_EQ(addressPath("https:///a"), std::nullopt);
}

// A path as a web server resolves it below its root before it looks for the file; one that
// climbs above the root is none.
TEST(SiteLayout, ServedPathsStayBelowTheRoot) {
  // The second field of a pair is the expected served path, or nullptr where the path climbs above
  // the root.
  const std::pair<const char*, const char*> cases[] = {
      {"/update/files-1/Apps/a.txt", "/update/files-1/Apps/a.txt"},
      {"/update/./files-1//Apps/a.txt", "/update/files-1/Apps/a.txt"},
      {"/update/x/../files-1/a.txt", "/update/files-1/a.txt"},
      {"/update/files-1/", "/update/files-1/"},
      {"/update/files-1/..", "/update/"},
      {"/a/b/../../c", "/c"},
      {"/", "/"},
      {"/..", nullptr},
      {"/update/../../etc/shadow", nullptr},
      {"/a/../../b", nullptr},
      {"/../update/a.txt", nullptr},
  };
  for (const auto& [path, served] : cases) {
    SCOPED_TRACE(path);
    const std::optional<std::string> got = servedPath(path);
    if (served) {
      EXPECT_EQ(got, std::optional<std::string>(served));
    } else {
      EXPECT_EQ(got, std::nullopt);
    }
  }
  // The explicit length of 11 keeps the embedded NUL, which a plain const char* would cut off; a
  // path holding a NUL has no served path.
  EXPECT_EQ(servedPath(std::string("/update/a\0b", 11)), std::nullopt);
}

TEST(SiteLayout, BuildFoldersAreTheirOwnNamesOnly) {
  // Accepted: "files-", eight digits, "-", six digits, then optionally "-" and more digits.
  for (const char* name : {"files-20261216-100656", "files-20261216-100656-2", "files-20261216-100656-12"}) {
    EXPECT_TRUE(isBuildFolder(name)) << name;
  }
  // Refused: one digit short, a trailing dash, an underscore, a letter among the digits, a capital
  // F, a letter suffix, and names of another kind.
  for (const char* name :
       {"files-20261216-10065", "files-20261216-100656-", "files-20261216_100656", "files-2026121a-100656",
        "Files-20261216-100656", "files-20261216-100656-x", "updater.php", "files"}) {
    EXPECT_FALSE(isBuildFolder(name)) << name;
  }
}

TEST(SiteLayout, NamesAnAnswerCannotCarry) {
  struct Case {
    const char* relative;
    const char* reason;  // a part of the refusal; nullptr: accepted
  };
  const Case cases[] = {
      {"Apps/Notizen/Bin/Notizen.exe", nullptr},
      {"Apps/Gr\xc3\xbc\xc3\x9f"
       "e/\xe2\x82\xac.txt",
       nullptr},  // "Grüße/€.txt": in Windows-1252
      {"a+b,c;d=e@f(g)~h_i!j$k&l'm", nullptr},
      {"readme.", "pass over it"},
      {"Apps/x /y", "pass over it"},
      {"a:b", "pass over it"},
      {"a\x01"
       "b",
       "pass over it"},
      {"a\\b", "\"\\\" in a name"},
      {"\xc4\xb3.txt", "code page"},  // U+0133 has no byte in Windows-1252
      {"\xff.txt", "no valid UTF-8"},
      {"my file.txt", "download address"},
      {"a#b", "download address"},
      {"100%.txt", "download address"},
      {"what?.txt", "download address"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.relative);
    // An empty string means the name is accepted. For a refused name, only the given fragment of
    // the message is checked, not the whole text.
    const std::string why = nameRefusal(c.relative);
    if (!c.reason) {
      EXPECT_EQ(why, "");
    } else {
      EXPECT_NE(why.find(c.reason), std::string::npos) << why;
    }
  }
}
