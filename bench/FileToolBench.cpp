#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "bench/BenchFolder.h"
#include "bench/FindYardstick.h"
#include "files/cls_FileTool.h"
#include "platform/winpath/WinPath.h"

using namespace vix;
namespace fs = std::filesystem;

namespace {

// 50,000 files in 500 folders (20 top folders of 24 subfolders each, 100 files a folder),
// with mixed-case names; made once per run and removed when the run ends.
class Tree {
 public:
  Tree() {
    for (int top = 0; top < 20; ++top) {
      const std::string topFolder = root_ + "/Top" + std::to_string(top);
      fill(topFolder);
      for (int sub = 0; sub < 24; ++sub) fill(topFolder + "/sub" + std::to_string(sub) + "Mixed");
    }
  }
  const std::string& root() const { return root_; }

 private:
  static void fill(const std::string& folder) {
    fs::create_directories(folder);
    for (int i = 0; i < 100; ++i) {
      const std::string name =
          folder + (i % 2 ? "/File" : "/data") + std::to_string(i) + (i % 3 ? ".txt" : ".EXE");
      const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      if (fd >= 0) ::close(fd);
    }
  }
  BenchFolder folder_{"filetool-bench"};
  const std::string& root_ = folder_.path();
};

const Tree& tree() {
  static Tree t;
  return t;
}

void ContentCascade50kFiles(benchmark::State& state) {
  const Text pattern = winpath::toWindows(tree().root()) + u"\\*.*";
  size_t found = 0;
  for (auto _ : state) {
    const std::vector<Text> result = FILETOOL().CONTENT(pattern, false, true, true);
    found = result.size() - 1;
    benchmark::DoNotOptimize(result.data());
  }
  state.counters["files"] = static_cast<double>(found);
}
BENCHMARK(ContentCascade50kFiles)->Unit(benchmark::kMillisecond);

// The yardstick: `find DIR -type f` over the same tree, its output thrown away.
void FindTypeF50kFiles(benchmark::State& state) {
  const std::string root = tree().root();
  runFindTypeF(state, root);
}
BENCHMARK(FindTypeF50kFiles)->Unit(benchmark::kMillisecond);

}  // namespace
