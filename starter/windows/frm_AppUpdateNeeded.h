// The pending-actions window of the installation check: it lists the actions one check pass
// found and lets the user install them, check again, ignore them or abort; the check reads the
// choice back from RETRY and OK once the modal window has closed.
//
// Decisions of this implementation:
// - ACTIONS holds the check's entries as texts (fields separated by "/"); the caller copies the
//   list in before showing and back afterwards, so that ignoring empties the caller's list.
// - The button bar is docked at the bottom edge, so making the window shorter cuts the warning
//   area off below the list and making it taller shows it again.
// - but_Retry is hidden until an entry is an error; a hidden default button does not answer
//   Enter, so Enter chooses retry only while the warning area shows.
// - The window is made anew for every pass; each button ends it through unload(), the abort
//   included: ending the process is the check's business.
#pragma once

#include <vector>

#include "platform/runtime/Text.h"

#include "platform/forms/Button.h"
#include "platform/forms/Form.h"
#include "platform/forms/Frame.h"
#include "platform/forms/Image.h"
#include "platform/forms/Label.h"
#include "platform/forms/ListControls.h"
#include "platform/forms/PictureBox.h"

namespace vix::starter {

class frm_AppUpdateNeeded : public forms::Form {
 public:
  explicit frm_AppUpdateNeeded(QWidget* pOwner = nullptr);
  ~frm_AppUpdateNeeded() override;

  bool RETRY = false;
  std::vector<Text> ACTIONS;
  bool OK = false;

  // The list line of the entry at the 1-based position pNumber.
  static Text listLine(int pNumber, const Text& pEntry);

  forms::PictureBox* pic_Header;
  forms::Label* lab_Title;
  forms::Label* Label4;
  forms::Label* Label2;
  forms::ListBox* lst_Actions;
  forms::Frame* frm_Usage;
  forms::Label* lab_Usage;
  forms::PictureBox* Picture2;
  forms::Button* but_Abort;
  forms::Image* pic_Retry;
  forms::Button* but_Retry;
  forms::Button* but_Ignore;
  forms::Button* but_OK;

 protected:
  void onLoad() override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // The height of the warning area with its gap, in pixels: what loading cuts off.
  int hUsageHeight() const;
  void hDock();
  static std::vector<Text> hFields(const Text& pEntry);
};

}  // namespace vix::starter
