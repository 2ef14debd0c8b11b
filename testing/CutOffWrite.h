// Leaves a registry store as a writer that was killed in the middle of a large write leaves it:
// with its hot journal beside it. The sqlite3 shell adds rows in one transaction with a page
// cache too small to hold them, so that changed pages reach the file before the commit, and is
// killed (SIGKILL) once the statement has run. The rows are never committed.
#pragma once

#include <sys/stat.h>

#include <chrono>
#include <string>

#include "testing/ChildProcess.h"

namespace vix::testing {

// True when `pStore` has a journal that nobody holds; pcWhy says what went wrong otherwise.
inline bool cutOffWrite(const std::string& pStore, std::string* pcWhy) {
  ChildProcess::Options options;
  // The shell runs the statements, then waits on its open input until it is killed.
  options.arguments = {"-cmd",
                       "PRAGMA cache_size=2; BEGIN IMMEDIATE; WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
                       "SELECT i + 1 FROM n WHERE i < 2000) INSERT INTO vals(key, name, folded, type, data) "
                       "SELECT 1, 'cut' || i, randomblob(16), 1, zeroblob(500) FROM n; SELECT 'cut';",
                       pStore};
  options.input = ChildProcess::Stream::Pipe;
  options.output = ChildProcess::Stream::Pipe;
  options.errors = ChildProcess::Stream::Null;
  try {
    ChildProcess shell("/usr/bin/sqlite3", options);
    if (shell.line(std::chrono::seconds(30)) != "cut") {
      *pcWhy = "the sqlite3 shell did not run the write";
      return false;
    }
    shell.kill();
  } catch (const std::exception& e) {
    *pcWhy = std::string("the sqlite3 shell cannot be started: ") + e.what();
    return false;
  }
  struct stat journal {};
  if (::stat((pStore + "-journal").c_str(), &journal) != 0 || journal.st_size == 0) {
    *pcWhy = "the killed write left no journal";
    return false;
  }
  return true;
}

}  // namespace vix::testing
