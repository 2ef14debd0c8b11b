// A program started by a test as a child process: an argument vector (no shell), an
// environment changed for it alone, pipes to its standard input and from its output when asked
// for, and a bound on every wait. A child that outlives its object gets SIGTERM, and SIGKILL
// when it is still there after a short grace.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace vix::testing {

class ChildProcess {
 public:
  // What becomes of one of the standard streams of the child.
  enum class Stream { Inherit, Null, Pipe };

  struct Options {
    std::vector<std::string> arguments;              // after the program itself
    std::map<std::string, std::string> environment;  // set for the child on top of ours
    bool ownEnvironmentOnly = false;                 // the child gets `environment` alone
    std::string folder;                              // its current folder; empty: ours
    Stream input = Stream::Inherit;
    Stream output = Stream::Inherit;
    Stream errors = Stream::Inherit;
    // Further descriptors of ours that the child gets under the given numbers (3 and up),
    // e.g. {{socket, 3}}; ours stay open.
    std::vector<std::pair<int, int>> descriptors;
  };

  static constexpr auto kGrace = std::chrono::seconds(5);

  // Starts pProgram (a path); raises std::runtime_error when it cannot be started.
  explicit ChildProcess(const std::string& pProgram, const Options& pOptions);
  ChildProcess(const std::string& pProgram, const std::vector<std::string>& pArguments);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }

  // True once the child has ended (it is reaped then); never waits.
  bool ended();
  // True when the child ended within the bound; this process's events run meanwhile.
  bool waitForEnd(std::chrono::milliseconds pBound);
  // The same without running events (a plain sleep between looks).
  bool reap(std::chrono::milliseconds pBound);
  // The exit code, 128 + n for signal n; -1 while it runs.
  int exitCode() const { return exit_; }
  // True when the child ended by a signal.
  bool signalled() const { return signalled_; }

  void terminate();
  // SIGTERM, then SIGKILL when it is still running after pBound (exit code 124 then).
  // The exit code.
  int stop(std::chrono::milliseconds pBound);
  // SIGKILL and reaped; the exit code stays -1.
  void kill();

  // Closes the pipe to the child's standard input (its end of input).
  void closeInput();
  // The next line of the piped output without its line end; "" when none comes within the
  // bound or the output ends.
  std::string line(std::chrono::milliseconds pBound);

  // Reads the piped output and errors until both end or the bound passes, then waits for the
  // end for what is left of the bound (at least 100 ms) without running events; a child still
  // there is killed. True when it ended by itself.
  bool collect(std::chrono::milliseconds pBound);
  const std::string& output() const { return output_; }
  const std::string& errors() const { return errors_; }

 private:
  void record(int pStatus);

  pid_t pid_ = -1;
  bool ended_ = false;
  bool signalled_ = false;
  int exit_ = -1;
  int input_ = -1;
  int output_fd_ = -1;
  int errors_fd_ = -1;
  std::string output_;
  std::string errors_;
};

}  // namespace vix::testing
