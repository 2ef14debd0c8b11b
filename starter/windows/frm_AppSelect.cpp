/*
 * Builds the application chooser and its list. Each list line holds the application's id in its
 * last 255 characters, with blanks pushing the id out of sight; chosenId cuts off that tail and
 * trims it. The form is kept between showings: onLoad, and any showing after onUnload, fill the
 * parameter box and the link check box from PARAMETER and LINK. hConfirm writes SELECTION,
 * PARAMETER and LINK before it unloads, and appSelect reads them once showModal returns.
 */
#include "starter/windows/frm_AppSelect.h"

#include "starter/flow/HelpText.h"
#include "starter/flow/ProcessEnd.h"
#include "winui/DialogLook.h"
#include "winui/cls_Dialog.h"

#include <QLinearGradient>
#include <QPainter>
#include <QShowEvent>
#include <algorithm>

#include "platform/forms/Controls.h"
#include "platform/forms/Fonts.h"
#include "platform/forms/QtText.h"
#include "platform/runtime/Trap.h"
#include "starter/windows/StarterArtwork.h"
#include "starter/windows/StarterForms.h"

namespace vix::starter {

namespace {

constexpr int kIdLength = 255;
// 434 pixels are 6510 twips at 15 twips per pixel; the 6435-twip client height is 429 pixels,
// which kBarTop plus kBarHeight (384 + 45) fill exactly.
constexpr int kClientWidth = 434;  // 6510 twips
constexpr int kHeaderHeight = 62;
constexpr int kBarTop = 384;
constexpr int kBarHeight = 45;  // to the bottom of the 6435-twip client area
constexpr int kMargin = 14;

}  // namespace

AppList::AppList(QWidget* pParent) : ListBox(pParent) {
  // With no eliding and no horizontal scroll bar, the padded id beyond the right edge stays out of
  // sight rather than being shortened or scrolled into view.
  setTextElideMode(Qt::ElideNone);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

bool AppList::scriptSelect(const QString& pItem) {
  // The list box's own matching is tried first; the ids and the visible texts are compared only
  // when it fails.
  if (ListBox::scriptSelect(pItem)) return true;
  if (!isEnabled()) return false;
  QStringList ids;
  QStringList shown;
  for (int i = 0; i < count(); ++i) {
    const Text line = toText(item(i)->text());
    ids << toQString(frm_AppSelect::chosenId(line));
    // The part in sight: what stands before the id and the blanks that push it away.
    const int64_t visible = std::max<int64_t>(0, int64_t(line.size()) - kIdLength);
    shown << toQString(trim(left(line, visible)));
  }
  // Ids are searched before the shown texts, so an item whose id matches wins over one whose
  // visible name matches.
  for (const QStringList* keys : {&ids, &shown}) {
    const int index = forms::findListItem(*keys, pItem);
    if (index >= 0) {
      setCurrentRow(index);
      return true;
    }
  }
  return false;
}

frm_AppSelect::frm_AppSelect(std::function<void()> pEnd, QWidget* pOwner)
    : Form(QStringLiteral("frm_AppSelect"), pOwner), end_(std::move(pEnd)) {
  hToolWindow(*this, QStringLiteral("Applikation wählen"), 6510, 6435);

  pic_Header = hHeaderPicture(*this, kClientWidth, kHeaderHeight, QStringLiteral("system-run"));

  lab_Title =
      hFormLabel(*pic_Header, "lab_Title", QStringLiteral("Applikation wählen"), QRect(kMargin, 10, 340, 20));
  lab_Title->setFont(forms::font(QStringLiteral("Tahoma"), 9.75, true));
  forms::setForeColor(*lab_Title, QColor(0x1e, 0x1e, 0x1e));
  Label4 = hFormLabel(*pic_Header, "Label4",
                      QStringLiteral("Wählen Sie aus, welches Programm Sie starten wollen."),
                      QRect(kMargin + 14, 33, 340, 18));
  forms::setForeColor(*Label4, QColor(0x40, 0x40, 0x40));

  Label2 = hFormLabel(*this, "Label2", QStringLiteral("Gewünschte Applikation:"),
                      QRect(kMargin, 74, kClientWidth - 2 * kMargin, 16));
  lst_App = new AppList(this);
  forms::nameControl(*lst_App, QStringLiteral("lst_App"));
  lst_App->setGeometry(kMargin, 92, kClientWidth - 2 * kMargin, 204);

  Label3 = hFormLabel(*this, "Label3", QStringLiteral("Aufrufparameter:"),
                      QRect(kMargin, 306, kClientWidth - 2 * kMargin, 16));
  txt_Parameters = new forms::TextBox(this);
  forms::nameControl(*txt_Parameters, QStringLiteral("txt_Parameters"));
  txt_Parameters->setGeometry(kMargin, 324, kClientWidth - 2 * kMargin, 22);

  opt_CreateLink = new forms::CheckBox(QStringLiteral("Desktopverknüpfung anlegen"), this);
  forms::nameControl(*opt_CreateLink, QStringLiteral("opt_CreateLink"));
  opt_CreateLink->setGeometry(kMargin, 354, kClientWidth - 2 * kMargin, 20);

  Picture2 = new forms::PictureBox(this);
  forms::nameControl(*Picture2, QStringLiteral("Picture2"));
  Picture2->setGeometry(0, kBarTop, kClientWidth, kBarHeight);
  {
    QImage& bar = Picture2->image();
    QPainter painter(&bar);
    QLinearGradient fall(0, 0, 0, kBarHeight);
    fall.setColorAt(0, QColor(0xec, 0xec, 0xec));
    fall.setColorAt(1, QColor(0xdc, 0xdc, 0xdc));
    painter.fillRect(bar.rect(), fall);
    painter.setPen(QColor(0xb4, 0xb4, 0xb4));
    painter.drawLine(0, 0, kClientWidth, 0);
    painter.setPen(Qt::white);
    painter.drawLine(0, 1, kClientWidth, 1);
  }
  but_Abort = hBarButton(*Picture2, "but_Abort", QStringLiteral("&Abbruch"), kMargin);
  but_Help = hBarButton(*Picture2, "but_Help", QStringLiteral("&Hilfe"), kMargin + 100);
  but_OK = hBarButton(*Picture2, "but_OK", QStringLiteral("&Starten"), kClientWidth - kMargin - 92);
  but_OK->setFont(forms::font(QStringLiteral("Tahoma"), 8.25, true));
  // Enter presses but_OK and Escape presses but_Abort.
  setDefaultButton(but_OK);
  setCancelButton(but_Abort);

  setTabOrder(lst_App, txt_Parameters);
  setTabOrder(txt_Parameters, opt_CreateLink);
  setTabOrder(opt_CreateLink, but_OK);
  setTabOrder(but_OK, but_Help);
  setTabOrder(but_Help, but_Abort);

  connect(but_OK, &forms::Button::clicked, this, [this] { hConfirm(); });
  // A double click confirms as but_OK does, with the same check for an empty selection.
  connect(lst_App, &forms::ListBox::doubleClicked, this, [this] { hConfirm(); });
  connect(but_Abort, &forms::Button::clicked, this, [this] { hEnd(); });
  connect(but_Help, &forms::Button::clicked, this, [] { DIALOG().TEXT(HelpText::build(), u"Info:"); });
}

frm_AppSelect::~frm_AppSelect() = default;

Text frm_AppSelect::chosenId(const Text& pLine) {
  return trim(right(pLine, kIdLength));
}

void frm_AppSelect::hFill() {
  // Each control is set inside its own trap, so a failure on one still lets the other be filled.
  trap("starter", [&] { txt_Parameters->setText(toQString(PARAMETER)); });
  trap("starter", [&] { opt_CreateLink->setValue(LINK ? 1 : 0); });
}

void frm_AppSelect::onLoad() {
  hFill();
}

void frm_AppSelect::onUnload() {
  // Set on unload, so the next non-spontaneous showing refills the controls as a fresh load would.
  refill_ = true;
}

void frm_AppSelect::showEvent(QShowEvent* event) {
  // Spontaneous show events come from the window system, for example when the window is restored,
  // and leave the controls and the focus as they are.
  if (!event->spontaneous()) {
    // A window shown again after it was unloaded is loaded anew.
    if (refill_) hFill();
    refill_ = false;
    lst_App->setFocus(Qt::OtherFocusReason);
  }
  Form::showEvent(event);
}

void frm_AppSelect::hConfirm() {
  trap("starter", [&] {
    const QList<QListWidgetItem*> chosen = lst_App->selectedItems();
    // With nothing selected, SELECTION becomes empty, and the window then stays open below.
    SELECTION = chosen.isEmpty() ? Text() : chosenId(toText(chosen.front()->text()));
  });
  trap("starter", [&] { PARAMETER = toText(txt_Parameters->text()); });
  trap("starter", [&] { LINK = opt_CreateLink->value() != 0; });
  // Only a non-empty id unloads the window; otherwise an error message shows, and the parameter
  // and link are already stored.
  if (!SELECTION.empty()) {
    unload();
    return;
  }
  DIALOG().ERRMSG(u"Wählen Sie erst die gewünschte Applikatin aus der Liste aus!");
}

void frm_AppSelect::hEnd() {
  if (end_) {
    end_();
    return;
  }
  endProcessNow();
}

}  // namespace vix::starter
