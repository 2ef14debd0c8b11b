// A stand-in for the start-up's windows in tests: it records what was shown, answers from a
// list, and ends the "process" by throwing, so a test can see where the start-up stopped.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "starter/flow/StarterWindows.h"
#include "starter/update/WindowDownload.h"
#include "starter/windows/ProgressDialog.h"

namespace vix::testing {
using namespace vix::starter;

struct ProcessEnded {};

class FakeWindows : public StarterWindows {
 public:
  std::vector<std::string>
      shown;  // "system: ...", "message: ...", "folder: ...", "error: ...", "text TITLE: ..."
  std::deque<int32_t> answers;   // for message; 0 when empty
  std::deque<Text> folders;      // for folder; empty (cancel) when none is left
  std::deque<Text> inputs;       // for inputBox; empty (cancel) when none is left
  std::deque<int32_t> confirms;  // for confirm; 6 (yes) when none is left
  // For appSelect: the lines it was given, and the choice it hands back.
  std::vector<Text> chooserLines;
  std::optional<AppChoice> choice;
  std::deque<UpdateChoice> updateChoices;      // for updateNeeded; abort when none is left
  std::vector<std::vector<Text>> updateLists;  // what updateNeeded was shown, pass by pass
  bool ignoreUpdates = false;                  // an OK answer means "ignore" rather than "install"
  int admins = 0;                              // appAdmin calls
  int events = 0;                              // doEvents calls
  double waited = 0;                           // seconds of wait

  void systemMessage(const Text& pText, bool pErrorIcon) override {
    shown.push_back(std::string(pErrorIcon ? "system error: " : "system: ") + toUtf8(pText));
  }
  int32_t message(const Text& pText, int32_t pButton, const Text& pTitle, const Text& pIcon) override {
    shown.push_back("message " + std::to_string(pButton) + " " + toUtf8(pTitle) + " " + toUtf8(pIcon) + ": " +
                    toUtf8(pText));
    const int32_t answer = answers.empty() ? 0 : answers.front();
    if (!answers.empty()) answers.pop_front();
    return answer;
  }
  Text folder(const Text& pTitle) override {
    shown.push_back("folder: " + toUtf8(pTitle));
    const Text folder = folders.empty() ? Text() : folders.front();
    if (!folders.empty()) folders.pop_front();
    return folder;
  }
  void errorMessage(const Text& pText) override { shown.push_back("error: " + toUtf8(pText)); }
  void text(const Text& pText, const Text& pTitle) override {
    shown.push_back("text " + toUtf8(pTitle) + ": " + toUtf8(pText));
  }
  Text inputBox(const Text& pText) override {
    shown.push_back("input: " + toUtf8(pText));
    const Text input = inputs.empty() ? Text() : inputs.front();
    if (!inputs.empty()) inputs.pop_front();
    return input;
  }
  int32_t confirm(const Text& pText) override {
    shown.push_back("confirm: " + toUtf8(pText));
    const int32_t answer = confirms.empty() ? 6 : confirms.front();
    if (!confirms.empty()) confirms.pop_front();
    return answer;
  }
  void appSelect(const std::vector<Text>& pLines, AppChoice& prChoice) override {
    shown.push_back("chooser: " + toUtf8(prChoice.parameter));
    chooserLines = pLines;
    if (choice) prChoice = *choice;
  }
  UpdateChoice updateNeeded(std::vector<Text>& prActions) override {
    updateLists.push_back(prActions);
    const UpdateChoice choice = updateChoices.empty() ? UpdateChoice{} : updateChoices.front();
    if (!updateChoices.empty()) updateChoices.pop_front();
    if (choice.ok && !choice.retry && ignoreUpdates) prActions.clear();
    return choice;
  }
  void appAdmin() override { ++admins; }
  // The program's own download driver and progress dialog, as tests of the update check
  // without a table of their own use them.
  std::shared_ptr<StarterDownload> downloader(StarterContext& prStarter) override {
    return std::make_shared<WindowDownload>(prStarter);
  }
  std::shared_ptr<StarterProgress> progress() override { return std::make_shared<ProgressDialog>(); }
  void doEvents() override { ++events; }
  void wait(double pSeconds) override { waited += pSeconds; }
  [[noreturn]] void endProcess(int pExitCode = 0) override {
    exitCode = pExitCode;
    throw ProcessEnded{};
  }
  int exitCode = -1;  // the code of the last end
};

}  // namespace vix::testing
