// Several processes on one store: what one commits the others see at once, and concurrent
// writers lose nothing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>

#include "testing/RunProcess.h"
#include "testing/TempStore.h"

using namespace vix;
using namespace vix::registry;
using namespace vix::testing;

namespace {

constexpr auto kChildTimeout = std::chrono::seconds(100);

// The contention tests ask whether writers lose anything while they wait for each other, not
// whether the store answers within its interactive bound: on a machine whose disk is busy
// flushing, one synced commit can take longer than the default two seconds.
StoreOptions patientOptions(const TempStore& store) {
  StoreOptions options = store.options();
  options.busyTimeoutMs = 60000;
  return options;
}

// Forks children that wait at a common start line and then run `body(index)`; its result is
// the child's exit status. Returns every child's status (-1 for one that was killed).
std::vector<int> runChildren(int count, const std::function<int(int)>& body) {
  int gate[2];
  if (::pipe(gate) != 0) return {};
  std::vector<pid_t> pids;
  for (int i = 0; i < count; ++i) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::close(gate[1]);
      char c;
      while (::read(gate[0], &c, 1) < 0 && errno == EINTR) {
      }
      ::_exit(body(i));
    }
    pids.push_back(pid);
  }
  ::close(gate[0]);
  ::close(gate[1]);  // opens the gate: every child's read ends
  std::vector<int> statuses;
  for (pid_t pid : pids) statuses.push_back(pid > 0 ? waitBounded(pid, kChildTimeout) : -1);
  return statuses;
}

// "p0_17": the value name of one writer's value.
Text writerValue(const char* prefix, int child, int i) {
  std::string name(prefix);
  name += std::to_string(child);
  name += '_';
  name += std::to_string(i);
  return fromUtf8(name);
}

std::string readQuitNow(Registry& reg) {
  HKEY key = 0;
  if (reg.createKey(kCurrentUser, u"Software\\Morvane\\Config", &key) != kSuccess) return "(no key)";
  std::string data;
  const int32_t rc = reg.queryValue(key, u"QuitNow", nullptr, &data);
  reg.closeKey(key);
  return rc == kSuccess ? toUtf8(dataText(data)) : "(none)";
}

}  // namespace

TEST(RegistryProcesses, ChildWritesQuitNowAndTheParentsNextReadSeesIt) {
  TempStore store;
  auto reg = store.open();
  ASSERT_EQ(readQuitNow(*reg), "(none)");  // the parent's connection is open and has read

  // A forked child that goes on with the parent's registry object gets its own connection.
  const auto statuses = runChildren(1, [&](int) {
    HKEY key = 0;
    if (reg->createKey(kCurrentUser, u"Software\\Morvane\\Config", &key) != kSuccess) return 2;
    return reg->setValue(key, u"QuitNow", kRegSz, stringData(u"2026-12-15 06:00:00")) == kSuccess ? 0 : 3;
  });
  ASSERT_EQ(statuses, std::vector<int>{0});
  EXPECT_EQ(readQuitNow(*reg), "2026-12-15 06:00:00");

  // Another program (the tool) writes the next stamp.
  const ProcessResult r = runProcess(
      vixregPath(),
      {"add", "HKCU\\Software\\Morvane\\Config", "/v", "QuitNow", "/d", "2026-12-15 06:00:09", "/f"},
      {{"VIX_REGISTRY_DIR", store.dir()}});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(readQuitNow(*reg), "2026-12-15 06:00:09");
}

TEST(RegistryProcesses, TwoWritersOfAThousandValuesEachLoseNone) {
  TempStore store;
  constexpr int kValues = 1000;
  const StoreOptions options = patientOptions(store);
  const auto statuses = runChildren(2, [&](int child) {
    Registry reg(options);
    HKEY key = 0;
    if (reg.createKey(kCurrentUser, u"Software\\Load", &key) != kSuccess) return 2;
    int failures = 0;
    for (int i = 0; i < kValues; ++i) {
      const Text name = writerValue("p", child, i);
      if (reg.setValue(key, name, kRegDword, dwordData(static_cast<uint32_t>(i))) != kSuccess) ++failures;
    }
    return failures == 0 ? 0 : 1;
  });
  EXPECT_EQ(statuses, (std::vector<int>{0, 0}));

  auto reg = store.open();
  HKEY key = 0;
  ASSERT_EQ(reg->openKey(kCurrentUser, u"Software\\Load", &key), kSuccess);
  std::vector<ValueEntry> values;
  ASSERT_EQ(reg->listValues(key, &values), kSuccess);
  EXPECT_EQ(values.size(), 2u * kValues);
  for (int child = 0; child < 2; ++child) {
    for (int i = 0; i < kValues; i += 97) {
      std::string data;
      ASSERT_EQ(reg->queryValue(key, writerValue("P", child, i), nullptr, &data), kSuccess);
      EXPECT_EQ(data, dwordData(static_cast<uint32_t>(i)));
    }
  }
}

TEST(RegistryProcesses, ProcessesStartingAtOnceMakeTheSchemaOnce) {
  TempStore store;
  const StoreOptions options = patientOptions(store);
  constexpr int kChildren = 6;
  const auto statuses = runChildren(kChildren, [&](int child) {
    Registry reg(options);
    HKEY key = 0;
    const Text path = fromUtf8("Software\\Start\\C" + std::to_string(child));
    if (reg.createKey(kCurrentUser, path, &key) != kSuccess) return 2;
    if (reg.createKey(kLocalMachine, u"Software\\Start", &key) != kSuccess) return 3;
    return reg.setValue(key, fromUtf8("c" + std::to_string(child)), kRegSz, stringData(u"x")) == kSuccess ? 0
                                                                                                          : 4;
  });
  EXPECT_EQ(statuses, std::vector<int>(kChildren, 0));
  auto reg = store.open();
  HKEY key = 0;
  ASSERT_EQ(reg->openKey(kCurrentUser, u"Software\\Start", &key), kSuccess);
  std::vector<Text> names;
  ASSERT_EQ(reg->listKeys(key, &names), kSuccess);
  EXPECT_EQ(names.size(), static_cast<size_t>(kChildren));
  std::vector<ValueEntry> values;
  ASSERT_EQ(reg->openKey(kLocalMachine, u"Software\\Start", &key), kSuccess);
  ASSERT_EQ(reg->listValues(key, &values), kSuccess);
  EXPECT_EQ(values.size(), static_cast<size_t>(kChildren));
}
