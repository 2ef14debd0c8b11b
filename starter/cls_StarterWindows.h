// The starter's start-up windows as the program shows them: the system message box for the
// messages that end the start, and the dialog set for the base folder's question, its folder
// choice and its error, and for the help text. Every window goes through the dialog host, so
// a dialog script (or a test's scripted host) answers them.
#pragma once

#include <functional>

#include "starter/tmp_StarterWindows.h"

namespace vix {

class cls_StarterWindows : public tmp_StarterWindows {
 public:
  // pEnd ends the process and must not return; without one the process exits at once with
  // code 0, its output flushed.
  explicit cls_StarterWindows(std::function<void()> pEnd = {});

  void SYSTEMMESSAGE(const Text& pText, bool pErrorIcon) override;
  int32_t MESSAGE(const Text& pText, int32_t pButton, const Text& pTitle, const Text& pIcon) override;
  Text FOLDER(const Text& pTitle) override;
  void ERRMSG(const Text& pText) override;
  void TEXT(const Text& pText, const Text& pTitle) override;
  Text INPBOX(const Text& pText) override;
  int32_t CONFIRM(const Text& pText) override;
  void APPSELECT(const std::vector<Text>& pLines, AppChoice& prChoice) override;
  UpdateChoice UPDATENEEDED(std::vector<Text>& prActions) override;
  void APPADMIN() override;
  void DOEVENTS() override;
  void WAIT(double pSeconds) override;
  [[noreturn]] void ENDPROCESS() override;

 private:
  std::function<void()> end_;
};

}  // namespace vix
