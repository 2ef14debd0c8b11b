/*
 * Implements the StarterWindows calls that need no form of their own. Each dialog call makes sure
 * the application exists, then hands the work to a fresh DIALOG() host and returns its answer
 * unchanged. Downloads and progress get a new WindowDownload or ProgressDialog on each call, owned
 * through the returned shared pointer. Ending the process runs the terminator given at
 * construction, if any, before endProcessWith.
 */
#include "starter/windows/ProgramWindows.h"

#include "starter/flow/ProcessEnd.h"
#include "starter/update/WindowDownload.h"
#include "starter/windows/ProgressDialog.h"

#include "files/cls_Time.h"
#include "platform/runtime/Pump.h"
#include "platform/runtime/Variant.h"
#include "winui/cls_Dialog.h"

#include "platform/forms/Application.h"
#include "platform/forms/QtText.h"
#include "platform/forms/SystemMessageBox.h"
#include "starter/windows/frm_AppAdmin.h"
#include "starter/windows/frm_AppSelect.h"
#include "starter/windows/frm_AppStarter.h"

namespace vix::starter {

ProgramWindows::ProgramWindows(std::function<void()> pEnd) : end_(std::move(pEnd)) {}

ProgramWindows::~ProgramWindows() = default;

void ProgramWindows::systemMessage(const Text& pText, bool pErrorIcon) {
  // Every window call starts with ensureApplication, so any of them may come before a form has
  // been made.
  forms::ensureApplication();
  forms::systemMessageBox(toQString(pText), QString(), forms::SystemButtons::Ok,
                          pErrorIcon ? forms::SystemIcon::Critical : forms::SystemIcon::None);
}

int32_t ProgramWindows::message(const Text& pText, int32_t pButton, const Text& pTitle, const Text& pIcon) {
  forms::ensureApplication();
  return DIALOG().MESSAGE(pText, pButton, pTitle, Variant(pIcon));
}

Text ProgramWindows::folder(const Text& pTitle) {
  forms::ensureApplication();
  return DIALOG().FOLDER(pTitle);
}

void ProgramWindows::errorMessage(const Text& pText) {
  forms::ensureApplication();
  DIALOG().ERRMSG(pText);
}

void ProgramWindows::text(const Text& pText, const Text& pTitle) {
  forms::ensureApplication();
  DIALOG().TEXT(pText, pTitle);
}

Text ProgramWindows::inputBox(const Text& pText) {
  forms::ensureApplication();
  return DIALOG().INPBOX(pText);
}

int32_t ProgramWindows::confirm(const Text& pText) {
  forms::ensureApplication();
  return DIALOG().CONFIRM(pText);
}

std::shared_ptr<StarterDownload> ProgramWindows::downloader(StarterContext& prStarter) {
  return std::make_shared<WindowDownload>(prStarter);
}

std::shared_ptr<StarterProgress> ProgramWindows::progress() {
  return std::make_shared<ProgressDialog>();
}

void ProgramWindows::doEvents() {
  pumpEvents();
}

void ProgramWindows::wait(double pSeconds) {
  cls_Time().WAIT(pSeconds, true);
}

void ProgramWindows::endProcess(int pExitCode) {
  // The terminator runs first, and endProcessWith follows, so this call cannot return even if the
  // terminator does.
  if (end_) end_();
  endProcessWith(pExitCode);
}

}  // namespace vix::starter
