// A stand-in for the start-up's windows in tests: it records what was shown, answers from a
// list, and ends the "process" by throwing, so a test can see where the start-up stopped.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "starter/tmp_StarterWindows.h"

namespace vix::testing {

struct ProcessEnded {};

class FakeWindows : public tmp_StarterWindows {
 public:
  std::vector<std::string>
      shown;  // "system: ...", "message: ...", "folder: ...", "error: ...", "text TITLE: ..."
  std::deque<int32_t> answers;  // for MESSAGE; 0 when empty
  std::deque<Text> folders;     // for FOLDER; empty (cancel) when none is left

  void SYSTEMMESSAGE(const Text& pText, bool pErrorIcon) override {
    shown.push_back(std::string(pErrorIcon ? "system error: " : "system: ") + toUtf8(pText));
  }
  int32_t MESSAGE(const Text& pText, int32_t pButton, const Text& pTitle, const Text& pIcon) override {
    shown.push_back("message " + std::to_string(pButton) + " " + toUtf8(pTitle) + " " + toUtf8(pIcon) + ": " +
                    toUtf8(pText));
    const int32_t answer = answers.empty() ? 0 : answers.front();
    if (!answers.empty()) answers.pop_front();
    return answer;
  }
  Text FOLDER(const Text& pTitle) override {
    shown.push_back("folder: " + toUtf8(pTitle));
    const Text folder = folders.empty() ? Text() : folders.front();
    if (!folders.empty()) folders.pop_front();
    return folder;
  }
  void ERRMSG(const Text& pText) override { shown.push_back("error: " + toUtf8(pText)); }
  void TEXT(const Text& pText, const Text& pTitle) override {
    shown.push_back("text " + toUtf8(pTitle) + ": " + toUtf8(pText));
  }
  [[noreturn]] void ENDPROCESS() override { throw ProcessEnded{}; }
};

}  // namespace vix::testing
