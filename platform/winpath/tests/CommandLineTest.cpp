/*
 * Checks how Windows-style command lines in char16_t text are split and built. splitArguments
 * applies the argument rules, including the backslash-before-quote rule. splitCommandLine reads
 * the leading program name with quotes alone. joinArguments and quoteArgument must build lines
 * that split back into the same vector. Each table compares the renderings from show and streams
 * the input line as UTF-8, so a failure names the case it came from.
 */
#include "platform/winpath/CommandLine.h"

#include <gtest/gtest.h>

using namespace vix;

namespace {

// Wraps each argument in brackets so empty arguments and argument bounds stay visible: {u"a b",
// u""} renders as "[a b][]", which cannot be mistaken for "[a b]".
std::string show(const std::vector<Text>& v) {
  std::string s;
  for (const Text& t : v) s += "[" + toUtf8(t) + "]";
  return s;
}

}  // namespace

TEST(CommandLine, ArgumentsFollowTheWindowsRules) {
  struct Case {
    const char16_t* line;
    std::vector<Text> args;
  };
  // Blanks and tabs separate arguments, and quotes may open and close in the middle of a word.
  // Backslashes count only when a quote follows them. In that case 2n backslashes give n
  // backslashes and the quote opens or closes, while 2n+1 give n backslashes and a literal quote.
  // So 3 backslashes plus a quote yield one backslash and a quote.
  const Case cases[] = {
      {u"", {}},
      {u"  \t ", {}},
      {u"a b\t c", {u"a", u"b", u"c"}},
      {u"\"a b\" c", {u"a b", u"c"}},
      {u"ab\"c d\"e", {u"abc de"}},
      {u"\"\" x", {u"", u"x"}},
      {u"a\\b c\\\\d", {u"a\\b", u"c\\\\d"}},          // backslashes before other characters stay
      {u"a\\\"b", {u"a\"b"}},                          // 1 backslash + quote: literal quote
      {u"a\\\\\\\"b", {u"a\\\"b"}},                    // 3 backslashes + quote: 1 backslash, literal quote
      {u"a\\\\\"b c\"", {u"a\\b c"}},                  // 2 backslashes + quote: 1 backslash, quote opens
      {u"\"C:\\Temp\\\\\" x", {u"C:\\Temp\\", u"x"}},  // a folder in quotes with its backslash doubled
      {u"\"a\"\"b\" c", {u"a\"b", u"c"}},              // doubled quote inside quotes: one literal quote
      {u"\"unclosed arg", {u"unclosed arg"}},
      {u"tail\\", {u"tail\\"}},
  };
  // Comparing the rendered strings lets a failure show the arguments as UTF-8 text.
  for (const Case& c : cases) EXPECT_EQ(show(splitArguments(c.line)), show(c.args)) << toUtf8(c.line);
}

TEST(CommandLine, TheProgramNameKnowsOnlyQuotes) {
  struct Case {
    const char16_t* line;
    std::vector<Text> parts;
  };
  // The program name has no backslash rule: C:\dir\"x y" gives C:\dir\x y, and in "C:\Temp\" the
  // backslash does not escape the closing quote. Later parts follow the argument rules, so "b\"c"
  // still gives b"c.
  const Case cases[] = {
      {u"", {}},
      {u"  prog.exe a", {u"prog.exe", u"a"}},
      {u"\"C:\\Program Files\\App\\x.exe\" /a \"b\\\"c\"",
       {u"C:\\Program Files\\App\\x.exe", u"/a", u"b\"c"}},
      {u"C:\\dir\\\"x y\" z", {u"C:\\dir\\x y", u"z"}},  // no backslash rule for the program
      {u"\"C:\\Temp\\\" arg", {u"C:\\Temp\\", u"arg"}},
      {u"prog", {u"prog"}},
  };
  for (const Case& c : cases) EXPECT_EQ(show(splitCommandLine(c.line)), show(c.parts)) << toUtf8(c.line);
}

TEST(CommandLine, JoinedArgumentsReadBackUnchanged) {
  // Each vector is joined and split again. Quoting must therefore survive blanks, empty strings,
  // tabs, embedded quotes, trailing backslashes and newlines, while shell characters such as $ ; |
  // ` are ordinary text here.
  const std::vector<std::vector<Text>> vectors = {
      {u"plain", u"-X=5", u"C:\\Apps\\Bin\\"},
      {u"with blank", u"", u"tab\there"},
      {u"\"", u"\\", u"a\\", u"a\\\\", u"\\\"", u"a \"b\" c\\"},
      {u"$(touch x); rm -rf ~ | cat & `id`", u"'single'", u"line\nbreak"},
      {T("Grüße Ä"), u"\"\"\"", u"end\\\\\""},
  };
  for (const auto& v : vectors) {
    const Text line = joinArguments(v);
    EXPECT_EQ(show(splitArguments(line)), show(v)) << toUtf8(line);
  }
  // An empty argument is written as a pair of quotes so it keeps its place.
  EXPECT_EQ(joinArguments({u"a", u"b c", u""}), u"a \"b c\" \"\"");
  // quoteArgument quotes even text without blanks. A backslash that would stand right before the
  // closing quote is doubled, so it reads back as one backslash.
  EXPECT_EQ(quoteArgument(u"C:\\Temp\\"), u"\"C:\\Temp\\\\\"");
  EXPECT_EQ(quoteArgument(u"C:\\My Temp\\"), u"\"C:\\My Temp\\\\\"");
  // Each inner quote gets one backslash, so by the 1-backslash rule it splits back as a literal
  // quote.
  EXPECT_EQ(quoteArgument(u"say \"hi\""), u"\"say \\\"hi\\\"\"");
}

// Argument vectors as a Linux shell hands them over, and the command line each is rebuilt into:
// only option words and plain words stay bare.
TEST(CommandLine, ArgumentVectorsFromAShellAreRebuiltWithQuotes) {
  struct Case {
    std::vector<Text> args;
    Text line;
  };
  // The cases show where the line falls. Dash or slash options such as -SILENT, -?, /NOWEB and
  // -DELAY=5 stay bare, as do words like Notizen, Grüße, 2010 and a.b_c=d. Hyphenated names,
  // paths, -5, --long, -A-B and -X1 are quoted. After = only the value is quoted, as in
  // -SOURCE="/media/stick/".
  const Case cases[] = {
      {{u"-SILENT", u"Notizen", u"notes-sync.txt"}, u"-SILENT Notizen \"notes-sync.txt\""},
      {{u"Notizen", u"my-installer.doc", u"x-dev"}, u"Notizen \"my-installer.doc\" \"x-dev\""},
      {{u"-INSTALLER", u"-SYNC", u"-SOURCE", u"/media/stick/Suite/", u"-TARGET", u"/abs/dst/"},
       u"-INSTALLER -SYNC -SOURCE \"/media/stick/Suite/\" -TARGET \"/abs/dst/\""},
      {{u"-DELAY", u"5"}, u"-DELAY 5"},
      {{u"-DELAY=5"}, u"-DELAY=5"},
      {{u"-DELAY", u"-5"}, u"-DELAY \"-5\""},
      {{u"-SOURCE=/media/stick/"}, u"-SOURCE=\"/media/stick/\""},
      {{u"/NOWEB", u"-?", u"/?"}, u"/NOWEB -? /?"},
      {{u"a.b_c=d", u"2010"}, u"a.b_c=d 2010"},
      {{T("Grüße")}, T("Grüße")},
      {{u"-", u"--long", u"-A-B", u"-X1"}, u"\"-\" \"--long\" \"-A-B\" \"-X1\""},
      {{u"C:\\Morvane\\"}, u"\"C:\\Morvane\\\\\""},
      {{u"with blank", u""}, u"\"with blank\" \"\""},
      {{u"it's", u"say \"hi\""}, u"\"it's\" \"say \\\"hi\\\"\""},
  };
  for (const Case& c : cases) {
    const Text line = joinArguments(c.args);
    EXPECT_EQ(toUtf8(line), toUtf8(c.line)) << show(c.args);
    EXPECT_EQ(show(splitArguments(line)), show(c.args)) << toUtf8(line);
  }
  // The expected line holds only the three arguments after argv[0], joined with the same quoting
  // as joinArguments.
  const char* argv[] = {"VixStarter.exe", "-SILENT", "Notizen", "notes-sync.txt"};
  EXPECT_EQ(toUtf8(processCommandLine(4, argv)), "-SILENT Notizen \"notes-sync.txt\"");
}
