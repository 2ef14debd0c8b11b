// The missing-rights window of the installation check: the user goes on without the updates,
// gives up, or has the starter started again with administrator rights.
//
// Decisions of this implementation:
// - The restart runs the starter's own executable (the file the system names as the running
//   program, in the starter's own folder) with the process command line unchanged, in the
//   current folder, through restartElevated (Elevation.h); the request's outcome is not looked at.
// - but_Abort, Escape and the restart end the process through the terminator given at
//   construction; without one the process ends at once with code 0, its output flushed.
// - The close box closes the window as but_Ignore does; but_Help does nothing.
// - The decorative pictures (elevateImage, abortImage, ignoreImage) stand beside the three choices.
#pragma once

#include <functional>
#include <string>

#include "platform/forms/Button.h"
#include "platform/forms/Form.h"
#include "platform/forms/Image.h"
#include "platform/forms/Label.h"
#include "platform/forms/PictureBox.h"

namespace vix::starter {

class frm_AppAdmin : public forms::Form {
 public:
  explicit frm_AppAdmin(std::function<void()> pEnd = {}, QWidget* pOwner = nullptr);
  ~frm_AppAdmin() override;

  // The starter's own program file (native): its folder followed by its file name.
  static std::string ownProgram();

  forms::PictureBox* pic_Header;
  forms::Label* lab_Title;
  forms::Label* Label1;
  forms::Image* elevateImage;
  forms::Image* abortImage;
  forms::Image* ignoreImage;
  forms::Button* but_Elevate;
  forms::Button* but_Abort;
  forms::Button* but_Ignore;
  forms::PictureBox* buttonBar;
  forms::Button* but_Help;

 private:
  void hElevate();
  void hEnd();

  std::function<void()> end_;
};

}  // namespace vix::starter
