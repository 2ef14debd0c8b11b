/*
 * Builds the pending-actions window at full height, with the warning area laid out just above the
 * button bar but hidden. onLoad shortens the window by that area and docks the bar, fills the list
 * from ACTIONS, and on the first ERROR entry shows the warning controls and retry button and grows
 * the window back. Each button sets RETRY or OK and unloads; Ignore also empties ACTIONS.
 * resizeEvent keeps the bar docked to the bottom edge.
 */
#include "starter/windows/frm_AppUpdateNeeded.h"

#include <string>

#include "corelib/cls_String.h"
#include "corelib/cls_StringParse.h"
#include "corelib/cls_StringURL.h"
#include "winui/DialogLook.h"

#include <QResizeEvent>

#include "platform/forms/Controls.h"
#include "platform/forms/Fonts.h"
#include "platform/forms/LayoutCheck.h"
#include "platform/forms/QtText.h"
#include "platform/forms/Twips.h"
#include "platform/forms/Windowless.h"
#include "platform/runtime/Trap.h"
#include "starter/windows/InstallArtwork.h"
#include "starter/windows/StarterForms.h"

namespace vix::starter {

namespace {

// Pixel constants below assume 15 twips per pixel, as this pairing shows.
constexpr int kClientWidth = 625;  // 9375 twips
constexpr int kHeaderHeight = 62;
constexpr int kBarHeight = 45;
constexpr int kMargin = 14;
constexpr int kButtonWidth = 92;
constexpr int kButtonGap = 8;
// The warning area sits right above the bar of the full window, 5 pixels from it.
constexpr int kUsageTop = 306;
constexpr int kUsageHeight = 64;

}  // namespace

frm_AppUpdateNeeded::frm_AppUpdateNeeded(QWidget* pOwner)
    : Form(QStringLiteral("frm_AppUpdateNeeded"), pOwner) {
  // 6300 twips are 420 pixels at that rate, so the bar later sits at 420 - 45 = 375 and the
  // warning area, ending at 306 + 64 = 370, stays 5 pixels above it.
  hToolWindow(*this, QStringLiteral("Update notwendig"), 9375, 6300);

  pic_Header = hHeaderPicture(*this, kClientWidth, kHeaderHeight, QStringLiteral("update-high"));

  lab_Title =
      hFormLabel(*pic_Header, "lab_Title", QStringLiteral("Update notwendig"), QRect(kMargin, 10, 500, 20));
  lab_Title->setFont(forms::font(QStringLiteral("Tahoma"), 9.75, true));
  forms::setForeColor(*lab_Title, QColor(0x1e, 0x1e, 0x1e));
  Label4 = hFormLabel(*pic_Header, "Label4",
                      QStringLiteral("Die folgenden Dateien können jetzt aktualisiert werden."),
                      QRect(kMargin + 14, 33, 500, 18));
  forms::setForeColor(*Label4, QColor(0x40, 0x40, 0x40));

  Label2 = hFormLabel(*this, "Label2", QStringLiteral("Dateien die aktualisiert werden  müssen"),
                      QRect(kMargin, 74, kClientWidth - 2 * kMargin, 16));
  lst_Actions = new forms::ListBox(this);
  forms::nameControl(*lst_Actions, QStringLiteral("lst_Actions"));
  // The list ends at 92 + 204 = 296, ten pixels above the warning area at 306.
  lst_Actions->setGeometry(kMargin, 92, kClientWidth - 2 * kMargin, 204);

  frm_Usage = new forms::Frame(this);
  forms::nameControl(*frm_Usage, QStringLiteral("frm_Usage"));
  frm_Usage->setGeometry(kMargin, kUsageTop, kClientWidth - 2 * kMargin, kUsageHeight);
  forms::setBackColor(*frm_Usage, QColor(0xff, 0xf4, 0xd6));
  // A frame shape, windowless as its warning is: it lies under the warning made after it.
  forms::makeWindowless(*frm_Usage);
  forms::setStacked(*frm_Usage);
  frm_Usage->hide();
  lab_Usage = hFormLabel(
      *this, "lab_Usage",
      QStringLiteral("ACHTUNG: Einige Dateien sind noch in Verwendung durch geöffnete Programme! Schließen "
                     "Sie die geöffneten Programm und klicken Sie auf 'Neu prüfen', damit alle Updates "
                     "installiert werden können. Wenn Sie ohne die Installation der Updates fortfahren kann "
                     "es sein, dass einige Anwendungen möglicherweise nicht korrekt funktionieren."),
      QRect(kMargin + 8, kUsageTop + 6, kClientWidth - 2 * kMargin - 16, kUsageHeight - 12));
  lab_Usage->setWordWrap(true);
  lab_Usage->setUseMnemonic(false);
  forms::setForeColor(*lab_Usage, QColor(0x5c, 0x3c, 0x00));
  lab_Usage->hide();

  Picture2 = new forms::PictureBox(this);
  forms::nameControl(*Picture2, QStringLiteral("Picture2"));
  Picture2->setGeometry(0, height() - kBarHeight, kClientWidth, kBarHeight);
  hPaintButtonBar(Picture2->image());

  // From the right: OK at 625 - 14 - 92 = 519, Ignore at 519 - 8 - 92 = 419, Retry at 319, and the
  // retry symbol 22 pixels left of Retry at 297.
  const int okLeft = kClientWidth - kMargin - kButtonWidth;
  const int ignoreLeft = okLeft - kButtonGap - kButtonWidth;
  const int retryLeft = ignoreLeft - kButtonGap - kButtonWidth;
  but_Abort = hBarButton(*Picture2, "but_Abort", QStringLiteral("&Abbruch"), kMargin);
  pic_Retry = new forms::Image(Picture2);
  forms::nameControl(*pic_Retry, QStringLiteral("pic_Retry"));
  pic_Retry->setGeometry(retryLeft - 22, 14, 16, 16);
  pic_Retry->setStretch(true);
  pic_Retry->setPixmap(hRetrySymbol(16));
  pic_Retry->hide();
  but_Retry = hBarButton(*Picture2, "but_Retry", QStringLiteral("&Neu prüfen"), retryLeft);
  but_Retry->hide();
  but_Ignore = hBarButton(*Picture2, "but_Ignore", QStringLiteral("Ignorieren"), ignoreLeft);
  but_OK = hBarButton(*Picture2, "but_OK", QStringLiteral("&Installieren"), okLeft);
  but_OK->setFont(forms::font(QStringLiteral("Tahoma"), 8.25, true));
  setDefaultButton(but_Retry);
  setCancelButton(but_Abort);

  // Tab runs list, Install, Ignore, Retry, Abort.
  setTabOrder(lst_Actions, but_OK);
  setTabOrder(but_OK, but_Ignore);
  setTabOrder(but_Ignore, but_Retry);
  setTabOrder(but_Retry, but_Abort);

  connect(but_Retry, &forms::Button::clicked, this, [this] {
    RETRY = true;
    unload();
  });
  // Ignoring counts as confirming with nothing to do: OK is set and the list emptied, which the
  // caller copies back.
  connect(but_Ignore, &forms::Button::clicked, this, [this] {
    OK = true;
    ACTIONS.clear();
    unload();
  });
  connect(but_OK, &forms::Button::clicked, this, [this] {
    OK = true;
    unload();
  });
  connect(but_Abort, &forms::Button::clicked, this, [this] {
    OK = false;
    unload();
  });
}

frm_AppUpdateNeeded::~frm_AppUpdateNeeded() = default;

// STRING().PARSE().FIELD splits the entry at "/" into field; the resize lets callers index 1 to 3
// without a bounds check.
std::vector<Text> frm_AppUpdateNeeded::hFields(const Text& pEntry) {
  int32_t count = 0;
  std::vector<Text> field;
  STRING().PARSE().FIELD(pEntry, count, field, u"/");
  // Fields 1 to 3, empty where the entry has fewer.
  if (field.size() < 4) field.resize(4);
  return field;
}

// An ERROR entry becomes the warning form with the file and field 3 as its reason; any other entry
// becomes the update form. Both start with pNumber and " | ".
Text frm_AppUpdateNeeded::listLine(int pNumber, const Text& pEntry) {
  const std::vector<Text> field = hFields(pEntry);
  const Text number = fromUtf8(std::to_string(pNumber));
  // Field 2 goes through the URL helper's FILE before it is shown.
  const Text file = STRING().URL().FILE(field[2]);
  if (field[1] == u"ERROR") return number + u" | WARNNUNG: " + file + u" - " + field[3];
  return number + u" | Aktualisierung: " + file;
}

// The frame's 64 pixels are 960 twips; adding 5 pixels (75 twips) gives 1035 twips, or 69 pixels.
int frm_AppUpdateNeeded::hUsageHeight() const {
  return forms::pixelsFromTwips(forms::heightTwips(*frm_Usage) + 5 * forms::twipsPerPixelY());
}

void frm_AppUpdateNeeded::hDock() {
  Picture2->setGeometry(0, height() - kBarHeight, width(), kBarHeight);
}

void frm_AppUpdateNeeded::onLoad() {
  trap("starter", [&] {
    // 420 - 69 = 351, so the docked bar's top moves to 351 - 45 = 306, exactly kUsageTop, covering
    // the hidden warning area.
    setClientSize(width(), height() - hUsageHeight());
    hDock();
  });
  // The warning area is shown and the window grown once, however many entries are errors.
  bool warned = false;
  for (size_t n = 0; n < ACTIONS.size(); ++n) {
    // Each entry is added inside its own trap call, separate from the resize above.
    trap("starter", [&] {
      lst_Actions->addItem(toQString(listLine(static_cast<int>(n + 1), ACTIONS[n])));
      // The line is added before the error test, so error entries are listed too.
      if (warned || hFields(ACTIONS[n])[1] != u"ERROR") return;
      warned = true;
      for (QWidget* control : std::initializer_list<QWidget*>{but_Retry, pic_Retry, lab_Usage, frm_Usage})
        control->show();
      // Grows by the same 69 pixels the load step took off, so the bar returns to 375.
      setClientSize(width(), height() + hUsageHeight());
      hDock();
    });
  }
}

// Docking also follows width changes, since hDock takes the bar's width from the window.
void frm_AppUpdateNeeded::resizeEvent(QResizeEvent* event) {
  Form::resizeEvent(event);
  hDock();
}

}  // namespace vix::starter
