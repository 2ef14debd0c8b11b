// Leak checking for a Qt program that a test runs as a child process: every leak fails the
// child as before, except the bookkeeping Qt's own worker threads sometimes leave behind.
//
// Use: EnvironmentScope env; ignoreQtThreadRemains(env); then start the child.
//
// Qt joins its image pool, accessibility bus and X event reader threads while the program
// ends, and LeakSanitizer now and then still finds the data of such a thread (allocated in the
// QThread constructor) unreferenced. testing/qt-thread-leaks.supp names that constructor.
// Qt Core is built without frame pointers, so only the slow unwinder records a stack that
// reaches it: the child gets that unwinder, which costs it time on each allocation. What every
// sanitized Qt program ignores by itself (fontconfig's caches, Qt's D-Bus thread) is listed in
// platform/forms/Application.cpp.
#pragma once

#include <cstdlib>
#include <string>

#include "testing/TestFiles.h"

namespace vix::testing {

inline void ignoreQtThreadRemains(EnvironmentScope& pEnv) {
  const auto appended = [](const char* pName, const std::string& pOption) {
    const char* now = std::getenv(pName);
    return now && *now ? std::string(now) + ":" + pOption : pOption;
  };
  pEnv.set("ASAN_OPTIONS", appended("ASAN_OPTIONS", "fast_unwind_on_malloc=0"));
  // Quoted: the source folder may hold blanks or colons.
  pEnv.set("LSAN_OPTIONS",
           appended("LSAN_OPTIONS", "suppressions=\"" VIX_SOURCE_DIR "/testing/qt-thread-leaks.supp\""));
}

}  // namespace vix::testing
