// The help text against its golden copy, and the version written without leading zeros.
#include "starter/flow/HelpText.h"
#include "version.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace vix;

using namespace vix::starter;

namespace {

// Reads the golden help text as raw bytes, so its CRLF line ends are compared unchanged; a missing
// file yields an empty string, which the first test rejects.
std::string golden() {
  std::ifstream in(std::string(VIX_SOURCE_DIR) + "/starter/tests/help-1.0.175.txt", std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(HelpText, MatchesTheGoldenText) {
  const std::string expected = golden();
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(toUtf8(HelpText::build(1, 0, 175)), expected);
  EXPECT_TRUE(expected.ends_with("Installationsprogramm\r\n\r\n\r\n\r\n"));
}

TEST(HelpText, CarriesTheBuildsVersion) {
  const Text text = HelpText::build();
  const std::string first = toUtf8(text.substr(0, text.find(u"\r\n")));
  EXPECT_EQ(first, "Vix Starter - Version " + std::to_string(VIX_VERSION_MAJOR) + "." +
                       std::to_string(VIX_VERSION_MINOR) + "." + std::to_string(VIX_VERSION_PATCH));
  // Everything from the first CRLF on must match the golden build: 29 is the length of "Vix
  // Starter - Version 1.0.175" (22 + 7), so only the version line may differ.
  EXPECT_EQ(text.substr(text.find(u"\r\n")), HelpText::build(1, 0, 175).substr(29));
}

}  // namespace
