// What an installation trusts of the update server: the fourth field of a file line, the keys
// of the machine value UpdateKeys, and the accepted list stamp in the machine hive (or, where
// that store is read-only, in the user's), with the reasons an answer is refused.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <optional>

#include "platform/registry/Registry.h"
#include "platform/updatesign/UpdateSign.h"
#include "starter/tests/UpdateFixture.h"
#include "starter/update/UpdateList.h"
#include "starter/update/UpdateTrust.h"
#include "testing/CutOffWrite.h"

using namespace vix;

using namespace vix::starter;
namespace sign = vix::updatesign;

namespace {

// The hex SHA-256 of "content", the one form the tests expect sha256Of to return.
const std::string kDigest = sign::sha256Hex("content");

// Only the lower-case prefix "sha256:" followed by exactly the digest's length of lower-case hex
// gives the digest. An upper-case prefix, one character too few or too many, upper-case hex, a
// space or another algorithm gives "".
TEST(UpdateList, TheFourthFieldGivesTheDigestOnlyInItsExactForm) {
  const struct {
    std::string field;
    std::string digest;
  } rows[] = {
      {"sha256:" + kDigest, kDigest},
      {"SHA256:" + kDigest, ""},
      {"sha256:" + kDigest.substr(1), ""},
      {"sha256:" + kDigest + "0", ""},
      {"sha256:" + std::string(64, 'A'), ""},
      {"sha256: " + kDigest.substr(1), ""},
      {"sha1:" + kDigest, ""},
      {"", ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.field);
    const UpdateList::Line line =
        UpdateList::splitLine(u"2026-12-01 10:00:00\tApps\\a.txt\t7\t" + fromUtf8(row.field));
    EXPECT_EQ(line.size, u"7");
    EXPECT_EQ(UpdateList::sha256Of(line.digest), row.digest);
  }
  // Fields after the fourth change nothing.
  const UpdateList::Line more = UpdateList::splitLine(u"S\tP\t7\tsha256:" + fromUtf8(kDigest) + u"\tnext");
  EXPECT_EQ(UpdateList::sha256Of(more.digest), kDigest);
}

// The size field as the download takes it: a whole number of bytes from 0 to 2 GiB less one;
// anything else fails its line.
TEST(UpdateList, ASizeIsTakenOnlyWhenTheDownloadCanHoldIt) {
  // A half rounds to the even neighbour (12.5 gives 12, 13.5 gives 14), so 2147483647.5 rounds to
  // 2147483648 and is refused. Empty or non-numeric text gives 0; any negative, too large or
  // out-of-range value gives nullopt.
  const struct {
    const char16_t* field;
    std::optional<int64_t> size;
  } rows[] = {
      {u"0", 0},
      {u"123", 123},
      {u"12.5", 12},
      {u"13.5", 14},
      {u"2147483647", 2147483647},
      {u"2147483647.4", 2147483647},
      {u"", 0},
      {u"abc", 0},
      {u"2147483647.5", std::nullopt},
      {u"2147483648", std::nullopt},
      {u"4294967296", std::nullopt},
      {u"99999999999999999999999", std::nullopt},
      {u"-1", std::nullopt},
      {u"-2147483648", std::nullopt},
      {u"2e1345", std::nullopt},  // beyond the range of a double
      {u"-2e1345", std::nullopt},
      {u"1e-400", 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(toUtf8(row.field));
    EXPECT_EQ(UpdateList::fileSize(row.field), row.size);
  }
}

// Writes update settings under UpdateSource::kConfigKey in a chosen hive and reads the accepted
// stamp back.
class UpdateTrustSandbox : public vix::testing::UpdateSandbox {
 protected:
  void value(registry::HKEY pHive, const Text& pName, uint32_t pType, const std::string& pData) {
    registry::Registry& store = registry::Registry::instance();
    registry::HKEY key = 0;
    ASSERT_EQ(store.createKey(pHive, UpdateSource::kConfigKey, &key), registry::kSuccess);
    ASSERT_EQ(store.setValue(key, pName, pType, pData), registry::kSuccess);
    store.closeKey(key);
  }
  // Stores the lines as one multi-string value, by default in the machine hive.
  void keys(const std::vector<std::string>& pLines, registry::HKEY pHive = registry::kLocalMachine) {
    std::vector<Text> parts;
    for (const std::string& line : pLines) parts.push_back(fromUtf8(line));
    value(pHive, UpdateTrust::kKeysValue, registry::kRegMultiSz, registry::multiStringData(parts));
  }
  void stamp(registry::HKEY pHive, const char16_t* pStamp) {
    value(pHive, UpdateTrust::kStampValue, registry::kRegSz, registry::stringData(pStamp));
  }
  // Returns "-" when the hive has no stamp value.
  std::string stored(int32_t pHive) {
    return toUtf8(REGISTRY().READ().STRINGVAL(
        pHive, Text(UpdateSource::kConfigKey) + UpdateTrust::kStampValue, u"-", 1000));
  }

  // Two fresh key pairs; second_ stands in for a key the trust does not hold.
  const sign::PrivateKey first_ = sign::PrivateKey::generate();
  const sign::PrivateKey second_ = sign::PrivateKey::generate();
};

TEST_F(UpdateTrustSandbox, ReadsTheKeysOfTheMachineHive) {
  // Without an UpdateKeys value the trust is inactive.
  EXPECT_FALSE(UpdateTrust::read().active());
  const std::string a = sign::keyLine({"a", first_.publicKey()});
  const std::string b = sign::keyLine({"b-2", second_.publicKey()});
  const struct {
    const char* name;
    std::vector<std::string> lines;
    bool active;
    std::vector<std::string> ids;
    bool named;  // a line left out is named on standard error
  } rows[] = {
      {"two keys", {a, b}, true, {"a", "b-2"}, false},
      {"a blank line between", {a, "   ", b}, true, {"a", "b-2"}, false},
      {"a broken line among good ones", {a, "b-2 AAAA", b}, true, {"a", "b-2"}, true},
      {"only broken lines", {"nonsense", "x y z"}, true, {}, true},
      {"only blank lines", {" ", "\t"}, false, {}, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    keys(row.lines);
    ::testing::internal::CaptureStderr();
    const UpdateTrust trust = UpdateTrust::read();
    const std::string errors = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(trust.active(), row.active);
    std::vector<std::string> ids;
    for (const sign::TrustedKey& key : trust.keys()) ids.push_back(key.id);
    EXPECT_EQ(ids, row.ids);
    EXPECT_EQ(errors.find("UpdateKeys line left out") != std::string::npos, row.named) << errors;
  }
  // A plain string with one key, or with keys on lines of their own, serves as well.
  value(registry::kLocalMachine, UpdateTrust::kKeysValue, registry::kRegSz,
        registry::stringData(fromUtf8(a)));
  EXPECT_EQ(UpdateTrust::read().keys().size(), 1u);
  value(registry::kLocalMachine, UpdateTrust::kKeysValue, registry::kRegSz,
        registry::stringData(fromUtf8(a + "\r\n" + b + "\n")));
  EXPECT_EQ(UpdateTrust::read().keys().size(), 2u);
}

TEST_F(UpdateTrustSandbox, KeysInTheUsersHiveDoNotCount) {
  // Keys in the user's hive leave the trust inactive; only the machine hive's count.
  keys({sign::keyLine({"a", first_.publicKey()})}, registry::kCurrentUser);
  EXPECT_FALSE(UpdateTrust::read().active());
}

TEST_F(UpdateTrustSandbox, RefusesForTheFirstReasonThatHolds) {
  keys({sign::keyLine({"a", first_.publicKey()})});
  stamp(registry::kLocalMachine, u"2026-12-05 00:00:00");
  const UpdateTrust trust = UpdateTrust::read();
  const std::string body = "URL=https://h/\r\nEXPIRES = 2030-01-01 00:00:00\r\n";
  // "now" lies before the answer's EXPIRES line.
  const int64_t now = *sign::parseUtcStamp("2026-12-16 00:00:00");
  const struct {
    std::string answer;
    const char16_t* listStamp;
    std::string reason;
  } rows[] = {
      {sign::signAnswer(body, first_, "a"), u"2026-12-05 00:00:00", ""},
      {sign::signAnswer(body, first_, "a"), u"2026-12-05 00:00:01", ""},
      {sign::signAnswer(body, first_, "a"), u"2026-12-04 23:59:59",
       "the answer's list stamp 2026-12-04 23:59:59 is older than 2026-12-05 00:00:00, which was accepted "
       "before"},
      {sign::signAnswer(body, first_, "a"), u"", "the answer has no valid list stamp"},
      {sign::signAnswer(body, first_, "a"), u"gestern", "the answer has no valid list stamp"},
      {sign::signAnswer(body, second_, "a"), u"2026-12-06 00:00:00",
       "the signature by key \"a\" does not match the answer"},
      {body, u"2026-12-06 00:00:00", "the answer has no SIGNATURE line"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(toUtf8(row.listStamp));
    EXPECT_EQ(trust.refusal(row.answer, row.listStamp, now), row.reason);
  }
  // At exactly the EXPIRES time the answer counts as expired.
  EXPECT_EQ(trust.refusal(sign::signAnswer(body, first_, "a"), u"2026-12-06 00:00:00",
                          *sign::parseUtcStamp("2030-01-01 00:00:00")),
            "the answer expired at 2030-01-01 00:00:00 UTC");
}

TEST_F(UpdateTrustSandbox, KeepsTheNewestAcceptedStamp) {
  keys({sign::keyLine({"a", first_.publicKey()})});
  UpdateTrust trust = UpdateTrust::read();
  // Nothing has been accepted yet, so the stamp is empty.
  EXPECT_EQ(trust.acceptedStamp(), u"");
  trust.accept(u"2026-12-05 00:00:00");
  EXPECT_EQ(stored(HKEY_LOCAL_MACHINE), "2026-12-05 00:00:00");
  // Older ones, and texts that are no time, leave it.
  for (const char16_t* older : {u"2026-12-04 00:00:00", u"2026-12-05 00:00:00", u"bald", u""}) {
    UpdateTrust again = UpdateTrust::read();
    again.accept(older);
    EXPECT_EQ(stored(HKEY_LOCAL_MACHINE), "2026-12-05 00:00:00");
  }
  // Accepting wrote only to the machine hive; the user's stays absent.
  EXPECT_EQ(stored(HKEY_CURRENT_USER), "-");
  // The newer of the two hives counts.
  stamp(registry::kCurrentUser, u"2026-12-07 00:00:00");
  EXPECT_EQ(UpdateTrust::read().acceptedStamp(), u"2026-12-07 00:00:00");
  stamp(registry::kCurrentUser, u"2026-12-01 00:00:00");
  EXPECT_EQ(UpdateTrust::read().acceptedStamp(), u"2026-12-05 00:00:00");
}

TEST_F(UpdateTrustSandbox, AReadOnlyMachineStoreKeepsTheStampInTheUsersHive) {
  keys({sign::keyLine({"a", first_.publicKey()})});
  stamp(registry::kLocalMachine, u"2026-12-05 00:00:00");
  const std::string machineFile = folder_.at("registry/machine.db");
  // The machine store file is made read-only and the registry reopened, so writes to the machine
  // hive fail.
  ASSERT_EQ(::chmod(machineFile.c_str(), 0444), 0);
  registry::Registry::resetInstance();
  UpdateTrust trust = UpdateTrust::read();
  EXPECT_TRUE(trust.active());
  EXPECT_EQ(trust.acceptedStamp(), u"2026-12-05 00:00:00");
  // accept() then writes the user's hive and leaves the machine's stamp as it was.
  trust.accept(u"2026-12-06 00:00:00");
  EXPECT_EQ(stored(HKEY_LOCAL_MACHINE), "2026-12-05 00:00:00");
  EXPECT_EQ(stored(HKEY_CURRENT_USER), "2026-12-06 00:00:00");
  EXPECT_EQ(UpdateTrust::read().acceptedStamp(), u"2026-12-06 00:00:00");
  ::chmod(machineFile.c_str(), 0644);
  registry::Registry::resetInstance();
}

// Only a value that does not exist asks for nothing; a store that cannot say, or a stamp that is
// none, is a problem, and the trust then counts as asked for.
TEST_F(UpdateTrustSandbox, WhatTheStoreCannotTellIsAProblem) {
  {
    // With no value at all, the trust is inactive and reports no problem.
    const UpdateTrust none = UpdateTrust::read();
    EXPECT_FALSE(none.active());
    EXPECT_EQ(none.problem(), "");
  }
  const std::string machineFile = folder_.at("registry/machine.db");
  keys({sign::keyLine({"a", first_.publicKey()})});
  stamp(registry::kCurrentUser, u"2026-12-05 00:00:00");
  // A valid stamp in the user's hive is no problem.
  EXPECT_EQ(UpdateTrust::read().problem(), "");
  const struct {
    const char* name;
    std::function<void()> spoil;
    std::string problem;
  } rows[] = {
      {"the user's stamp no stamp", [&] { stamp(registry::kCurrentUser, u"bald"); },
       "the user value UpdateAcceptedStamp holds no list stamp: \"bald\""},
      {"the machine store damaged",
       [&] { std::ofstream(machineFile, std::ios::binary | std::ios::trunc) << std::string(4096, 'x'); },
       "the machine store cannot be read ("},
      // A root write cut off mid-commit, read by a process that may not write the store.
      {"a write to the machine store cut off",
       [&] {
         // Reopens the store, empties its file and writes the keys again, so it is valid before
         // the write is cut off.
         registry::Registry::resetInstance();
         std::ofstream(machineFile, std::ios::binary | std::ios::trunc).close();
         keys({sign::keyLine({"a", first_.publicKey()})});
         registry::Registry::resetInstance();
         std::string why;
         // Leaves a write half-done; the chmod then keeps this process from finishing it.
         ASSERT_TRUE(vix::testing::cutOffWrite(machineFile, &why)) << why;
         ::chmod(machineFile.c_str(), 0444);
       },
       "the machine store cannot be read (A write to the registry store " + machineFile +
           " was cut off before it was complete, and this process may not finish it, so the store cannot be "
           "read until a program that may write it opens it again. To finish it now, run \"sudo vixreg query "
           "HKLM\".)"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // In each row the trust counts as active, its problem starts with the row's text, and
    // signatureRefusal and refusal both return that problem unchanged.
    row.spoil();
    const UpdateTrust trust = UpdateTrust::read();
    EXPECT_TRUE(trust.active());
    EXPECT_EQ(trust.problem().rfind(row.problem, 0), 0u) << trust.problem();
    EXPECT_EQ(trust.signatureRefusal("ERR:x", sign::nowSeconds()), trust.problem());
    EXPECT_EQ(trust.refusal("x", u"2026-12-06 00:00:00", sign::nowSeconds()), trust.problem());
    registry::Registry::resetInstance();
    // Reopening the store reports the same problem.
    EXPECT_EQ(UpdateTrust::read().problem().rfind(row.problem, 0), 0u);
    // Restores a valid user stamp before the next spoiling.
    stamp(registry::kCurrentUser, u"2026-12-05 00:00:00");
  }
}

}  // namespace
