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

namespace vix {

StarterUiModule::StarterUiModule(std::string pStamp)
    : stamp_(std::move(pStamp)), library_(FILENAME(stamp_)) {}

std::string StarterUiModule::STAMP() {
  return VIX_STARTER_STAMP;
}

std::string StarterUiModule::FILENAME(const std::string& pStamp) {
  return "libvixstarterui-" + pStamp + ".so";
}

StarterUi* StarterUiModule::UI() {
  if (tried_) return ui_;
  tried_ = true;
  try {
    const auto stampOf = library_.get<StarterUiStampFunction>(kStarterUiStampName);
    const char* stamp = stampOf();
    if (!stamp || stamp_ != stamp) {
      reason_ = library_.fileName() + " carries the stamp \"" + (stamp ? stamp : "") +
                "\", not this starter's \"" + stamp_ + "\"";
    } else if (StarterUi* ui = library_.get<StarterUiOpenFunction>(kStarterUiOpenName)()) {
      ui_ = ui;
    } else {
      reason_ = library_.fileName() + " gave no windows";
    }
  } catch (const VixError& error) {
    reason_ = error.description();
    if (reason_.find(library_.fileName()) == std::string::npos)
      reason_ = library_.fileName() + ": " + reason_;
  }
  if (!ui_) std::fprintf(stderr, "VixStarter: going on without windows: %s\n", reason_.c_str());
  return ui_;
}

StarterWindows* ModuleWindows::windows() {
  StarterUi* ui = module_.UI();
  return ui ? &ui->WINDOWS() : nullptr;
}

void ModuleWindows::hUnshown(const char* pWhat, const Text& pText) {
  std::fprintf(stderr, "VixStarter: %s not shown: %s\n", pWhat, toUtf8(pText).c_str());
}

void ModuleWindows::SYSTEMMESSAGE(const Text& pText, bool pErrorIcon) {
  if (StarterWindows* w = windows()) return w->SYSTEMMESSAGE(pText, pErrorIcon);
  hUnshown("message", pText);
}

int32_t ModuleWindows::MESSAGE(const Text& pText, int32_t pButton, const Text& pTitle, const Text& pIcon) {
  if (StarterWindows* w = windows()) return w->MESSAGE(pText, pButton, pTitle, pIcon);
  hUnshown("message", pText);
  return 0;
}

Text ModuleWindows::FOLDER(const Text& pTitle) {
  if (StarterWindows* w = windows()) return w->FOLDER(pTitle);
  hUnshown("folder choice", pTitle);
  return {};
}

void ModuleWindows::ERRMSG(const Text& pText) {
  if (StarterWindows* w = windows()) return w->ERRMSG(pText);
  hUnshown("error", pText);
}

void ModuleWindows::TEXT(const Text& pText, const Text& pTitle) {
  if (StarterWindows* w = windows()) return w->TEXT(pText, pTitle);
  hUnshown("text", pTitle);
}

Text ModuleWindows::INPBOX(const Text& pText) {
  if (StarterWindows* w = windows()) return w->INPBOX(pText);
  hUnshown("input", pText);
  return {};
}

int32_t ModuleWindows::CONFIRM(const Text& pText) {
  if (StarterWindows* w = windows()) return w->CONFIRM(pText);
  hUnshown("confirmation", pText);
  return 7;
}

void ModuleWindows::APPSELECT(const std::vector<Text>& pLines, AppChoice& prChoice) {
  if (StarterWindows* w = windows()) return w->APPSELECT(pLines, prChoice);
  hUnshown("chooser", Text());
  prChoice.SELECTION.clear();
}

StarterWindows::UpdateChoice ModuleWindows::UPDATENEEDED(std::vector<Text>& prActions) {
  if (StarterWindows* w = windows()) return w->UPDATENEEDED(prActions);
  hUnshown("pending actions", Text());
  return {};
}

void ModuleWindows::APPADMIN() {
  if (StarterWindows* w = windows()) return w->APPADMIN();
  hUnshown("missing rights", Text());
}

std::shared_ptr<StarterDownload> ModuleWindows::DOWNLOADER(tmp_StarterContext& prStarter) {
  if (StarterWindows* w = windows()) return w->DOWNLOADER(prStarter);
  return nullptr;
}

std::shared_ptr<StarterProgress> ModuleWindows::PROGRESS() {
  if (StarterWindows* w = windows()) return w->PROGRESS();
  return nullptr;
}

void ModuleWindows::DOEVENTS() {
  if (StarterUi* ui = module_.LOADED()) return ui->WINDOWS().DOEVENTS();
  pumpEvents();
}

void ModuleWindows::WAIT(double pSeconds) {
  if (StarterUi* ui = module_.LOADED()) return ui->WINDOWS().WAIT(pSeconds);
  cls_Time().WAIT(pSeconds, true);
}

void ModuleWindows::ENDPROCESS() {
  if (StarterUi* ui = module_.LOADED()) ui->WINDOWS().ENDPROCESS();
  endProcessNow();
}

StarterSplash& ModuleWindows::SPLASH(const StarterTraits& pTraits) {
  if (!splash_) splash_ = std::make_unique<Splash>(module_, pTraits);
  return *splash_;
}

void ModuleWindows::Splash::SHOW() {
  if (StarterUi* ui = module_.UI()) ui->SPLASH(traits_).SHOW();
}

Text ModuleWindows::Splash::LINE(Line pLine) {
  if (StarterUi* ui = module_.UI()) return ui->SPLASH(traits_).LINE(pLine);
  const auto found = lines_.find(pLine);
  return found == lines_.end() ? Text() : found->second;
}

void ModuleWindows::Splash::SETLINE(Line pLine, const Text& pText) {
  if (StarterUi* ui = module_.UI()) return ui->SPLASH(traits_).SETLINE(pLine, pText);
  lines_[pLine] = pText;
}

}  // namespace vix
