// Pictures of the real forms for the documentation: what every screenshot program shares, from
// its command line to writing one form's picture as a PNG file.
#pragma once

#include <functional>

#include <QString>

class QWidget;

namespace vix::forms {

class Form;

// Writes pWidget's picture to pFolder/pName.png and reports the file on standard output.
bool writePicture(QWidget& pWidget, const QString& pFolder, const QString& pName);
// Shows pForm without waiting, lets it paint (at most 5 seconds), writes its picture and hides
// it again.
bool saveFormPicture(Form& pForm, const QString& pFolder, const QString& pName);
// The whole program "pProgram [--check] <folder>": the folder made, the forms drawn offscreen,
// pRender writing the pictures into the folder. With --check each picture's window also goes
// through the layout check (LayoutCheck.h), one line "LAYOUT ..." a fault. The exit code: 0
// when every picture was written and no fault was found.
int screenshotMain(int pArgc, char** pArgv, const char* pProgram,
                   const std::function<bool(const QString&)>& pRender);

}  // namespace vix::forms
