// The main flow's reading of the command line: options before the id, the id and its case,
// quoted documents, the parameters and the delay words after the id.
#include "starter/flow/StarterCommand.h"

#include <gtest/gtest.h>

using namespace vix;

using namespace vix::starter;
using Outcome = StarterCommand::Outcome;

namespace {

// One expected reading of a command line. Fields left at their defaults expect empty document and
// force text, update mode 0, no pre-delay and no flags.
struct Case {
  const char16_t* line;
  const char16_t* id;
  const char16_t* parameters;
  // This is the mode after reading. Each case passes in 0, and the later update word wins.
  // "-NOUPDATE -FULLUPDATE" ends at 1, "-fullupdate /noupdate" ends at -1, and "/showupdateable"
  // gives 3.
  int32_t updateMode = 0;  // starting from 0
  const char16_t* document = u"";
  const char16_t* force = u"";
  double predelay = 0;
  // The letters must appear in the order L, W, P, E, because the loop below builds the actual
  // string in that order.
  const char* flags = "";  // L ink, W ait, P rompt, E xtra
};

// The id comes back with its first letter upper case and the rest lower case, so "DARVEL" becomes
// "Darvel" and "D:\Suite" becomes "D:\suite". A quoted first word becomes the document and sets
// the id to "Autoload". An empty line starts "StartCenter". A value that cannot be read as a
// number, such as "abc" or "2e1345", leaves the pre-delay at 0. After the id, the cases expect
// "-PREDELAY 3 -DELAY 5" to stop at "-DELAY", while "-DELAY 5 -PREDELAY 3" reads both.
TEST(StarterCommand, ReadsOptionsIdAndParameters) {
  const Case cases[] = {
      {u"", u"StartCenter", u""},
      {u"notizen", u"Notizen", u""},
      {u"DARVEL -SERVER x", u"Darvel", u"-SERVER x"},
      {u"-NOUPDATE -FULLUPDATE darvel", u"Darvel", u"", 1},
      {u"-fullupdate /noupdate darvel", u"Darvel", u"", -1},
      {u"-SHOWUPDATEABLE -UPDATECHECK a", u"A", u"", 0},
      {u"/showupdateable a", u"A", u"", 3},
      {u"-LINK -WAIT -PROMPT -EXTRA Notizen a  b ", u"Notizen", u"a  b", 0, u"", u"", 0, "LWPE"},
      {u"-extrapara Notizen", u"Notizen", u"", 0, u"", u"", 0, "E"},
      {u"-FORCE old.exe Notizen -x", u"Notizen", u"-x", 0, u"", u"old.exe"},
      {u"-FORCEEXE old.exe Notizen", u"Notizen", u"", 0, u"", u"old.exe"},
      {u"-FORCE", u"", u"", 0, u"", u""},
      {u"-NOUPDATE", u"", u"", -1},  // no id: the launch ends the process
      {u"-DELAY 5 Notizen", u"Notizen", u""},
      {u"-PREDELAY 2.5 Notizen", u"Notizen", u"", 0, u"", u"", 2.5},
      {u"-PREDELAY abc Notizen", u"Notizen", u"", 0, u"", u"", 0},
      {u"-PREDELAY 2e1345 Notizen", u"Notizen", u"", 0, u"", u"", 0},  // beyond any number
      {u"-PREDELAY  3 Notizen", u"3", u"Notizen"},                     // two blanks: the value word is empty
      {u"-LOCALROOT D:\\Suite Notizen", u"D:\\suite", u"Notizen"},
      {u"-BASEPATHD:\\Suite Notizen", u"Notizen", u""},
      {u"-DEV -DEVELOP -QUIET -SILENT -BASEPATH -LOCALROOT -FORCECHECK Notizen", u"Notizen", u""},
      {u"Notizen -LOCALROOT D:\\Suite", u"Notizen", u"-LOCALROOT D:\\Suite"},
      {u"Notizen -?", u"Notizen", u"-?"},
      {u"autoload", u"Autoload", u""},
      {u"\"D:\\Daten\\Brief an Anna.vxd\"", u"Autoload", u"", 0, u"D:\\Daten\\Brief an Anna.vxd"},
      {u"\"D:\\a.vxd\" -x y", u"Autoload", u"-x y", 0, u"D:\\a.vxd"},
      {u"\"D:\\a.vxd\"glued more", u"Autoload", u"more", 0, u"D:\\a.vxd"},
      {u"-WAIT \"D:\\a.vxd\" p", u"Autoload", u"p", 0, u"D:\\a.vxd", u"", 0, "W"},
      {u"\"D:\\no closing quote p", u"Autoload", u"closing quote p", 0, u""},
      // The delay words right after the id.
      {u"Notizen -DELAYPRE 5 x", u"Notizen", u"x"},
      {u"Notizen -PREDELAY 3 -DELAY 5", u"Notizen", u"-DELAY 5", 0, u"", u"", 3},
      {u"Notizen -DELAY 5 -PREDELAY 3 x", u"Notizen", u"x", 0, u"", u"", 3},
      {u"Notizen /predelay 4", u"Notizen", u"", 0, u"", u"", 4},
      {u"Notizen -PREDELAY 2e1345 x", u"Notizen", u"x", 0, u"", u"", 0},
      {u"Notizen x -DELAY 5", u"Notizen", u"x -DELAY 5"},
      {u"Notizen -DELAY", u"Notizen", u""},
  };
  for (const Case& c : cases) {
    // Names the line under test in every failure message, since all cases share one test.
    SCOPED_TRACE(toUtf8(c.line));
    int32_t mode = 0;
    // read changes the update mode through its reference argument and leaves the rest in the
    // request.
    const auto result = StarterCommand::read(c.line, mode);
    // ASSERT returns from the whole test function, so a case that does not start skips every later
    // case.
    ASSERT_EQ(result.outcome, Outcome::start);
    const StartRequest& r = result.request;
    EXPECT_EQ(toUtf8(r.id), toUtf8(c.id));
    EXPECT_EQ(toUtf8(r.parameters), toUtf8(c.parameters));
    EXPECT_EQ(mode, c.updateMode);
    EXPECT_EQ(toUtf8(r.document), toUtf8(c.document));
    EXPECT_EQ(toUtf8(r.force), toUtf8(c.force));
    EXPECT_DOUBLE_EQ(r.preDelay, c.predelay);
    // Turns the four booleans into letters, so that for example link plus extra compares as "LE".
    const std::string flags =
        std::string(r.link ? "L" : "") + (r.wait ? "W" : "") + (r.prompt ? "P" : "") + (r.extra ? "E" : "");
    EXPECT_EQ(flags, c.flags);
  }
}

// Reading stops at the first help word or unknown option. The unknown option comes back in upper
// case, without its dash or slash. Update words read before the stop still count: "-FULLUPDATE -?
// -NOUPDATE" leaves 1. "-DELAYPRE" is unknown before the id, although it is accepted after it. A
// lone "-" reports an empty option.
TEST(StarterCommand, StopsAtHelpAndAtAnOptionItDoesNotKnow) {
  struct Stop {
    const char16_t* line;
    Outcome outcome;
    const char16_t* option;
    int32_t updateMode;
  };
  const Stop cases[] = {
      {u"-?", Outcome::help, u"", 0},
      {u"/help Notizen", Outcome::help, u"", 0},
      {u"-FULLUPDATE -? -NOUPDATE", Outcome::help, u"", 1},
      {u"-DELAYPRE 5 Notizen", Outcome::unknownOption, u"DELAYPRE", 0},
      {u"-bogus Notizen", Outcome::unknownOption, u"BOGUS", 0},
      {u"-NOUPDATE /x", Outcome::unknownOption, u"X", -1},
      {u"- Notizen", Outcome::unknownOption, u"", 0},
  };
  for (const Stop& c : cases) {
    SCOPED_TRACE(toUtf8(c.line));
    int32_t mode = 0;
    const auto result = StarterCommand::read(c.line, mode);
    EXPECT_EQ(result.outcome, c.outcome);
    EXPECT_EQ(toUtf8(result.option), toUtf8(c.option));
    EXPECT_EQ(mode, c.updateMode);
  }
  // The message embeds the option name in quotes and carries the code E072.
  EXPECT_EQ(
      toUtf8(StarterCommand::unknownMessage(u"BOGUS")),
      "Der Parameter 'BOGUS' wurde nicht verstanden. Benutzen Sie -? um die gültigen Parameter anzeigen zu "
      "lassen! [E072]");
}

}  // namespace
