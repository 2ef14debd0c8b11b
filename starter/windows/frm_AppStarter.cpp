/*
 * Builds the splash window: a grey borderless form whose picture box carries the background, a
 * close box in its corner and four transparent labels positioned in twips. Loading fits the client
 * area to the picture box, applies window transparency through the GUI API, shows the window
 * modeless and starts the GIF player on the picture box; unloading and the close box stop
 * playback. showWindow, line and setLine each call load() first, so whichever is used first builds
 * and shows the window. The close box runs the terminator given at construction, or else ends the
 * process at once.
 */
#include "starter/windows/frm_AppStarter.h"

#include "starter/flow/ProcessEnd.h"
#include "starter/flow/mdl_Startup.h"
#include "winui/cls_APIGUI.h"
#include "winui/services/cls_API.h"

#include "platform/forms/Controls.h"
#include "platform/forms/Fonts.h"
#include "platform/forms/LayoutCheck.h"
#include "platform/forms/QtText.h"
#include "platform/forms/Twips.h"
#include "starter/windows/StarterArtwork.h"

namespace vix::starter {

namespace {

const QColor kGrey(0x80, 0x80, 0x80);
constexpr int32_t kTransparency = 30;
constexpr int32_t kLayeredAlpha = 2;
constexpr int32_t kColorKey = 0xFF00FF;
constexpr const char16_t* kAnimation = u"Libs\\Shared\\resources\\ani\\vixlogo_grey.gif";

// Every splash label is built the same way: twips geometry converted by the forms layer, Tahoma at
// the given point size, centred both ways, transparent and without access-key handling.
forms::Label* makeLabel(QWidget& pParent, const char* pName, double pLeft, double pTop, double pWidth,
                        double pHeight, double pPoints, const QColor& pColour) {
  auto* label = new forms::Label(&pParent);
  forms::nameControl(*label, QString::fromLatin1(pName));
  forms::setTwipsGeometry(*label, pLeft, pTop, pWidth, pHeight);
  label->setFont(forms::font(QStringLiteral("Tahoma"), pPoints));
  label->setTransparent(true);
  label->setUseMnemonic(false);
  label->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
  forms::setForeColor(*label, pColour);
  return label;
}

}  // namespace

frm_AppStarter::frm_AppStarter(StarterTraits pTraits, std::function<void()> pEnd)
    : Form(QStringLiteral("frm_AppStarter")), traits_(pTraits), end_(std::move(pEnd)) {
  setBorder(Border::None);
  setStartPosition(StartPosition::CentreScreen);
  setWindowTitle(QString());
  forms::setBackColor(*this, kGrey);

  pic_Ani = new forms::PictureBox(this);
  forms::nameControl(*pic_Ani, QStringLiteral("pic_Ani"));
  forms::setTwipsGeometry(*pic_Ani, 0, 0, 3855, 3735);
  pic_Ani->setBackColor(kGrey);
  // The background is made once and kept in a local, because the close box's picture below is made
  // from the same image.
  const QImage background = hSplashBackground();
  pic_Ani->setPicture(std::make_shared<forms::Picture>(QPixmap::fromImage(background)));

  but_Close = new forms::PictureBox(pic_Ani);
  forms::nameControl(*but_Close, QStringLiteral("but_Close"));
  forms::setTwipsGeometry(*but_Close, 3480, 60, 300, 300);
  but_Close->setBackColor(kGrey);
  // The close symbol is made from the background and the box's pixel position inside pic_Ani, so
  // the geometry must be set before x() and y() are read here.
  but_Close->setPicture(std::make_shared<forms::Picture>(
      QPixmap::fromImage(hSplashCloseSymbol(background, but_Close->x(), but_Close->y()))));
  but_Close->setCursor(Qt::PointingHandCursor);
  forms::setStacked(*but_Close);
  connect(but_Close, &forms::PictureBox::clicked, this, [this] { hClose(); });

  lab_App = makeLabel(*pic_Ani, "lab_App", 60, 120, 3675, 435, 12, Qt::white);
  lab_Action = makeLabel(*pic_Ani, "lab_Action", 60, 2820, 3675, 315, 9, QColor(0xf4, 0xf4, 0xf4));
  lab_File = makeLabel(*pic_Ani, "lab_File", 60, 3120, 3675, 315, 9.75, QColor(0xe6, 0xe6, 0xe6));
  // The three lines at the bottom share their edge rows, the close box lies in the corner of
  // the application line: transparent labels on the picture, under the close box, which takes
  // the clicks there (labels are windowless).
  forms::setStacked(*lab_File);
  lab_Status = makeLabel(*pic_Ani, "lab_Status", 60, 3420, 3660, 225, 6.75, QColor(0xd2, 0xd2, 0xd2));
  // The application line's text comes from the traits given at construction.
  lab_App->setText(toQString(traits_.splashLabel()));
  lab_Action->setText(QStringLiteral("Gewünschtes Programm wird gesucht"));
  lab_File->setText(QStringLiteral("Bitte warten!"));
  // The notice starts as the default text; onLoad swaps in the customer text when gNixtal is set.
  lab_Status->setText(toQString(defaultNotice()));
}

frm_AppStarter::~frm_AppStarter() = default;

Text frm_AppStarter::defaultNotice() {
  return u"© Morvane · Vix Suite · Alle Rechte vorbehalten";
}

Text frm_AppStarter::customerNotice() {
  return u"Betreut durch Ihren Systempartner";
}

// The player is created on first use; onUnload and hClose check player_ for null, so they do
// nothing to playback when the window was never loaded.
cls_GIFPlayer& frm_AppStarter::hPlayer() {
  if (!player_) player_ = std::make_unique<cls_GIFPlayer>();
  return *player_;
}

void frm_AppStarter::onLoad() {
  // Labels have no border to switch off: step one of the loading holds by itself.
  setClientSize(pic_Ani->width(), pic_Ani->height());
  API().GUI().TRANSPARENCY(static_cast<int32_t>(winId()), kTransparency, kLayeredAlpha, kColorKey);
  // Shown modeless, so the caller keeps running while the splash is on screen.
  showModeless();
  cls_GIFPlayer& player = hPlayer();
  player.CONNECT(pic_Ani);
  player.LOAD(gBasePath + kAnimation, false, true);
  player.PLAY();
  if (gNixtal) lab_Status->setText(toQString(customerNotice()));
}

void frm_AppStarter::onUnload() {
  if (player_) player_->STOPPLAYBACK();
}

// Playback stops before the terminator runs; with no terminator the process ends at once.
void frm_AppStarter::hClose() {
  if (player_) player_->STOPPLAYBACK();
  if (end_) {
    end_();
    return;
  }
  endProcessNow();
}

void frm_AppStarter::showWindow() {
  load();
}

// Maps each of the three lines to its label; lab_Status has no Line value and is set only by the
// constructor and onLoad.
forms::Label* frm_AppStarter::hLabel(Line pLine) {
  switch (pLine) {
    case Line::app:
      return lab_App;
    case Line::action:
      return lab_Action;
    case Line::file:
      return lab_File;
  }
  // Reached only for a value outside the three enumerators; it falls back to the application line.
  return lab_App;
}

// Loads first, so reading a line of a splash that was never shown shows it.
Text frm_AppStarter::line(Line pLine) {
  load();
  return toText(hLabel(pLine)->text());
}

void frm_AppStarter::setLine(Line pLine, const Text& pText) {
  load();
  hLabel(pLine)->setText(toQString(pText));
}

}  // namespace vix::starter
