// The yardstick of the folder-walking benchmarks: `find ROOT -type f` as a process, its output
// thrown away, once per iteration.
#pragma once

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <string>

extern char** environ;

inline void runFindTypeF(benchmark::State& state, const std::string& root) {
  for (auto _ : state) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    char* const argv[] = {const_cast<char*>("find"), const_cast<char*>(root.c_str()),
                          const_cast<char*>("-type"), const_cast<char*>("f"), nullptr};
    pid_t pid = 0;
    const int started = posix_spawnp(&pid, "find", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) {
      state.SkipWithError("find cannot be started");
      break;
    }
    int status = 0;
    waitpid(pid, &status, 0);
  }
}
