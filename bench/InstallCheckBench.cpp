// The installation check's pass over a "Libs\" tree of 2,000 component files that are all
// current (it runs on every start), next to `find` over the same tree.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "BenchFolder.h"
#include "FindYardstick.h"
#include "platform/registry/Registry.h"
#include "starter/check/InstallationCheck.h"
#include "starter/flow/cls_Starter.h"

namespace {

using namespace vix;

using namespace vix::starter;

// Windows that nobody sees: the check pass asks for none when everything is current.
class QuietWindows : public StarterWindows {
 public:
  void systemMessage(const Text&, bool) override {}
  int32_t message(const Text&, int32_t, const Text&, const Text&) override { return 0; }
  Text folder(const Text&) override { return {}; }
  void errorMessage(const Text&) override {}
  void text(const Text&, const Text&) override {}
  Text inputBox(const Text&) override { return {}; }
  int32_t confirm(const Text&) override { return 7; }
  void appSelect(const std::vector<Text>&, AppChoice&) override {}
  UpdateChoice updateNeeded(std::vector<Text>&) override { return {}; }
  void appAdmin() override {}
  std::shared_ptr<StarterDownload> downloader(StarterContext&) override { return nullptr; }
  std::shared_ptr<StarterProgress> progress() override { return nullptr; }
  void doEvents() override {}
  void wait(double) override {}
  [[noreturn]] void endProcess(int) override { std::abort(); }
};

// Libs\Comp00..Comp19\bin\ with 100 libraries each, every one already in the system folder
// with the same time.
class ComponentTree {
 public:
  ComponentTree() : folder_("vix-bench-install") {
    namespace fs = std::filesystem;
    const fs::path suite = fs::path(folder_.path()) / "suite";
    const fs::path system = fs::path(folder_.path()) / "windows" / "System32";
    fs::create_directories(system);
    fs::create_directories(fs::path(folder_.path()) / "registry");
    const auto stamp = fs::file_time_type::clock::now() - std::chrono::hours(48);
    for (int c = 0; c < 20; ++c) {
      const fs::path bin = suite / "Libs" / ("Comp" + std::to_string(100 + c).substr(1)) / "bin";
      fs::create_directories(bin);
      for (int i = 0; i < 100; ++i) {
        const std::string name = "lib" + std::to_string(c) + "_" + std::to_string(i) + ".dll";
        for (const fs::path& file : {bin / name, system / name}) {
          std::ofstream(file) << name;
          fs::last_write_time(file, stamp);
        }
      }
    }
    suite_ = suite.string();
  }
  const std::string& suite() const { return suite_; }
  const std::string& root() const { return folder_.path(); }

 private:
  BenchFolder folder_;
  std::string suite_;
};

ComponentTree& tree() {
  static ComponentTree t;
  return t;
}

void InstallCheckPass2000CurrentFiles(benchmark::State& state) {
  const std::filesystem::path previous = std::filesystem::current_path();
  ::setenv("VIX_WINROOT", (tree().root() + "/windows").c_str(), 1);
  ::setenv("VIX_REGISTRY_DIR", (tree().root() + "/registry").c_str(), 1);
  registry::Registry::resetInstance();
  std::filesystem::current_path(tree().suite());
  QuietWindows windows;
  cls_Starter starter(StarterTraits{}, windows);
  size_t pending = 0;
  for (auto _ : state) {
    const std::vector<Text> actions = InstallationCheck(starter, windows).check();
    pending = actions.size();
    benchmark::DoNotOptimize(actions.data());
  }
  state.counters["pending"] = static_cast<double>(pending);
  std::filesystem::current_path(previous);
  ::unsetenv("VIX_WINROOT");
  ::unsetenv("VIX_REGISTRY_DIR");
  registry::Registry::resetInstance();
}
BENCHMARK(InstallCheckPass2000CurrentFiles)->Unit(benchmark::kMillisecond);

// The yardstick: `find DIR -type f` over the same "Libs\" tree, its output thrown away.
void FindTypeF2000ComponentFiles(benchmark::State& state) {
  const std::string root = tree().suite() + "/Libs";
  runFindTypeF(state, root);
}
BENCHMARK(FindTypeF2000ComponentFiles)->Unit(benchmark::kMillisecond);

}  // namespace
