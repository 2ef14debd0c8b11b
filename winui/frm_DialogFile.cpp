/*
 * Builds the file dialog form in code and connects its controls to a DialogFileModel. The model
 * holds the dialog logic and talks back through the DialogFileView interface that this form
 * implements. The constructor places the labels and controls in twips, sets OK as the default
 * button and Abbruch as the cancel button, and forwards control events to the model. The CONNECT
 * block is made on first use and passed to the model, which reads the caller's settings there and
 * writes the result back.
 */
#include "winui/frm_DialogFile.h"

#include <QApplication>

#include "platform/forms/Button.h"
#include "platform/forms/Controls.h"
#include "platform/forms/DriveListBox.h"
#include "platform/forms/FileListBox.h"
#include "platform/forms/FolderListBox.h"
#include "platform/forms/Fonts.h"
#include "platform/forms/Label.h"
#include "platform/forms/ListControls.h"
#include "platform/forms/QtText.h"
#include "platform/forms/TextBox.h"
#include "platform/forms/Twips.h"
#include "winui/cls_Dialog.h"

namespace vix {

namespace {

forms::Label* hLabel(QWidget* pParent, const char* pText, double pLeft, double pTop, bool pBold = false) {
  auto* label = new forms::Label(pParent);
  label->setText(QString::fromUtf8(pText));
  // A bold label uses Tahoma at 8.25 points; every label gets a fixed 3000 by 240 twips box.
  if (pBold) label->setFont(forms::font(QStringLiteral("Tahoma"), 8.25, true));
  forms::setTwipsGeometry(*label, pLeft, pTop, 3000, 240);
  return label;
}

template <typename Control>
Control* hPlace(Control* pControl, const char* pName, double pLeft, double pTop, double pWidth,
                double pHeight) {
  // hPlace names the control and sets its geometry, then returns the same pointer, so creating,
  // placing and storing a control fit in one expression.
  forms::nameControl(*pControl, QString::fromLatin1(pName));
  forms::setTwipsGeometry(*pControl, pLeft, pTop, pWidth, pHeight);
  return pControl;
}

}  // namespace

frm_DialogFile::frm_DialogFile(QWidget* pOwner) : forms::Form(QStringLiteral("frm_DialogFile"), pOwner) {
  setBorder(Border::FixedDialog);
  setStartPosition(StartPosition::CentreScreen);
  setClientSizeTwips(7800, 4350);

  hLabel(this, "Dateiname:", 120, 120, true);
  // Each control is created with this form as its Qt parent, and the parent deletes it with the
  // form.
  txt_File = hPlace(new forms::TextBox(this), "txt_File", 120, 360, 3000, 315);
  hLabel(this, "Dateien:", 120, 780);
  list_File = hPlace(new forms::FileListBox(this), "list_File", 120, 1020, 3000, 2475);
  hLabel(this, "Ordner:", 3300, 120);
  list_Dir = hPlace(new forms::FolderListBox(this), "list_Dir", 3300, 360, 3000, 3135);
  hLabel(this, "Typ:", 120, 3600);
  list_Filter = hPlace(new forms::DropDownList(this), "list_Filter", 120, 3840, 3000, 315);
  hLabel(this, "Laufwerk:", 3300, 3600);
  list_Drive = hPlace(new forms::DriveListBox(this), "list_Drive", 3300, 3840, 3000, 315);

  but_OK = hPlace(new forms::Button(QStringLiteral("&OK"), this), "but_OK", 6480, 360, 1200, 360);
  but_OK->setFont(forms::font(QStringLiteral("Tahoma"), 8.25, true));
  but_Abort = hPlace(new forms::Button(QStringLiteral("&Abbruch"), this), "but_Abort", 6480, 840, 1200, 360);
  but_Help = hPlace(new forms::Button(QStringLiteral("&Hilfe"), this), "but_Help", 6480, 1320, 1200, 360);
  setDefaultButton(but_OK);
  setCancelButton(but_Abort);
  // Tab order runs from the name box to the files, folders, type and drive lists, then to OK.
  setTabOrder(txt_File, list_File);
  setTabOrder(list_File, list_Dir);
  setTabOrder(list_Dir, list_Filter);
  setTabOrder(list_Filter, list_Drive);
  setTabOrder(list_Drive, but_OK);

  // The model is built only after the controls exist, because it takes their listings. The event
  // connections follow it, so no handler can run while logic_ is still null.
  logic_ =
      std::make_unique<DialogFileModel>(CONNECT(), static_cast<DialogFileView&>(*this), list_Drive->listing(),
                                        list_Dir->listing(), list_File->listing());
  connect(list_Filter, &forms::DropDownList::clicked, this, [this] {
    // fillingFilter_ keeps the changes made by setFilterItems and setFilterIndex from reaching the
    // model as clicks.
    if (!fillingFilter_) logic_->list_Filter_Click(list_Filter->listIndex());
  });
  connect(list_Dir, &forms::FolderListBox::gotFocus, this, [this] { logic_->list_Dir_GotFocus(); });
  connect(list_Dir, &forms::FolderListBox::lostFocus, this, [this] { logic_->list_Dir_LostFocus(); });
  connect(list_Dir, &forms::FolderListBox::keyPressed, this,
          [this](int pKey) { logic_->list_Dir_KeyPress(pKey); });
  connect(list_File, &forms::FileListBox::clicked, this, [this] { logic_->list_File_Click(); });
  connect(list_File, &forms::FileListBox::doubleClicked, this, [this] { logic_->list_File_DblClick(); });
  connect(but_OK, &QPushButton::clicked, this, [this] { logic_->but_OK_Click(); });
  connect(but_Abort, &QPushButton::clicked, this, [this] { logic_->but_Abort_Click(); });
  connect(but_Help, &QPushButton::clicked, this, [this] { logic_->but_Help_Click(); });
  connect(txt_File, &forms::TextBox::gotFocus, this, [this] { logic_->txt_File_GotFocus(); });
}

frm_DialogFile::~frm_DialogFile() = default;

cls_Connect& frm_DialogFile::CONNECT() {
  if (!connect_) connect_ = std::make_unique<cls_Connect>();
  return *connect_;
}

void frm_DialogFile::txt_File_GotFocus() {
  logic_->txt_File_GotFocus();
}

void frm_DialogFile::onLoad() {
  // The title is taken at load time, so callers set DLG_TITLE before showing the form.
  setWindowTitle(toQString(CONNECT().DLG_TITLE));
  logic_->Form_Load();
}

void frm_DialogFile::onUnload() {
  logic_->Form_Unload();
}

Text frm_DialogFile::nameText() {
  return toText(txt_File->text());
}

void frm_DialogFile::setNameText(const Text& pText) {
  txt_File->setText(toQString(pText));
}

bool frm_DialogFile::nameHasFocus() {
  return QApplication::focusWidget() == txt_File;
}

void frm_DialogFile::focusName() {
  txt_File->setFocus();
  // Focus and select the whole name, so that typing replaces it.
  txt_File->setSelection(0, static_cast<int>(txt_File->text().size()));
}

void frm_DialogFile::setFilterItems(const std::vector<Text>& pItems) {
  fillingFilter_ = true;
  list_Filter->clear();
  for (const Text& item : pItems) list_Filter->addItem(toQString(item));
  // After a refill no entry is selected; the model chooses one through setFilterIndex.
  list_Filter->setListIndex(-1);
  fillingFilter_ = false;
}

void frm_DialogFile::setFilterIndex(int32_t pIndex) {
  fillingFilter_ = true;
  list_Filter->setListIndex(pIndex);
  fillingFilter_ = false;
}

void frm_DialogFile::showError(const Text& pText, const Text& pTitle) {
  // An empty text or title gets ERRMSG's defaults.
  DIALOG().ERRMSG(pText, pTitle, Text());
}

void frm_DialogFile::closeWindow() {
  unload();
}

}  // namespace vix
