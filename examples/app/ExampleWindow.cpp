#include "examples/app/ExampleWindow.h"

#include <QFileInfo>

#include "platform/forms/Controls.h"
#include "platform/forms/Fonts.h"

namespace vix::example {

namespace {

constexpr int kWidth = 480;
constexpr int kMargin = 12;
constexpr int kInner = kWidth - 2 * kMargin;

template <typename T>
T* named(T* pControl, const char* pName) {
  forms::nameControl(*pControl, QString::fromLatin1(pName));
  return pControl;
}

forms::Label* caption(QWidget* pOwner, const char* pName, const QString& pText, int pTop) {
  auto* label = named(new forms::Label(pOwner), pName);
  label->setGeometry(kMargin, pTop, kInner, 16);
  label->setFont(forms::font(QStringLiteral("Tahoma"), 8.25, true));
  label->setText(pText);
  return label;
}

forms::TextBox* pathBox(QWidget* pOwner, const char* pName, const std::string& pPath, int pTop) {
  auto* box = named(new forms::TextBox(pOwner), pName);
  box->setGeometry(kMargin, pTop, kInner, 22);
  box->setReadOnly(true);
  box->setText(QString::fromStdString(pPath));
  box->setCursorPosition(0);
  return box;
}

}  // namespace

QString argumentsCaption(size_t pCount) {
  if (pCount == 0) return QStringLiteral("Ohne Aufrufparameter gestartet");
  if (pCount == 1) return QStringLiteral("1 Aufrufparameter:");
  return QStringLiteral("%1 Aufrufparameter (einer je Zeile):").arg(pCount);
}

ExampleWindow::ExampleWindow(const Report& pStart) : Form(QStringLiteral("frm_Example")) {
  const QString program = QString::fromStdString(pStart.program);
  const QString fileName = QFileInfo(program).fileName();
  setWindowTitle(QStringLiteral("Vix Beispielprogramm - ") + fileName);
  setBorder(Border::FixedSingle);
  setStartPosition(StartPosition::CentreScreen);
  setClientSize(kWidth, 392);

  lab_Title = named(new forms::Label(this), "lab_Title");
  lab_Title->setGeometry(kMargin, 10, kInner, 24);
  lab_Title->setFont(forms::font(QStringLiteral("Tahoma"), 12, true));
  lab_Title->setText(QStringLiteral("Beispielprogramm der Vix Suite"));

  lab_ProgramCaption = caption(this, "lab_ProgramCaption", QStringLiteral("Programmdatei:"), 44);
  lab_Program = named(new forms::Label(this), "lab_Program");
  lab_Program->setGeometry(kMargin, 62, kInner, 18);
  lab_Program->setText(fileName);
  txt_ProgramPath = pathBox(this, "txt_ProgramPath", pStart.program, 82);

  lab_ArgumentsCaption =
      caption(this, "lab_ArgumentsCaption", argumentsCaption(pStart.arguments.size()), 116);
  lst_Arguments = named(new forms::ListBox(this), "lst_Arguments");
  lst_Arguments->setGeometry(kMargin, 134, kInner, 150);
  for (const std::string& argument : pStart.arguments)
    lst_Arguments->addItem(QString::fromStdString(argument));

  lab_FolderCaption = caption(this, "lab_FolderCaption", QStringLiteral("Arbeitsordner:"), 296);
  txt_Folder = pathBox(this, "txt_Folder", pStart.folder, 314);

  but_Close = named(new forms::Button(QStringLiteral("&Schließen"), this), "but_Close");
  but_Close->setGeometry(kWidth - kMargin - 100, 352, 100, 28);
  setDefaultButton(but_Close);
  setCancelButton(but_Close);
  connect(but_Close, &forms::Button::clicked, this, [this] { unload(); });
}

}  // namespace vix::example
