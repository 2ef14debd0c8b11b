// The splash window: the animated logo over a grey background picture, with the three status
// lines of the starter (application, action, file) and a one-line notice at the bottom.
//
// Decisions of this implementation:
// - Loading shows the window, as its load step does: showWindow, line and setLine load it on their
//   first call, and it stays loaded until the process ends.
// - The fixed single border without a caption is a frameless window whose one-pixel edge is
//   part of the background picture: window managers give no thin frame without a title bar.
// - The labels have no border of their own (the runtime's border style 0 is their only form)
//   and let the picture and the animation show through behind their text.
// - The GIF player draws its frames over the whole box (cleared with the back colour), so the
//   background picture shows while no animation is loaded; it is drawn by the program.
// - The close button ends the process through the terminator given at construction; without
//   one the process ends at once with code 0, its output flushed.
#pragma once

#include <functional>
#include <memory>

#include "starter/flow/StarterSplash.h"
#include "starter/flow/StarterVariant.h"
#include "winui/cls_GIFPlayer.h"

#include "platform/forms/Form.h"
#include "platform/forms/Label.h"
#include "platform/forms/PictureBox.h"

namespace vix::starter {

class frm_AppStarter : public forms::Form, public StarterSplash {
 public:
  explicit frm_AppStarter(StarterTraits pTraits, std::function<void()> pEnd = {});
  ~frm_AppStarter() override;

  void showWindow() override;
  Text line(Line pLine) override;
  void setLine(Line pLine, const Text& pText) override;

  forms::PictureBox* pic_Ani;
  forms::PictureBox* but_Close;
  forms::Label* lab_App;
  forms::Label* lab_Action;
  forms::Label* lab_File;
  forms::Label* lab_Status;

  // The notice line's two texts.
  static Text defaultNotice();
  static Text customerNotice();

 protected:
  void onLoad() override;
  void onUnload() override;

 private:
  cls_GIFPlayer& hPlayer();
  forms::Label* hLabel(Line pLine);
  void hClose();

  StarterTraits traits_;
  std::function<void()> end_;
  std::unique_ptr<cls_GIFPlayer> player_;
};

}  // namespace vix::starter
