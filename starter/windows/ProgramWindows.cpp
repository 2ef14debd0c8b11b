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

namespace vix {

ProgramWindows::ProgramWindows(std::function<void()> pEnd) : end_(std::move(pEnd)) {}

ProgramWindows::~ProgramWindows() = default;

void ProgramWindows::SYSTEMMESSAGE(const Text& pText, bool pErrorIcon) {
  forms::ensureApplication();
  forms::systemMessageBox(toQString(pText), QString(), forms::SystemButtons::Ok,
                          pErrorIcon ? forms::SystemIcon::Critical : forms::SystemIcon::None);
}

int32_t ProgramWindows::MESSAGE(const Text& pText, int32_t pButton, const Text& pTitle, const Text& pIcon) {
  forms::ensureApplication();
  return DIALOG().MESSAGE(pText, pButton, pTitle, Variant(pIcon));
}

Text ProgramWindows::FOLDER(const Text& pTitle) {
  forms::ensureApplication();
  return DIALOG().FOLDER(pTitle);
}

void ProgramWindows::ERRMSG(const Text& pText) {
  forms::ensureApplication();
  DIALOG().ERRMSG(pText);
}

void ProgramWindows::TEXT(const Text& pText, const Text& pTitle) {
  forms::ensureApplication();
  DIALOG().TEXT(pText, pTitle);
}

Text ProgramWindows::INPBOX(const Text& pText) {
  forms::ensureApplication();
  return DIALOG().INPBOX(pText);
}

int32_t ProgramWindows::CONFIRM(const Text& pText) {
  forms::ensureApplication();
  return DIALOG().CONFIRM(pText);
}

std::shared_ptr<StarterDownload> ProgramWindows::DOWNLOADER(tmp_StarterContext& prStarter) {
  return std::make_shared<WindowDownload>(prStarter);
}

std::shared_ptr<StarterProgress> ProgramWindows::PROGRESS() {
  return std::make_shared<ProgressDialog>();
}

void ProgramWindows::DOEVENTS() {
  pumpEvents();
}

void ProgramWindows::WAIT(double pSeconds) {
  cls_Time().WAIT(pSeconds, true);
}

void ProgramWindows::ENDPROCESS() {
  if (end_) end_();
  endProcessNow();
}

}  // namespace vix
