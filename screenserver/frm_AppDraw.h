// The annotation window: a fresh screenshot of the toolbar's monitor to draw on with pen,
// circle and rectangle in seven colours, then saved in the day folder or sent to the server.
#pragma once

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>

#include "platform/forms/Form.h"

namespace vix {

class cTools;

// What the program hands the window.
struct frm_AppDrawContext {
  int32_t MODE = 0;                            // 0 server mode, 1 client mode (the send button)
  QPointer<QWidget> TOOLBAR;                   // hidden while the window is open
  QColor TOOLBARCOLOUR = QColor(0, 106, 181);  // the tools panel's back colour
  cTools* TOOLS = nullptr;                     // none: cTools::instance()
  std::function<void(const QImage&)> SEND;     // client mode: cClient.SEND
};

class frm_AppDraw : public forms::Form {
 public:
  explicit frm_AppDraw(frm_AppDrawContext pContext);
  ~frm_AppDraw() override;

  // Loads the window with a new screenshot and shows it, not modal; a shown window stays.
  void SHOW();

 private:
  frm_AppDrawContext context_;
};

}  // namespace vix
