/*
 * A borderless full-screen window to draw on a fresh screenshot, then save it, send it or drop it.
 * hLoad sizes the window to the toolbar's screen, captures, draws the picture onto a VixDraw
 * surface bound to the window, resets tool, style and colour, hides the toolbar and fills the undo
 * buffer. Each press copies the canvas into both buffers. Each move restores the base buffer and
 * draws the shape again from the press point, so the shape follows the mouse without leaving
 * trails. "UNDO" restores the undo buffer, the canvas as it was before the last press. The
 * floating tools panel is dragged through an event filter, and unloading shows the toolbar again.
 */
#include "screenserver/app/frm_AppDraw.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include "platform/forms/Fonts.h"
#include "platform/forms/Label.h"
#include "platform/forms/LayoutCheck.h"
#include "platform/forms/PictureBox.h"
#include "platform/forms/Twips.h"
#include "platform/runtime/Locale.h"
#include "screenserver/app/cTools.h"
#include "suite/vixdraw/VixDraw.h"
#include "suite/vixui/ctl_UICommandbar.h"

namespace vix::screenserver {

namespace {

// The window's, the buffers' and the canvas's ground, which is what shows when there is no
// screenshot.
const QColor kBackColour(128, 128, 128);

// In the order of pic_Color; index 0, white, is the colour chosen on each load.
const std::array<QColor, frm_AppDraw::kColours> kSwatches = {
    QColor(255, 255, 255), QColor(255, 255, 0), QColor(255, 0, 0), QColor(0, 192, 0),
    QColor(3, 167, 224),   QColor(192, 0, 192), QColor(0, 0, 0),
};

struct BarButton {
  const char16_t* key;
  const char16_t* icon;
};

int32_t whole(double pValue) {
  return static_cast<int32_t>(roundHalfEven(pValue));
}

// The keys given here are the texts that the bar's click handlers receive.
ctl_UICommandbar* makeBar(QWidget* pParent, const char* pName, std::initializer_list<BarButton> pButtons) {
  auto* bar = new ctl_UICommandbar(pParent, ctl_UICommandbar::Orientation::Vertical);
  bar->setObjectName(QString::fromLatin1(pName));
  for (const BarButton& button : pButtons) bar->buttons().add(button.key, button.icon);
  return bar;
}

// One side of the rectangle spanned from the press to the mouse, whichever lies first.
void span(int32_t pDown, double pAt, double& pcStart, double& pcExtent) {
  // Down 100 and the mouse at 60 give start 60 and extent 40; the mouse at 130 gives start 100 and
  // extent 30.
  if (pAt <= pDown) {
    pcStart = pAt;
    pcExtent = pDown - pAt;
  } else {
    pcStart = pDown;
    pcExtent = pAt - pDown;
  }
}

// The plain block copy between two images of the window's size.
void blockCopy(QImage& prTarget, const QImage& pSource) {
  // A null image, as before the buffers have a size, copies nothing.
  if (prTarget.isNull() || pSource.isNull()) return;
  QPainter painter(&prTarget);
  // Source mode replaces the pixels, alpha included, instead of blending, so a restore brings back
  // exactly the saved picture.
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.drawImage(0, 0, pSource, 0, 0, prTarget.width(), prTarget.height());
}

}  // namespace

frm_AppDraw::frm_AppDraw(AppDrawContext pContext)
    : forms::Form(QStringLiteral("frm_AppDraw")), context_(std::move(pContext)) {
  setBorder(Border::None);
  setWindowTitle(QStringLiteral("Lum"));
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, kBackColour);
  setPalette(palette);
  // A move without a held button must reach the window to end a drawing.
  setMouseTracking(true);

  // Index 0 is the base for the live preview of a shape, index 1 the undo state; both stay hidden.
  for (size_t i = 0; i < pic_Buffer.size(); ++i) {
    auto* buffer = new forms::PictureBox(this);
    buffer->setObjectName(QStringLiteral("pic_Buffer(%1)").arg(i));
    buffer->setBackColor(kBackColour);
    buffer->hide();
    pic_Buffer[i] = buffer;
  }

  frm_Tools = new forms::PictureBox(this);
  frm_Tools->setObjectName(QStringLiteral("frm_Tools"));
  forms::setTwipsGeometry(*frm_Tools, 0, 0, 1200, 5655);
  // Routes the panel's own mouse events to the drag handlers.
  frm_Tools->installEventFilter(this);

  lab_Logo = new forms::Label(frm_Tools);
  lab_Logo->setObjectName(QStringLiteral("lab_Logo"));
  lab_Logo->setTransparent(true);
  lab_Logo->setFont(forms::font(QStringLiteral("Tahoma"), 14.25, true));
  QPalette logo = lab_Logo->palette();
  logo.setColor(QPalette::WindowText, Qt::white);
  lab_Logo->setPalette(logo);
  forms::setTwipsGeometry(*lab_Logo, 480, 120, 390, 345);
  // The mapped font is wider than the one the layout was made with: the label takes the
  // width its text needs.
  lab_Logo->setAutoSize(true);
  lab_Logo->setText(QStringLiteral("Lum"));

  bar_Tools = makeBar(frm_Tools, "bar_Tools",
                      {{u"PEN", u"pen"},
                       {u"CIRCLE", u"circle"},
                       {u"RECT", u"rectangle"},
                       {u"TEXT", u"textsingle"},
                       {u"UNDO", u"undo"}});
  forms::setTwipsGeometry(*bar_Tools, 0, 600, 615, 2415);
  forms::setStacked(*bar_Tools);  // its last row lies under the top of bar_Style
  for (int i = 0; i < kColours; ++i) {
    auto* swatch = new forms::PictureBox(frm_Tools);
    swatch->setObjectName(QStringLiteral("pic_Color(%1)").arg(i));
    swatch->setBackColor(kSwatches[size_t(i)]);
    forms::setTwipsGeometry(*swatch, 660, 600 + 480 * i, 495, 495);
    forms::setStacked(*swatch);  // neighbouring swatches share their edge row
    connect(swatch, &forms::PictureBox::clicked, this, [this, i] { pic_Color_Click(i); });
    pic_Color[size_t(i)] = swatch;
  }
  bar_Style = makeBar(frm_Tools, "bar_Style", {{u"UNFILLED", u"itemghosted"}, {u"FILLED", u"item"}});
  forms::setTwipsGeometry(*bar_Style, 0, 3000, 615, 975);
  bar_Commands = makeBar(frm_Tools, "bar_Commands",
                         {{u"SAVE", u"save"}, {u"SEND", u"network"}, {u"CANCEEL", u"remove"}});
  forms::setTwipsGeometry(*bar_Commands, 0, 4080, 1155, 1515);

  connect(bar_Tools, &ctl_UICommandbar::click, this, [this](const Text& pKey) { bar_Tools_Click(pKey); });
  connect(bar_Style, &ctl_UICommandbar::click, this, [this](const Text& pKey) { bar_Style_Click(pKey); });
  connect(bar_Commands, &ctl_UICommandbar::click, this,
          [this](const Text& pKey) { bar_Commands_Click(pKey); });
}

frm_AppDraw::~frm_AppDraw() {
  // The toolbar comes back also when the program drops an open window.
  if (isVisible() && context_.toolbar) context_.toolbar->show();
  surface_.reset();
}

cTools& frm_AppDraw::hTools() {
  return context_.tools ? *context_.tools : cTools::instance();
}

DrawSurface& frm_AppDraw::hSurface() {
  // Made on first use, since hResize and paintEvent may ask for it before hLoad.
  if (!surface_) surface_ = vixDraw().factory().surface();
  return *surface_;
}

void frm_AppDraw::showWindow() {
  // A window that is already open is not loaded again, so its drawings stay.
  if (isVisible()) return;
  hLoad();
  showMaximized();
}

void frm_AppDraw::hLoad() {
  // Clears a drawing or drag left over from an earlier session.
  TOOLDOWN = false;
  panelDrag_ = false;
  QScreen* screen = context_.toolbar ? context_.toolbar->screen() : nullptr;
  if (!screen) screen = QGuiApplication::primaryScreen();
  // The maximised state is taken when the window is shown; the size is the screen's from
  // here on, so that buffers and canvas have it before the picture is painted.
  if (screen) {
    setClientSize(screen->geometry().width(), screen->geometry().height());
    move(screen->geometry().topLeft());
  }
  // Binds the surface and sizes the buffers before the screenshot is drawn onto it.
  hResize();

  // The window is not shown yet, so it is not in the picture; SCREENSHOT hides and restores the
  // bar itself.
  std::optional<QImage> shot = context_.capture ? context_.capture() : hTools().SCREENSHOT(false);

  style_ = u"UNFILLED";
  TOOL = u"PEN";
  hSelect(*bar_Tools, TOOL);
  hSelect(*bar_Style, style_);

  DrawSurface& surface = hSurface();
  // The back colour fills the canvas wherever no picture is drawn.
  surface.backColor(DrawColor(kBackColour));
  if (shot && !shot->isNull()) {
    DrawImage image;
    image.take(*shot);
    surface.drawImage(image, 0);
  }
  // The window paints its canvas itself until the first drawing flushes it.
  update();

  // Hidden only after the capture; onUnload and the destructor show it again.
  if (context_.toolbar) context_.toolbar->hide();

  frm_Tools->setBackColor(context_.toolbarColour);
  for (ctl_UICommandbar* bar : {bar_Tools, bar_Style, bar_Commands}) bar->backColor(context_.toolbarColour);
  // Puts the panel at the left edge, centred vertically: with a window 1080 high and a panel h
  // high, its top is (1080 - h) / 2.
  frm_Tools->move(0, (height() - frm_Tools->height()) / 2);

  // Also builds pen_ and fill_, which stay empty until hStyleUpdate first runs; drawing needs
  // them.
  pic_Color_Click(0);
  // The send button exists only in client mode, 1.
  bar_Commands->buttons().item(u"SEND")->visible(context_.mode == 1);
  bar_Commands->refresh();
  // The undo buffer starts as the bare screenshot, so an UNDO before any drawing gives that back.
  BACKUP(true);
}

void frm_AppDraw::hResize() {
  // The buffers' images must have the canvas's size for blockCopy to copy the whole window.
  for (forms::PictureBox* buffer : pic_Buffer) buffer->setGeometry(0, 0, width(), height());
  DrawSurface& surface = hSurface();
  surface.bind(this);
  surface.smoothing = 4;
  surface.interpolation = 2;
  surface.pixelOffset = 2;
}

void frm_AppDraw::resizeEvent(QResizeEvent* event) {
  Form::resizeEvent(event);
  hResize();
}

void frm_AppDraw::onUnload() {
  TOOLDOWN = false;
  panelDrag_ = false;
  // The toolbar comes back whichever command closed the window.
  if (context_.toolbar) context_.toolbar->show();
}

void frm_AppDraw::paintEvent(QPaintEvent* event) {
  Form::paintEvent(event);
  // Until the surface has shown its first flush the window paints the surface's canvas itself.
  if (QImage* canvas = hSurface().target()) {
    QPainter painter(this);
    painter.drawImage(0, 0, *canvas);
  }
}

QImage frm_AppDraw::image() const {
  // Before the surface exists there is no canvas. The copy keeps later drawings out of the image
  // handed back.
  if (!surface_) return QImage();
  QImage* canvas = surface_->target();
  return canvas ? canvas->copy() : QImage();
}

void frm_AppDraw::BACKUP(bool pUndo) {
  QImage* canvas = hSurface().target();
  if (!canvas) return;
  // Index 1 is the undo buffer, index 0 the base buffer for the preview.
  blockCopy(pic_Buffer[pUndo ? 1 : 0]->image(), *canvas);
}

void frm_AppDraw::RESTORE(bool pUndo) {
  QImage* canvas = hSurface().target();
  if (!canvas) return;
  blockCopy(*canvas, pic_Buffer[pUndo ? 1 : 0]->image());
}

void frm_AppDraw::Form_MouseDown(Qt::MouseButtons, double pX, double pY) {
  // The base buffer holds the canvas for this drag's preview; the undo buffer lets "UNDO" go back
  // to the canvas before this press.
  BACKUP(false);
  BACKUP(true);
  // The press point is kept in whole pixels; span measures the fractional mouse position against
  // it.
  TOOLDOWNX = TOOLLASTX = whole(pX);
  TOOLDOWNY = TOOLLASTY = whole(pY);
  TOOLDOWN = true;
  TOOLPATH.clear();
  TOOLPATH.add(vixDraw().factory().point(pX, pY));
}

void frm_AppDraw::Form_MouseMove(Qt::MouseButtons pButtons, double pX, double pY) {
  // Mouse tracking delivers moves without a button, which ends a drawing whose release the window
  // never received.
  if (pButtons == Qt::NoButton) TOOLDOWN = false;
  if (!TOOLDOWN) return;
  TOOLLASTX = whole(pX);
  TOOLLASTY = whole(pY);
  DrawRect rect;
  span(TOOLDOWNX, pX, rect.left, rect.width);
  span(TOOLDOWNY, pY, rect.top, rect.height);
  // Wipes the previous frame of the preview; the pen path is drawn whole again on every move.
  RESTORE(false);
  DrawSurface& surface = hSurface();
  if (TOOL == u"CIRCLE") {
    // Dereferences the pen and brush that pic_Color_Click built during hLoad.
    surface.ellipse(rect, *fill_, *pen_);
  } else if (TOOL == u"RECT") {
    surface.rectangle(rect, *fill_, *pen_);
  } else if (TOOL == u"PEN") {
    TOOLPATH.add(vixDraw().factory().point(pX, pY));
    surface.path(TOOLPATH, *pen_, vixDraw().factory().noBrush());
  }
  surface.flush();
}

void frm_AppDraw::Form_MouseUp(Qt::MouseButtons, double, double) {
  // The drawing stays on the canvas; the next press backs it up.
  TOOLDOWN = false;
}

void frm_AppDraw::mousePressEvent(QMouseEvent* event) {
  event->accept();
  Form_MouseDown(event->buttons(), event->position().x(), event->position().y());
}

void frm_AppDraw::mouseMoveEvent(QMouseEvent* event) {
  event->accept();
  Form_MouseMove(event->buttons(), event->position().x(), event->position().y());
}

void frm_AppDraw::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  Form_MouseUp(event->buttons(), event->position().x(), event->position().y());
}

void frm_AppDraw::hSelect(ctl_UICommandbar& pBar, const Text& pKey) {
  UICommandbarButtons& buttons = pBar.buttons();
  // The bar's buttons are indexed from 1.
  for (int32_t i = 1; i <= buttons.count(); ++i) {
    UICommandbarButtonRef button = buttons.item(i);
    button->selected(button->key() == pKey);
  }
  pBar.refresh();
}

void frm_AppDraw::bar_Tools_Click(const Text& pKey) {
  // Only one level: each press overwrites the undo buffer, so a second "UNDO" restores the same
  // state. The selected tool stays.
  if (pKey == u"UNDO") {
    RESTORE(true);
    hSurface().flush();
    update();
    return;
  }
  hSelect(*bar_Tools, pKey);
  TOOL = pKey;
}

void frm_AppDraw::bar_Style_Click(const Text& pKey) {
  hSelect(*bar_Style, pKey);
  style_ = pKey;
  hStyleUpdate();
}

void frm_AppDraw::hStyleUpdate() {
  DrawFactory& factory = vixDraw().factory();
  const DrawColor colour(colour_);
  pen_ = factory.pen(colour, kPenWidth);
  // "UNFILLED" draws outlines only; any other style fills with the pen's colour.
  fill_ = style_ == u"UNFILLED" ? factory.noBrush() : factory.solidBrush(colour);
}

void frm_AppDraw::pic_Color_Click(int pIndex) {
  // An index outside 0 to 6 changes nothing.
  if (pIndex < 0 || pIndex >= kColours) return;
  // Clears every swatch's frame before the chosen one gets its own.
  for (forms::PictureBox* swatch : pic_Color) swatch->cls();
  forms::PictureBox& swatch = *pic_Color[size_t(pIndex)];
  {
    QPainter painter(&swatch.image());
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::NoBrush);
    // A black frame 4 pixels inside the edge marks the chosen swatch.
    painter.drawRect(QRect(QPoint(4, 4), QPoint(swatch.width() - 5, swatch.height() - 5)));
  }
  swatch.refresh();
  colour_ = swatch.backColor();
  hStyleUpdate();
}

void frm_AppDraw::bar_Commands_Click(const Text& pKey) {
  if (pKey == u"SAVE") {
    // Taken before unload, while the canvas still holds the drawing.
    const QImage picture = image();
    if (context_.save)
      context_.save(picture);
    else
      hTools().SAVE(picture, {});
    unload();
  } else if (pKey == u"SEND") {
    // Without a send hook the window just closes.
    if (context_.send) context_.send(image());
    unload();
  } else if (pKey == u"CANCEL" || pKey == u"CANCEEL") {
    unload();
  }
}

void frm_AppDraw::frm_Tools_MouseDown(QPointF pScreen) {
  // Screen positions are used because the panel moves under the mouse; positions inside the panel
  // would shift with it.
  panelMouse_ = QPoint(whole(pScreen.x()), whole(pScreen.y()));
  panelStart_ = frm_Tools->pos();
  panelDrag_ = true;
}

void frm_AppDraw::frm_Tools_MouseMove(QPointF pScreen) {
  if (!panelDrag_) return;
  // Start (0, 351), press at (20, 400) and the mouse now at (120, 380) give (100, 331).
  int left = panelStart_.x() + (whole(pScreen.x()) - panelMouse_.x());
  int top = panelStart_.y() + (whole(pScreen.y()) - panelMouse_.y());
  // Keeps the panel inside the window on all four sides.
  if (left < 0) left = 0;
  if (left + frm_Tools->width() > width()) left = width() - frm_Tools->width();
  if (top < 0) top = 0;
  if (top + frm_Tools->height() > height()) top = height() - frm_Tools->height();
  frm_Tools->move(left, top);
}

void frm_AppDraw::frm_Tools_MouseUp() {
  panelDrag_ = false;
}

bool frm_AppDraw::eventFilter(QObject* pWatched, QEvent* pEvent) {
  if (pWatched != frm_Tools) return Form::eventFilter(pWatched, pEvent);
  const QEvent::Type type = pEvent->type();
  // Other events, such as paint, take their normal way.
  if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
    return false;
  auto* mouse = static_cast<QMouseEvent*>(pEvent);
  // Only the panel's own ground and the logo are the handle; a swatch's press stays a click.
  QWidget* under = frm_Tools->childAt(mouse->position().toPoint());
  if (type == QEvent::MouseButtonPress && (under == nullptr || under == lab_Logo))
    frm_Tools_MouseDown(mouse->globalPosition());
  // Moves and releases are handled wherever they land; a move acts only while a drag runs.
  if (type == QEvent::MouseMove) frm_Tools_MouseMove(mouse->globalPosition());
  if (type == QEvent::MouseButtonRelease) frm_Tools_MouseUp();
  // Nothing on the panel draws on the picture below it.
  return true;
}

}  // namespace vix::screenserver
