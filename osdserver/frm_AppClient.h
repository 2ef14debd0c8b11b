// The test sender "Form1" of VixOSDServer: a command and a data text, sent as one message
// through the OSD client and kept for the next start.
//
// Mended: both texts are read back whole, with a buffer as large as the stored value, so a
// data text longer than 1,000 characters is no longer lost at the next start.
#pragma once

#include <QPlainTextEdit>

#include <functional>

#include "platform/forms/Button.h"
#include "platform/forms/Form.h"
#include "platform/forms/TextBox.h"

namespace vix::osdserver {

class frm_AppClient : public forms::Form {
  Q_OBJECT

 public:
  // pEndProcess ends the whole process once the sender has closed the client and shut the
  // core object down.
  explicit frm_AppClient(std::function<void()> pEndProcess);

  forms::TextBox* txt_Cmd;
  QPlainTextEdit* txt_Data;
  forms::Button* but_Send;

 protected:
  void onLoad() override;
  bool onQueryUnload() override;

 private:
  void but_Send_Click();

  std::function<void()> endProcess_;
};

// The registry values of the sender's texts (current user).
inline constexpr const char16_t* kLastCommandValue = u"Software\\Morvane\\Tools\\OSDCLient\\LastCommand";
inline constexpr const char16_t* kLastDataValue = u"Software\\Morvane\\Tools\\OSDCLient\\LastData";

}  // namespace vix::osdserver
