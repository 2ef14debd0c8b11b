// An error that no handler traps: whatever kind of event raised it, the program shows the
// runtime's error box (answered through the dialog script, seen in the dialog log), writes the
// same line to standard error and ends with exit code 1, never through Qt's abort.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/forms/UntrappedError.h"
#include "testing/RunProcess.h"
#include "testing/TestFiles.h"

namespace {

using vix::testing::runProcess;

std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(UntrappedErrorGui, TextOfTheBox) {
  EXPECT_EQ(vix::forms::untrappedErrorText(53, "File not found: libprut1.so").toStdString(),
            "Laufzeitfehler '53':\n\nFile not found: libprut1.so");
}

TEST(UntrappedErrorGui, EveryKindOfHandlerEndsTheProgramWithTheBox) {
  struct Case {
    const char* kind;
    const char* script;  // the answer; empty: no line for the box, which is then closed
    const char* number;
    const char* description;
  };
  const std::string kFileNotFound = "File not found: libprut1.so";
  for (const Case& c : {Case{"start", "system click OK", "53", "File not found: libprut1.so"},
                        Case{"timer", "system click OK", "53", "File not found: libprut1.so"},
                        Case{"click", "system click OK", "53", "File not found: libprut1.so"},
                        Case{"socket", "", "53", "File not found: libprut1.so"},
                        Case{"paint", "system click OK", "53", "File not found: libprut1.so"},
                        Case{"foreign", "system click OK", "51", "Internal error (out of order)"}}) {
    SCOPED_TRACE(c.kind);
    vix::testing::ScratchFolder folder("vix-untrapped");
    const std::string script = folder.at("dialogs.txt");
    std::ofstream(script) << c.script << "\n";
    const std::string log = folder.at("dialogs.log");
    const auto r =
        runProcess(VIX_FORMS_RAISER, {c.kind},
                   {{"QT_QPA_PLATFORM", "offscreen"}, {"VIX_DIALOG_SCRIPT", script}, {"VIX_DIALOG_LOG", log}},
                   std::chrono::seconds(60));
    EXPECT_EQ(r.status, 1) << r.err;
    const std::string line = std::string("Laufzeitfehler '") + c.number + "': " + c.description;
    EXPECT_NE(r.err.find("vix_forms_raiser: " + line + "\n"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("Qt has caught an exception"), std::string::npos) << r.err;
    const std::string box = std::string("system\tvix_forms_raiser\tLaufzeitfehler '") + c.number +
                            "':\\n\\n" + c.description + "\t";
    const std::string shown = readAll(log);
    EXPECT_EQ(shown.rfind(box, 0), 0u) << shown;
    EXPECT_EQ(shown.find('\n'), shown.size() - 1) << "one window only: " << shown;
    if (*c.script) {
      EXPECT_NE(shown.find("click OK"), std::string::npos) << shown;
    }
  }
}

}  // namespace
