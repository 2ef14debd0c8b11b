// The client's half of the discovery without sending anything: the hosts a scan asks and
// which answers give a server address.
#include <gtest/gtest.h>

#include "screenserver/client/cClient.h"

using namespace vix;

using namespace vix::screenserver;

TEST(ClientDiscovery, ScanTargets) {
  const std::vector<Text> targets = cClient::scanTargets(u"10.1.2.3");
  ASSERT_EQ(targets.size(), 254u);
  EXPECT_EQ(targets.front(), u"10.1.2.1");
  EXPECT_EQ(targets[1], u"10.1.2.2");
  EXPECT_EQ(targets[2], u"10.1.2.3") << "the client's own address is asked too";
  EXPECT_EQ(targets.back(), u"10.1.2.254");
  for (size_t i = 0; i < targets.size(); ++i)
    EXPECT_EQ(targets[i], u"10.1.2." + fromUtf8(std::to_string(i + 1)));

  EXPECT_EQ(cClient::scanTargets(u"192.168.1.57").front(), u"192.168.1.1");
  for (const char16_t* bad : {u"", u"10.1.2", u"host.example", u"10.1.2.3.4", u"256.1.2.3"}) {
    SCOPED_TRACE(toUtf8(bad));
    EXPECT_TRUE(cClient::scanTargets(bad).empty());
  }
}

TEST(ClientDiscovery, DottedIpv4) {
  // Leading zeros pass ("010"), but there must be exactly four parts of digits only, each at most
  // 255, with no sign, port, space or empty part.
  for (const char16_t* good : {u"10.0.0.5", u"0.0.0.0", u"255.255.255.255", u"127.0.0.1", u"010.0.0.5"}) {
    EXPECT_TRUE(cClient::dottedIpv4(good)) << toUtf8(good);
  }
  for (const char16_t* bad :
       {u"", u"10.0.0", u"10.0.0.5.", u".10.0.0.5", u"10..0.5", u"10.0.0.256", u"a.b.c.d", u"10.0.0.5 ",
        u"1000.0.0.5", u"PC-HALLE", u"10.0.0.5:80", u"-1.0.0.5"}) {
    EXPECT_FALSE(cClient::dottedIpv4(bad)) << toUtf8(bad);
  }
}

TEST(ClientDiscovery, Answers) {
  struct Case {
    const char* datagram;
    const char16_t* sender;
    const char16_t* address;  // empty: not taken
  };
  // An answer is taken only when it starts with the exact tag and a bar and its second field
  // equals the sender; the fourth field is joined as ":port" only for a number from 1 to 65535
  // other than 80, and otherwise, or when missing, the bare address is kept.
  const Case cases[] = {
      {"LUMSCREENSERVER|10.0.0.5|X|80|4950|1.0.36|", u"10.0.0.5", u"10.0.0.5"},
      {"LUMSCREENSERVER|10.0.0.5|X|8080|4950|1.0.36|", u"10.0.0.5", u"10.0.0.5:8080"},
      {"LUMSCREENSERVER|10.0.0.5|X|65535|4950|1.0.36|", u"10.0.0.5", u"10.0.0.5:65535"},
      // A fourth field that is no port leaves the plain address.
      {"LUMSCREENSERVER|10.0.0.5|X|http|4950|1.0.36|", u"10.0.0.5", u"10.0.0.5"},
      {"LUMSCREENSERVER|10.0.0.5|X|0|4950|1.0.36|", u"10.0.0.5", u"10.0.0.5"},
      {"LUMSCREENSERVER|10.0.0.5|X|65536|4950|1.0.36|", u"10.0.0.5", u"10.0.0.5"},
      {"LUMSCREENSERVER|10.0.0.5", u"10.0.0.5", u"10.0.0.5"},
      // Another host naming a victim or itself under another name.
      {"LUMSCREENSERVER|10.0.0.5|X|80|4950|1.0.36|", u"10.0.0.66", u""},
      {"LUMSCREENSERVER|evil.example|X|80|4950|1.0.36|", u"10.0.0.5", u""},
      {"LUMSCREENSERVER|10.0.0.5:81|X|80|4950|1.0.36|", u"10.0.0.5", u""},
      {"LUMSCREENSERVER|10.0.0.5/x|X|80|4950|1.0.36|", u"10.0.0.5", u""},
      {"LUMSCREENSERVER||X|80|4950|1.0.36|", u"10.0.0.5", u""},
      // Not an answer at all.
      {"LUMSCREENSERVER", u"10.0.0.5", u""},
      {"lumscreenserver|10.0.0.5|X|80|4950|1.0.36|", u"10.0.0.5", u""},
      {" LUMSCREENSERVER|10.0.0.5|X|80|4950|1.0.36|", u"10.0.0.5", u""},
      {"SERVER:DETECT", u"10.0.0.5", u""},
      {"", u"10.0.0.5", u""},
      {"|10.0.0.5|", u"10.0.0.5", u""},
  };
  // Results are compared as Text, so an empty expectation means the answer was refused.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.datagram);
    EXPECT_EQ(cClient::answerAddress(c.datagram, c.sender), Text(c.address));
  }
}
