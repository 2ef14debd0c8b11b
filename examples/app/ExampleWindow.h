// The example program's window: the name and path of its program file, its arguments one per
// line and its working folder, so a person sees what the starter handed over.
//
// The window is shown modally through the dialog host, so a scripted run closes it like any
// other window and never waits for a person.
#pragma once

#include "examples/app/ExampleReport.h"
#include "platform/forms/Button.h"
#include "platform/forms/Form.h"
#include "platform/forms/Label.h"
#include "platform/forms/ListControls.h"
#include "platform/forms/TextBox.h"

namespace vix::example {

class ExampleWindow : public forms::Form {
 public:
  explicit ExampleWindow(const Report& pStart);

  forms::Label* lab_Title;
  forms::Label* lab_ProgramCaption;
  forms::Label* lab_Program;
  forms::TextBox* txt_ProgramPath;
  forms::Label* lab_ArgumentsCaption;
  forms::ListBox* lst_Arguments;
  forms::Label* lab_FolderCaption;
  forms::TextBox* txt_Folder;
  forms::Button* but_Close;
};

// The caption above the argument list: how many arguments there are.
QString argumentsCaption(size_t pCount);

}  // namespace vix::example
