/*
 * Lays out the folder dialog in twips and hands its behaviour to DialogPathModel. Button clicks
 * and key presses in the folder list go straight to the model. The model calls back through the
 * DialogPathView methods here to measure and set the shown folder, ask for a name, show messages
 * and close the window. The model is built in the constructor from CONNECT(), so the block exists
 * before any handler or onLoad runs; onLoad sets the title and then calls the model's Form_Load.
 */
#include "winui/frm_DialogPath.h"

#include <QFontMetrics>

#include "platform/forms/Button.h"
#include "platform/forms/Controls.h"
#include "platform/forms/DriveListBox.h"
#include "platform/forms/FolderListBox.h"
#include "platform/forms/Fonts.h"
#include "platform/forms/Label.h"
#include "platform/forms/QtText.h"
#include "platform/forms/Twips.h"
#include "platform/runtime/Variant.h"
#include "winui/cls_Dialog.h"

namespace vix {

namespace {

// The captions are fixed at 3000 by 240 twips and are given no control name, so they are never
// looked up later.
void hLabel(QWidget* pParent, const char* pText, double pLeft, double pTop) {
  auto* label = new forms::Label(pParent);
  label->setText(QString::fromUtf8(pText));
  forms::setTwipsGeometry(*label, pLeft, pTop, 3000, 240);
}

// Names and places a control in one call and returns it unchanged, so the result can be stored
// directly in a member.
template <typename Control>
Control* hPlace(Control* pControl, const char* pName, double pLeft, double pTop, double pWidth,
                double pHeight) {
  forms::nameControl(*pControl, QString::fromLatin1(pName));
  forms::setTwipsGeometry(*pControl, pLeft, pTop, pWidth, pHeight);
  return pControl;
}

}  // namespace

frm_DialogPath::frm_DialogPath(QWidget* pOwner) : forms::Form(QStringLiteral("frm_DialogPath"), pOwner) {
  setBorder(Border::FixedDialog);
  setStartPosition(StartPosition::CentreScreen);
  setClientSizeTwips(5760, 4560);

  hLabel(this, "Laufwerk:", 120, 120);
  list_Drive = hPlace(new forms::DriveListBox(this), "list_Drive", 120, 360, 4080, 315);
  hLabel(this, "Ordner:", 120, 780);
  list_Dir = hPlace(new forms::FolderListBox(this), "list_Dir", 120, 1020, 4080, 2655);
  hLabel(this, "Gewählter Ordner:", 120, 3780);
  // lab_Current spans almost the whole form width; that width is what currentWidth reports to the
  // model.
  lab_Current = hPlace(new forms::Label(this), "lab_Current", 120, 4020, 5520, 240);

  but_OK = hPlace(new forms::Button(QStringLiteral("&OK"), this), "but_OK", 4440, 360, 1200, 360);
  but_OK->setFont(forms::font(QStringLiteral("Tahoma"), 8.25, true));
  but_Abort = hPlace(new forms::Button(QStringLiteral("&Abbruch"), this), "but_Abort", 4440, 840, 1200, 360);
  but_Create =
      hPlace(new forms::Button(QStringLiteral("&Erstellen"), this), "but_Create", 4440, 1560, 1200, 360);
  but_Help = hPlace(new forms::Button(QStringLiteral("&Hilfe"), this), "but_Help", 4440, 3315, 1200, 360);
  setDefaultButton(but_OK);
  setCancelButton(but_Abort);

  // The cast to the private DialogPathView base is allowed only inside this class, so the model
  // reaches the view methods below only through this reference. It also gets the listings of both
  // lists to read the drive and folder.
  logic_ = std::make_unique<DialogPathModel>(CONNECT(), static_cast<DialogPathView&>(*this),
                                             list_Drive->listing(), list_Dir->listing());
  connect(list_Dir, &forms::FolderListBox::keyPressed, this,
          [this](int pKey) { logic_->list_Dir_KeyPress(pKey); });
  connect(but_Create, &QPushButton::clicked, this, [this] { logic_->but_Create_Click(); });
  connect(but_OK, &QPushButton::clicked, this, [this] { logic_->but_OK_Click(); });
  connect(but_Abort, &QPushButton::clicked, this, [this] { logic_->but_Abort_Click(); });
  connect(but_Help, &QPushButton::clicked, this, [this] { logic_->but_Help_Click(); });
}

frm_DialogPath::~frm_DialogPath() = default;

cls_Connect& frm_DialogPath::CONNECT() {
  if (!connect_) connect_ = std::make_unique<cls_Connect>();
  return *connect_;
}

void frm_DialogPath::onLoad() {
  // The title is prefixed with a single space before DLG_TITLE.
  setWindowTitle(QStringLiteral(" ") + toQString(CONNECT().DLG_TITLE));
  logic_->Form_Load();
}

int32_t frm_DialogPath::currentWidth() {
  return lab_Current->width();
}

// Measures with the form's font, not the label's, in the same pixel units as currentWidth.
int32_t frm_DialogPath::textWidth(const Text& pText) {
  return QFontMetrics(font()).horizontalAdvance(toQString(pText));
}

void frm_DialogPath::setCurrentText(const Text& pText) {
  lab_Current->setText(toQString(pText));
}

// The model's prompts and messages go through the shared DIALOG() object, with the icon name
// wrapped in a Variant and an empty final argument.
Text frm_DialogPath::askText(const Text& pText, const Text& pTitle, const Text& pDefText, const Text& pIcon) {
  return DIALOG().INPBOX(pText, pTitle, pDefText, Variant(pIcon), Text());
}

void frm_DialogPath::showMessage(const Text& pText, int32_t pButton, const Text& pTitle, const Text& pIcon) {
  DIALOG().MESSAGE(pText, pButton, pTitle, Variant(pIcon), Text());
}

void frm_DialogPath::showError(const Text& pText, const Text& pTitle) {
  DIALOG().ERRMSG(pText, pTitle, Text());
}

// Unloading is left to the model's call, so each button's effect on the block is decided in the
// model first.
void frm_DialogPath::closeWindow() {
  unload();
}

}  // namespace vix
