/*
 * Builds the missing-rights window in code and wires its three choices. but_Elevate asks for an
 * elevated restart and then ends the process, but_Abort ends the process, and but_Ignore unloads
 * the window so the caller's modal run returns. The process ends through the terminator in end_,
 * else through endProcessNow. suiteFolder gives the native form of gBasePath, or the current
 * folder when gBasePath is empty or cannot be converted.
 */
#include "starter/windows/frm_AppAdmin.h"

#include <filesystem>
#include <system_error>

#include "platform/runtime/Error.h"
#include "platform/winpath/WinPath.h"
#include "starter/check/Elevation.h"
#include "starter/flow/ProcessEnd.h"
#include "starter/flow/mdl_Startup.h"
#include "winui/DialogLook.h"

#include "platform/forms/Controls.h"
#include "platform/forms/Fonts.h"
#include "platform/forms/IconTheme.h"
#include "platform/runtime/Trap.h"
#include "starter/windows/InstallArtwork.h"
#include "starter/windows/StarterForms.h"

namespace vix::starter {

namespace {

// 421 pixels are 6315 twips at 15 twips per pixel, as 314 are 4710; hToolWindow takes the twips
// and the layout uses the pixels.
constexpr int kClientWidth = 421;   // 6315 twips
constexpr int kClientHeight = 314;  // 4710 twips
constexpr int kHeaderHeight = 62;
constexpr int kBarHeight = 45;
constexpr int kMargin = 14;
constexpr int kChoiceLeft = 72;
constexpr int kChoiceWidth = 310;
constexpr int kChoiceHeight = 32;
constexpr int kIconSize = 22;

// One of the three stacked choices with its picture to the left.
forms::Button* makeChoice(QWidget& pParent, const char* pName, const QString& pCaption, int pTop,
                          forms::Image*& pcPicture, const char* pPictureName, const char* pIcon) {
  auto* button = new forms::Button(pCaption, &pParent);
  forms::nameControl(*button, QString::fromLatin1(pName));
  button->setGeometry(kChoiceLeft, pTop, kChoiceWidth, kChoiceHeight);
  pcPicture = new forms::Image(&pParent);
  forms::nameControl(*pcPicture, QString::fromLatin1(pPictureName));
  // The picture sits 10 pixels left of the button and is centred on it: with a 32-pixel button and
  // a 22-pixel icon it lands at x 40, 5 pixels below the button's top.
  pcPicture->setGeometry(kChoiceLeft - kIconSize - 10, pTop + (kChoiceHeight - kIconSize) / 2, kIconSize,
                         kIconSize);
  pcPicture->setStretch(true);
  pcPicture->setPixmap(forms::themeIcon(QString::fromLatin1(pIcon), kIconSize));
  return button;
}

}  // namespace

frm_AppAdmin::frm_AppAdmin(std::function<void()> pEnd, QWidget* pOwner)
    : Form(QStringLiteral("frm_AppAdmin"), pOwner), end_(std::move(pEnd)) {
  hToolWindow(*this, QStringLiteral("Aktualisierung notwendig"), 6315, 4710);

  pic_Header = hHeaderPicture(*this, kClientWidth, kHeaderHeight, QStringLiteral("dialog-password"));
  lab_Title = hFormLabel(*pic_Header, "lab_Title", QStringLiteral("Aktualisierung notwendig"),
                         QRect(kMargin, 21, 320, 20));
  lab_Title->setFont(forms::font(QStringLiteral("Tahoma"), 9.75, true));
  forms::setForeColor(*lab_Title, QColor(0x1e, 0x1e, 0x1e));

  Label1 = hFormLabel(
      *this, "Label1",
      QStringLiteral("Es liegen Aktualisierungen vor, die derzeit nicht installiert werden können, "
                     "da die passenden Benutzerrechte fehlen. Bitte wählen Sie ein Vorgehen aus:"),
      QRect(kMargin, 74, kClientWidth - 2 * kMargin, 44));
  Label1->setWordWrap(true);

  // The choices stand 40 pixels apart, at 128, 168 and 208, and are each 32 high, so 8 pixels stay
  // between them.
  but_Elevate =
      makeChoice(*this, "but_Elevate", QStringLiteral("Als Administrator anmelden und installieren"), 128,
                 elevateImage, "Image1", "preferences-system-user-sudo");
  but_Elevate->setFont(forms::font(QStringLiteral("Tahoma"), 8.25, true));
  but_Abort = makeChoice(*this, "but_Abort", QStringLiteral("Abbrechen und Programm nicht starten"), 168,
                         abortImage, "Image2", "process-stop");
  but_Ignore = makeChoice(*this, "but_Ignore", QStringLiteral("Update ignorieren und fortfahren"), 208,
                          ignoreImage, "Image3", "go-next");

  buttonBar = new forms::PictureBox(this);
  forms::nameControl(*buttonBar, QStringLiteral("Picture2"));
  buttonBar->setGeometry(0, kClientHeight - kBarHeight, kClientWidth, kBarHeight);
  // The bar is painted once, at construction, into the picture box's image.
  hPaintButtonBar(buttonBar->image());
  but_Help = new forms::Button(QStringLiteral("&Hilfe"), buttonBar);
  forms::nameControl(*but_Help, QStringLiteral("but_Help"));
  but_Help->setGeometry(kMargin, 10, 92, 25);

  // The default button makes Enter pick the elevated restart.
  setDefaultButton(but_Elevate);
  setCancelButton(but_Abort);
  setTabOrder(but_Elevate, but_Abort);
  setTabOrder(but_Abort, but_Ignore);
  setTabOrder(but_Ignore, but_Help);

  connect(but_Elevate, &forms::Button::clicked, this, [this] { hElevate(); });
  connect(but_Abort, &forms::Button::clicked, this, [this] { hEnd(); });
  // Unloading lets showModal in appAdmin return while the process goes on.
  connect(but_Ignore, &forms::Button::clicked, this, [this] { unload(); });
}

frm_AppAdmin::~frm_AppAdmin() = default;

std::string frm_AppAdmin::suiteFolder() {
  if (!gBasePath.empty()) {
    try {
      return winpath::toNative(gBasePath);
    } catch (const VixError&) {
      // a root that the path layer cannot spell: the current folder, which the search made it
    }
  }
  // On failure current_path sets error and yields an empty path, so the result is then an empty
  // string, not an exception.
  std::error_code error;
  return std::filesystem::current_path(error).string();
}

void frm_AppAdmin::hElevate() {
  // Whatever the request does, the process ends.
  trap("starter", [&] { restartElevated(installedStarter(), suiteFolder(), programCommandLine); });
  hEnd();
}

void frm_AppAdmin::hEnd() {
  // With a terminator the process end is its job; endProcessNow is only the fallback.
  if (end_) {
    end_();
    return;
  }
  endProcessNow();
}

}  // namespace vix::starter
