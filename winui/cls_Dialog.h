// The dialog root DIALOG: the library's ready-made German dialogs. Each member makes a fresh
// form, fills its CONNECT block, shows it (modally, except PROCESS) and reads the outcome back.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/runtime/Text.h"
#include "platform/runtime/Variant.h"
#include "winui/cls_DialogProcess.h"

namespace vix {

class cls_Dialog {
 public:
  // The code of the clicked button (1 OK, 2 Abbruch, 4 Erneut, 5 Weiter, 6 Ja, 7 Nein), 0 when
  // the window was closed without one. The title "Info" applies only when it is omitted.
  int32_t MESSAGE(const Text& pText, int32_t pButton = 0, const Text& pTitle = u"Info",
                  const Variant& pIcon = Variant(u""), const Text& pHelpPage = {});
  void ERRMSG(const Text& pText = {}, const Text& pTitle = {}, const Text& pHelpPage = {});
  // 3 for "Abbruch", 5 for "Weiter", 4 for anything else.
  int32_t DEBUGGER(const Text& pText = {}, const Text& pTitle = {});
  // The entered text, or "" when the window was not left with OK; errors are trapped.
  Text INPBOX(const Text& pText = {}, const Text& pTitle = {}, const Text& pDefText = {},
              const Variant& pIcon = Variant(u""), const Text& pHelpPage = {});
  Text PASSWORD(const Text& pText = {}, const Text& pTitle = {}, const Text& pDefText = {},
                const Variant& pIcon = Variant(u""), const Text& pHelpPage = {});
  void DONE(const Text& pText = {}, const Text& pTitle = {});
  void QUICKHELP(const Text& pText, const Text& pTitle = {});
  int32_t CONFIRM(const Text& pText = {}, const Text& pTitle = {});
  bool QUIT(const Text& pText = {}, const Text& pTitle = {});
  std::shared_ptr<cls_DialogProcess> PROCESS(const Text& pText, const Text& pTitle,
                                             const Variant& pIcon = Variant(u""), bool pCanAbort = true);

 private:
  Text hInput(bool pPassword, const Text& pText, const Text& pTitle, const Text& pDefText,
              const Variant& pIcon);
};

// The global root, created on first use.
cls_Dialog& DIALOG();

}  // namespace vix
