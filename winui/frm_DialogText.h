// The text viewer: a caption and a large read-only box that shows a text in the monospace
// font, line breaks as lines; OK (Enter or Escape) closes it and nothing is written back.
#pragma once

#include <memory>

#include "platform/forms/Form.h"
#include "winui/cls_Connect.h"

class QPlainTextEdit;

namespace vix::forms {
class Button;
}

namespace vix {

class frm_DialogText : public forms::Form {
 public:
  explicit frm_DialogText(QWidget* pOwner = nullptr);
  ~frm_DialogText() override;

  // The parameter block, made on first use.
  cls_Connect& CONNECT();

  QPlainTextEdit* txt_Text;
  forms::Button* but_OK;

 protected:
  void onLoad() override;

 private:
  std::unique_ptr<cls_Connect> connect_;
};

}  // namespace vix
