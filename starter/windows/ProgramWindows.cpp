#include "starter/windows/ProgramWindows.h"

#include "starter/flow/ProcessEnd.h"
#include "starter/update/WindowDownload.h"
#include "starter/windows/ProgressDialog.h"

#include "files/cls_Time.h"
#include "platform/runtime/Pump.h"
#include "platform/runtime/Variant.h"
#include "winui/cls_Dialog.h"

#include "platform/forms/Application.h"
#include "platform/forms/SystemMessageBox.h"
#include "starter/windows/frm_AppAdmin.h"
#include "starter/windows/frm_AppSelect.h"
#include "starter/windows/frm_AppStarter.h"

namespace vix {

cls_StarterWindows::cls_StarterWindows(std::function<void()> pEnd) : end_(std::move(pEnd)) {}

cls_StarterWindows::~cls_StarterWindows() = default;

void cls_StarterWindows::SYSTEMMESSAGE(const Text& pText, bool pErrorIcon) {
  forms::ensureApplication();
  forms::systemMessageBox(QString::fromStdU16String(pText), QString(), forms::SystemButtons::Ok,
                          pErrorIcon ? forms::SystemIcon::Critical : forms::SystemIcon::None);
}

int32_t cls_StarterWindows::MESSAGE(const Text& pText, int32_t pButton, const Text& pTitle,
                                    const Text& pIcon) {
  forms::ensureApplication();
  return DIALOG().MESSAGE(pText, pButton, pTitle, Variant(pIcon));
}

Text cls_StarterWindows::FOLDER(const Text& pTitle) {
  forms::ensureApplication();
  return DIALOG().FOLDER(pTitle);
}

void cls_StarterWindows::ERRMSG(const Text& pText) {
  forms::ensureApplication();
  DIALOG().ERRMSG(pText);
}

void cls_StarterWindows::TEXT(const Text& pText, const Text& pTitle) {
  forms::ensureApplication();
  DIALOG().TEXT(pText, pTitle);
}

Text cls_StarterWindows::INPBOX(const Text& pText) {
  forms::ensureApplication();
  return DIALOG().INPBOX(pText);
}

int32_t cls_StarterWindows::CONFIRM(const Text& pText) {
  forms::ensureApplication();
  return DIALOG().CONFIRM(pText);
}

std::shared_ptr<tmp_StarterDownload> cls_StarterWindows::DOWNLOADER(tmp_StarterContext& prStarter) {
  return std::make_shared<cls_StarterDownload>(prStarter);
}

std::shared_ptr<tmp_StarterProgress> cls_StarterWindows::PROGRESS() {
  return std::make_shared<cls_StarterProgress>();
}

void cls_StarterWindows::DOEVENTS() {
  pumpEvents();
}

void cls_StarterWindows::WAIT(double pSeconds) {
  cls_Time().WAIT(pSeconds, true);
}

void cls_StarterWindows::ENDPROCESS() {
  if (end_) end_();
  endProcessNow();
}

}  // namespace vix
