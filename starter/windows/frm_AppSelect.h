// The application chooser: the user picks the application to start from a list, may give
// start parameters and ask for a desktop shortcut; the caller reads the choice back from
// SELECTION, PARAMETER and LINK once the modal window has closed.
//
// Decisions of this implementation:
// - The members live as long as the object; every showing fills the text box and the check
//   box from PARAMETER and LINK anew, as a reloaded window would. The caller fills lst_App.
// - A line counts as chosen when it is selected; the list's focus mark alone chooses nothing.
// - A dialog script may name a line of lst_App by its full text, by the id it yields (a
//   database line's id, a folder line's name) or by the name it shows.
// - but_Abort and Escape end the process through the terminator given at construction; without
//   one the process ends at once with code 0, its output flushed.
#pragma once

#include <functional>

#include "platform/runtime/Text.h"

#include "platform/forms/Button.h"
#include "platform/forms/CheckBox.h"
#include "platform/forms/Form.h"
#include "platform/forms/Label.h"
#include "platform/forms/ListControls.h"
#include "platform/forms/PictureBox.h"
#include "platform/forms/TextBox.h"

namespace vix::starter {

// The chooser's list: long lines are never cut with an ellipsis nor scrolled sideways, so the
// id behind a database line's blanks stays out of sight; scripts find lines as said above.
class AppList : public forms::ListBox {
 public:
  explicit AppList(QWidget* pParent = nullptr);
  bool scriptSelect(const QString& pItem) override;
};

class frm_AppSelect : public forms::Form {
 public:
  explicit frm_AppSelect(std::function<void()> pEnd = {}, QWidget* pOwner = nullptr);
  ~frm_AppSelect() override;

  Text SELECTION;
  Text PARAMETER;
  bool LINK = false;

  // The id a list line stands for: its last 255 characters without the blanks around them.
  static Text chosenId(const Text& pLine);

  forms::PictureBox* pic_Header;
  forms::Label* lab_Title;
  forms::Label* Label4;
  forms::Label* Label2;
  AppList* lst_App;
  forms::Label* Label3;
  forms::TextBox* txt_Parameters;
  forms::CheckBox* opt_CreateLink;
  forms::PictureBox* Picture2;
  forms::Button* but_Abort;
  forms::Button* but_Help;
  forms::Button* but_OK;

 protected:
  void onLoad() override;
  void onUnload() override;
  void showEvent(QShowEvent* event) override;

 private:
  void hFill();
  void hConfirm();
  void hEnd();

  std::function<void()> end_;
  bool refill_ = false;
};

}  // namespace vix::starter
