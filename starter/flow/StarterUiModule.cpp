/*
 * Loads the window module on demand and forwards window calls to it, and reports on standard error
 * whenever no window can be shown. StarterUiModule derives the library's file name from the build
 * stamp. ui() tries only once: it checks that the library's exported stamp equals this build's
 * before calling its open function, and it keeps either the object or a reason for failing.
 * ModuleWindows sends each dialog call to the module's windows when ui() yields them; otherwise it
 * writes a "not shown" line and returns a neutral value. doEvents, wait and endProcess ask
 * module_.loaded() instead and fall back to the process's own event pump, timed wait and process
 * end. Splash keeps its lines in a local map while no windows exist.
 */
#include "starter/flow/StarterUiModule.h"

#include <cstdio>
#include <cstring>

#include "files/cls_Time.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/Pump.h"
#include "starter/flow/ProcessEnd.h"

#ifndef VIX_STARTER_STAMP
#error "VIX_STARTER_STAMP names the build's stamp"
#endif

namespace vix::starter {

StarterUiModule::StarterUiModule(std::string pStamp)
    : stamp_(std::move(pStamp)), library_(fileName(stamp_)) {}

std::string StarterUiModule::stamp() {
  return VIX_STARTER_STAMP;
}

std::string StarterUiModule::fileName(const std::string& pStamp) {
  // For example, the stamp "abc" gives "libvixstarterui-abc.so".
  return "libvixstarterui-" + pStamp + ".so";
}

StarterUi* StarterUiModule::ui() {
  // The result of the first attempt is kept. A failed load is never retried, and its reason is
  // printed only once.
  if (tried_) return ui_;
  tried_ = true;
  try {
    const auto stampOf = library_.get<StarterUiStampFunction>(kStarterUiStampName);
    const char* carried = stampOf();
    // A null stamp counts as a mismatch and is shown as empty text in the reason.
    if (!carried || stamp_ != carried) {
      reason_ = library_.fileName() + " carries the stamp \"" + (carried ? carried : "") +
                "\", not this starter's \"" + stamp_ + "\"";
    } else if (StarterUi* opened = library_.get<StarterUiOpenFunction>(kStarterUiOpenName)()) {
      ui_ = opened;
    } else {
      reason_ = library_.fileName() + " gave no windows";
    }
  } catch (const VixError& error) {
    reason_ = error.description();
    // The file name is prefixed only when the error's description lacks it, so it appears exactly
    // once.
    if (reason_.find(library_.fileName()) == std::string::npos)
      reason_ = library_.fileName() + ": " + reason_;
  }
  if (!ui_) std::fprintf(stderr, "VixStarter: going on without windows: %s\n", reason_.c_str());
  return ui_;
}

StarterWindows* ModuleWindows::windows() {
  StarterUi* ui = module_.ui();
  return ui ? &ui->starterWindows() : nullptr;
}

void ModuleWindows::hUnshown(const char* pWhat, const Text& pText) {
  std::fprintf(stderr, "VixStarter: %s not shown: %s\n", pWhat, toUtf8(pText).c_str());
}

void ModuleWindows::systemMessage(const Text& pText, bool pErrorIcon) {
  // The return forwards a void call and skips the fallback; the same pattern is used in every
  // forwarding member below.
  if (StarterWindows* w = windows()) return w->systemMessage(pText, pErrorIcon);
  hUnshown("message", pText);
}

int32_t ModuleWindows::message(const Text& pText, int32_t pButton, const Text& pTitle, const Text& pIcon) {
  if (StarterWindows* w = windows()) return w->message(pText, pButton, pTitle, pIcon);
  hUnshown("message", pText);
  return 0;
}

Text ModuleWindows::folder(const Text& pTitle) {
  if (StarterWindows* w = windows()) return w->folder(pTitle);
  hUnshown("folder choice", pTitle);
  return {};
}

void ModuleWindows::errorMessage(const Text& pText) {
  if (StarterWindows* w = windows()) return w->errorMessage(pText);
  hUnshown("error", pText);
}

void ModuleWindows::text(const Text& pText, const Text& pTitle) {
  if (StarterWindows* w = windows()) return w->text(pText, pTitle);
  hUnshown("text", pTitle);
}

Text ModuleWindows::inputBox(const Text& pText) {
  if (StarterWindows* w = windows()) return w->inputBox(pText);
  hUnshown("input", pText);
  return {};
}

int32_t ModuleWindows::confirm(const Text& pText) {
  if (StarterWindows* w = windows()) return w->confirm(pText);
  hUnshown("confirmation", pText);
  return 7;
}

void ModuleWindows::appSelect(const std::vector<Text>& pLines, AppChoice& prChoice) {
  if (StarterWindows* w = windows()) return w->appSelect(pLines, prChoice);
  hUnshown("chooser", Text());
  // The selection is cleared so the caller sees no application chosen.
  prChoice.selection.clear();
}

StarterWindows::UpdateChoice ModuleWindows::updateNeeded(std::vector<Text>& prActions) {
  if (StarterWindows* w = windows()) return w->updateNeeded(prActions);
  hUnshown("pending actions", Text());
  return {};
}

void ModuleWindows::appAdmin() {
  if (StarterWindows* w = windows()) return w->appAdmin();
  hUnshown("missing rights", Text());
}

std::shared_ptr<StarterDownload> ModuleWindows::downloader(StarterContext& prStarter) {
  if (StarterWindows* w = windows()) return w->downloader(prStarter);
  // Unlike the dialog calls, this one writes nothing to standard error; the caller just gets a
  // null pointer.
  return nullptr;
}

std::shared_ptr<StarterProgress> ModuleWindows::progress() {
  if (StarterWindows* w = windows()) return w->progress();
  return nullptr;
}

void ModuleWindows::doEvents() {
  if (StarterUi* ui = module_.loaded()) return ui->starterWindows().doEvents();
  pumpEvents();
}

void ModuleWindows::wait(double pSeconds) {
  if (StarterUi* ui = module_.loaded()) return ui->starterWindows().wait(pSeconds);
  cls_Time().WAIT(pSeconds, true);
}

void ModuleWindows::endProcess(int pExitCode) {
  // The module gets the first chance to end the process; if its call returns, endProcessWith ends
  // it anyway.
  if (StarterUi* ui = module_.loaded()) ui->starterWindows().endProcess(pExitCode);
  endProcessWith(pExitCode);
}

StarterSplash& ModuleWindows::splashWindow(const StarterTraits& pTraits) {
  // The first call's traits are kept, and later calls return the same splash whatever traits they
  // pass.
  if (!splash_) splash_ = std::make_unique<Splash>(module_, pTraits);
  return *splash_;
}

void ModuleWindows::Splash::showWindow() {
  if (StarterUi* ui = module_.ui()) ui->splashWindow(traits_).showWindow();
}

Text ModuleWindows::Splash::line(Line pLine) {
  if (StarterUi* ui = module_.ui()) return ui->splashWindow(traits_).line(pLine);
  // Without windows, a line reads back what setLine stored, and a line that was never set reads as
  // empty text.
  const auto found = lines_.find(pLine);
  return found == lines_.end() ? Text() : found->second;
}

void ModuleWindows::Splash::setLine(Line pLine, const Text& pText) {
  if (StarterUi* ui = module_.ui()) return ui->splashWindow(traits_).setLine(pLine, pText);
  lines_[pLine] = pText;
}

}  // namespace vix::starter
