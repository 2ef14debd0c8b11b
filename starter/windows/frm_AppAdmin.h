// The missing-rights window of the installation check: the user goes on without the updates,
// gives up, or has the starter started again with administrator rights.
//
// Decisions of this implementation:
// - The restart has pkexec run the installed root starter with the hand-over of the suite's
//   folder that this run found (gBasePath) and the process command line unchanged, through
//   restartElevated (Elevation.h): pkexec can bind its prompt only to a program of fixed path,
//   and the elevated run must work on the folder that the prompt names. The request's outcome
//   is not looked at.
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

  // The suite's folder that the restart hands over (native): the root found, else the current
  // folder.
  static std::string suiteFolder();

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
