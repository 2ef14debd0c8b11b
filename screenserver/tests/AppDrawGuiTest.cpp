// The annotation window offscreen with a picture of the test's own: what the drawing tools
// leave in the window's image, undo, the colours and styles, the panel's drag and the
// commands.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>

#include <memory>
#include <optional>
#include <vector>

#include "platform/forms/Application.h"
#include "platform/forms/Label.h"
#include "platform/forms/PictureBox.h"
#include "platform/forms/QtText.h"
#include "platform/winpath/WinPath.h"
#include "screenserver/app/cTools.h"
#include "screenserver/app/frm_AppDraw.h"
#include "suite/vixui/ctl_UICommandbar.h"
#include "testing/ServerShotSupport.h"
#include "testing/TestFiles.h"

namespace vix::screenserver {
namespace {

const QRgb kPicture = qRgb(20, 40, 60);
const QRgb kGrey = qRgb(128, 128, 128);
const QRgb kWhite = qRgb(255, 255, 255);
const QRgb kRed = qRgb(255, 0, 0);

void mouseAt(QWidget& pWidget, QEvent::Type pType, QPoint pAt, QPoint pScreen, Qt::MouseButtons pButtons,
             Qt::MouseButton pButton = Qt::NoButton) {
  QMouseEvent event(pType, QPointF(pAt), QPointF(pScreen), pButton, pButtons, Qt::NoModifier);
  QApplication::sendEvent(&pWidget, &event);
}

void mouse(QWidget& pWidget, QEvent::Type pType, QPoint pAt, Qt::MouseButtons pButtons,
           Qt::MouseButton pButton = Qt::NoButton) {
  mouseAt(pWidget, pType, pAt, pWidget.mapToGlobal(pAt), pButtons, pButton);
}

class AppDrawGui : public ::testing::Test {
 protected:
  void SetUp() override {
    // The offscreen start comes before the toolbar widget is created, so every widget in these
    // tests is made in the offscreen session.
    forms::startOffscreen();
    picture_ = QImage(400, 300, QImage::Format_RGB32);
    picture_.fill(kPicture);
    toolbar_ = std::make_unique<QWidget>();
    // The toolbar is shown here so the tests can watch the form hide it while it is open and show
    // it again when it closes.
    toolbar_->show();
  }

  // Mode 0 is the default; mode 1 makes the SEND command visible. Because form_ is a
  // std::optional, emplace destroys any form already held before building the new one, so a test
  // may call open() twice or inside a loop.
  frm_AppDraw& open(int32_t pMode = 0) {
    AppDrawContext context;
    context.mode = pMode;
    context.toolbar = toolbar_.get();
    context.toolbarColour = QColor(192, 64, 0);
    // Each call is counted, so tests can assert exactly one capture per showWindow. noPicture_
    // makes the hook return nullopt, which gives a window with only the grey ground. picture_ is
    // read when the hook runs, so refilling it before a reopen changes the next capture.
    context.capture = [this]() -> std::optional<QImage> {
      ++captures_;
      if (noPicture_) return std::nullopt;
      return picture_;
    };
    context.save = [this](const QImage& pImage) { saved_.push_back(pImage); };
    context.send = [this](const QImage& pImage) { sent_.push_back(pImage); };
    // The hooks capture this, so the fixture must outlive the form; TearDown resets form_ first
    // for that reason.
    form_.emplace(std::move(context));
    form_->showWindow();
    return *form_;
  }

  // A drag from pFrom over pVia to pTo with the left button.
  void drag(QPoint pFrom, std::vector<QPoint> pVia, QPoint pTo) {
    mouse(*form_, QEvent::MouseButtonPress, pFrom, Qt::LeftButton, Qt::LeftButton);
    for (QPoint at : pVia) mouse(*form_, QEvent::MouseMove, at, Qt::LeftButton);
    mouse(*form_, QEvent::MouseMove, pTo, Qt::LeftButton);
    mouse(*form_, QEvent::MouseButtonRelease, pTo, Qt::NoButton, Qt::LeftButton);
  }

  // Reads the form's rendered image in window coordinates. The picture sits unscaled at the top
  // left, so window and picture coordinates are the same.
  QRgb at(int pX, int pY) const { return form_->image().pixel(pX, pY); }

  std::unique_ptr<QWidget> toolbar_;
  QImage picture_;
  bool noPicture_ = false;
  int captures_ = 0;
  std::vector<QImage> saved_;
  std::vector<QImage> sent_;
  std::optional<frm_AppDraw> form_;

  // The form was given the toolbar's address and shows the toolbar again on unload, so the form is
  // destroyed before the toolbar.
  void TearDown() override {
    form_.reset();
    toolbar_.reset();
  }
};

TEST_F(AppDrawGui, OpensOnTheScreenshotWithPenUnfilledAndWhite) {
  frm_AppDraw& form = open();
  // showWindow captures exactly once.
  EXPECT_EQ(captures_, 1);
  EXPECT_TRUE(form.isVisible());
  EXPECT_TRUE(form.windowState() & Qt::WindowMaximized);
  EXPECT_EQ(form.TOOL, u"PEN");
  EXPECT_EQ(form.fillStyle(), u"UNFILLED");
  EXPECT_EQ(form.colour(), QColor(kWhite));
  EXPECT_TRUE(form.bar_Tools->buttons().item(u"PEN")->selected());
  EXPECT_TRUE(form.bar_Style->buttons().item(u"UNFILLED")->selected());
  EXPECT_FALSE(form.bar_Style->buttons().item(u"FILLED")->selected());

  // The picture at natural size at the top left, the rest grey, over the whole screen.
  const QImage image = form.image();
  EXPECT_EQ(form.geometry(), form.screen()->geometry());
  EXPECT_EQ(image.size(), form.size());
  // ASSERT rather than EXPECT: if the window were no larger than the picture, the grey probes at
  // x=400 and y=300 would read outside the image.
  ASSERT_GT(image.width(), 400);
  ASSERT_GT(image.height(), 300);
  EXPECT_EQ(image.pixel(0, 0), kPicture);
  EXPECT_EQ(image.pixel(399, 299), kPicture);
  EXPECT_EQ(image.pixel(400, 10), kGrey);
  EXPECT_EQ(image.pixel(10, 300), kGrey);

  // The panel at the left edge, centred vertically, in the toolbar's colour.
  EXPECT_EQ(form.frm_Tools->size(), QSize(80, 377));
  EXPECT_EQ(form.frm_Tools->x(), 0);
  EXPECT_EQ(form.frm_Tools->y(), (form.height() - 377) / 2);
  EXPECT_EQ(form.frm_Tools->backColor(), QColor(192, 64, 0));
  EXPECT_EQ(form.bar_Commands->backColor(), QColor(192, 64, 0));
  EXPECT_EQ(form.lab_Logo->text(), QStringLiteral("Lum"));
}

TEST_F(AppDrawGui, WithoutAPictureTheWindowIsGrey) {
  noPicture_ = true;
  frm_AppDraw& form = open();
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(at(10, 10), kGrey);
  EXPECT_EQ(at(500, 400), kGrey);
  // CANCEEL closes the window even when no picture was captured.
  form.bar_Commands_Click(u"CANCEEL");
  EXPECT_FALSE(form.isVisible());
}

// Drawing from a to b and from b to a must give identical images, so each shape is built from its
// two corners whatever the drag direction. The passing points lie outside the final box, and their
// absence shows that each move replaces the previous rubber band instead of adding to it.
TEST_F(AppDrawGui, ShapesSpannedEitherWayAreTheSame) {
  struct Case {
    const char16_t* tool;
    const char16_t* style;
  };
  const QPoint a(60, 50), b(220, 170);
  for (const Case& c : {Case{u"CIRCLE", u"UNFILLED"}, Case{u"CIRCLE", u"FILLED"}, Case{u"RECT", u"UNFILLED"},
                        Case{u"RECT", u"FILLED"}}) {
    // Labels each failure with the tool and the style of the case.
    SCOPED_TRACE(toQString(std::u16string(c.tool) + u" " + c.style).toStdString());
    std::vector<QImage> images;
    for (bool reverse : {false, true}) {
      // A fresh form for each direction, so both drags start from the same picture.
      frm_AppDraw& form = open();
      form.bar_Tools_Click(c.tool);
      form.bar_Style_Click(c.style);
      // The rubber band passes other points first; only the last one stays.
      if (reverse)
        drag(b, {QPoint(30, 20), QPoint(300, 250)}, a);
      else
        drag(a, {QPoint(100, 200)}, b);
      images.push_back(form.image());
    }
    EXPECT_TRUE(images[0] == images[1]);
    // Something was drawn, and nothing of the passing points stays.
    EXPECT_FALSE(images[0] == picture_);
    // images[1] is the reversed drag, whose passing points were (300,250) and (30,20).
    EXPECT_EQ(images[1].pixel(300, 250), kPicture);
    EXPECT_EQ(images[1].pixel(30, 20), kPicture);
  }
}

TEST_F(AppDrawGui, FilledCircleIsADiscUnfilledOnlyItsOutline) {
  frm_AppDraw& form = open();
  form.bar_Tools_Click(u"CIRCLE");
  drag(QPoint(100, 100), {}, QPoint(200, 200));
  // The circle's bounding box is (100,100)-(200,200), so its centre is (150,150), its radius is
  // 50, and its top point is (150,100).
  EXPECT_EQ(at(150, 150), kPicture);  // the middle stays
  EXPECT_EQ(at(150, 100), kWhite);    // the top of the outline
  EXPECT_EQ(at(150, 104), kPicture);  // 2 wide: 4 pixels in is the picture again
  EXPECT_EQ(at(150, 96), kPicture);

  form.bar_Style_Click(u"FILLED");
  EXPECT_TRUE(form.bar_Style->buttons().item(u"FILLED")->selected());
  EXPECT_FALSE(form.bar_Style->buttons().item(u"UNFILLED")->selected());
  drag(QPoint(100, 100), {}, QPoint(200, 200));
  // When filled, the disc covers the centre, points inside it, and the top of the outline alike.
  for (QPoint p : {QPoint(150, 150), QPoint(150, 104), QPoint(120, 150), QPoint(150, 100)})
    EXPECT_EQ(at(p.x(), p.y()), kWhite) << p.x() << "," << p.y();
  // (103,103) is about 66.5 pixels from (150,150), sqrt(47²+47²), which is beyond the radius of
  // 50.
  EXPECT_EQ(at(103, 103), kPicture);  // outside the disc, inside its square
}

TEST_F(AppDrawGui, RectangleOutlineIsTwoWide) {
  frm_AppDraw& form = open();
  form.bar_Tools_Click(u"RECT");
  // The top edge runs along y=60 and the left edge along x=50. Points 3 pixels inside and 3 pixels
  // outside the top edge are untouched, and so is the centre.
  drag(QPoint(50, 60), {}, QPoint(150, 160));
  EXPECT_EQ(at(100, 60), kWhite);
  EXPECT_EQ(at(50, 100), kWhite);
  EXPECT_EQ(at(100, 63), kPicture);
  EXPECT_EQ(at(100, 57), kPicture);
  EXPECT_EQ(at(100, 100), kPicture);
}

TEST_F(AppDrawGui, ColourAppliesToTheNextShapeOnly) {
  frm_AppDraw& form = open();
  form.bar_Tools_Click(u"RECT");
  drag(QPoint(20, 20), {}, QPoint(80, 80));
  // Swatch index 2 holds red in the colour table that SwatchesKeepTheirColours checks.
  form.pic_Color_Click(2);
  EXPECT_EQ(form.colour(), QColor(kRed));
  drag(QPoint(120, 20), {}, QPoint(180, 80));
  // The first rectangle keeps the white it was drawn with; only later shapes take the new colour.
  EXPECT_EQ(at(50, 20), kWhite);
  EXPECT_EQ(at(150, 20), kRed);

  // The swatch clicked carries the black marking, the others none.
  EXPECT_EQ(form.pic_Color[2]->image().pixel(4, 4), qRgb(0, 0, 0));
  EXPECT_EQ(form.pic_Color[2]->image().pixel(16, 16), kRed);
  EXPECT_EQ(form.pic_Color[0]->image().pixel(4, 4), kWhite);

  // A style change as well leaves the shapes drawn as they are.
  form.bar_Style_Click(u"FILLED");
  EXPECT_EQ(at(50, 50), kPicture);
  EXPECT_EQ(at(150, 50), kPicture);
}

TEST_F(AppDrawGui, SwatchesKeepTheirColours) {
  frm_AppDraw& form = open();
  // want holds one colour per swatch in index order. Each swatch must show that colour, and
  // clicking it must make it the current colour.
  const QColor want[] = {{255, 255, 255}, {255, 255, 0}, {255, 0, 0}, {0, 192, 0},
                         {3, 167, 224},   {192, 0, 192}, {0, 0, 0}};
  for (int i = 0; i < frm_AppDraw::kColours; ++i) {
    EXPECT_EQ(form.pic_Color[size_t(i)]->backColor(), want[i]) << i;
    form.pic_Color_Click(i);
    EXPECT_EQ(form.colour(), want[i]) << i;
  }
}

TEST_F(AppDrawGui, PenDrawsTheWholeStrokeThroughEveryPoint) {
  frm_AppDraw& form = open();
  // The stroke runs (20,100) to (120,100) to (120,200). (70,100) and (120,150) are the midpoints
  // of the two segments; (70,150) would be hit only by a segment closing the path back to the
  // start.
  drag(QPoint(20, 100), {QPoint(120, 100)}, QPoint(120, 200));
  EXPECT_EQ(at(70, 100), kWhite);
  EXPECT_EQ(at(120, 150), kWhite);
  EXPECT_EQ(at(70, 150), kPicture);  // joined in order, not closed
  // Three points: the start, the passing point, and the end.
  EXPECT_EQ(form.TOOLPATH.count(), 3);
}

TEST_F(AppDrawGui, TextDrawsNothing) {
  frm_AppDraw& form = open();
  const QImage before = form.image();
  // TEXT becomes the selected tool, but a drag with it leaves the image unchanged.
  form.bar_Tools_Click(u"TEXT");
  EXPECT_EQ(form.TOOL, u"TEXT");
  EXPECT_TRUE(form.bar_Tools->buttons().item(u"TEXT")->selected());
  EXPECT_FALSE(form.bar_Tools->buttons().item(u"PEN")->selected());
  drag(QPoint(20, 20), {QPoint(60, 90)}, QPoint(200, 150));
  EXPECT_TRUE(form.image() == before);
}

TEST_F(AppDrawGui, UndoRightAfterOpeningKeepsTheScreenshot) {
  frm_AppDraw& form = open();
  const QImage before = form.image();
  // UNDO acts as a command rather than a tool: PEN stays selected, and UNDO never shows as
  // selected. Right after opening, the undo picture is the screenshot itself.
  form.bar_Tools_Click(u"UNDO");
  EXPECT_TRUE(form.image() == before);
  EXPECT_EQ(form.TOOL, u"PEN");
  EXPECT_TRUE(form.bar_Tools->buttons().item(u"PEN")->selected());
  EXPECT_FALSE(form.bar_Tools->buttons().item(u"UNDO")->selected());
}

TEST_F(AppDrawGui, UndoTakesBackTheLastShapeAndAClickRenewsIt) {
  frm_AppDraw& form = open();
  form.bar_Tools_Click(u"RECT");
  drag(QPoint(20, 20), {}, QPoint(80, 80));
  const QImage one = form.image();
  drag(QPoint(120, 20), {}, QPoint(180, 80));
  form.bar_Tools_Click(u"UNDO");
  EXPECT_TRUE(form.image() == one);
  // A second undo gives the same image as the first, so only one step back is kept.
  form.bar_Tools_Click(u"UNDO");
  EXPECT_TRUE(form.image() == one);

  // A click without a move draws nothing but makes the current picture the undo picture.
  drag(QPoint(120, 20), {}, QPoint(180, 80));
  const QImage two = form.image();
  // A press and release at (300,250) with no move between them.
  mouse(form, QEvent::MouseButtonPress, QPoint(300, 250), Qt::LeftButton, Qt::LeftButton);
  mouse(form, QEvent::MouseButtonRelease, QPoint(300, 250), Qt::NoButton, Qt::LeftButton);
  EXPECT_TRUE(form.image() == two);
  form.bar_Tools_Click(u"UNDO");
  EXPECT_TRUE(form.image() == two);
}

TEST_F(AppDrawGui, AMoveWithoutAHeldButtonEndsTheDrawing) {
  frm_AppDraw& form = open();
  form.bar_Tools_Click(u"RECT");
  mouse(form, QEvent::MouseButtonPress, QPoint(20, 20), Qt::LeftButton, Qt::LeftButton);
  mouse(form, QEvent::MouseMove, QPoint(80, 80), Qt::LeftButton);
  // After a press and one held move the drawing is in progress, and TOOLLASTX holds the x of that
  // last move.
  EXPECT_TRUE(form.TOOLDOWN);
  EXPECT_EQ(form.TOOLLASTX, 80);
  // The release went elsewhere: the next move comes without a button.
  mouse(form, QEvent::MouseMove, QPoint(200, 200), Qt::NoButton);
  // A move with no button held ends the drawing.
  EXPECT_FALSE(form.TOOLDOWN);
  const QImage after = form.image();
  // A later held move, with no new press, draws nothing.
  mouse(form, QEvent::MouseMove, QPoint(250, 250), Qt::LeftButton);
  EXPECT_TRUE(form.image() == after);
  // (50,20) lies on the top edge of the rectangle from (20,20) to (80,80).
  EXPECT_EQ(at(50, 20), kWhite);  // the shape of the last held move stays
}

TEST_F(AppDrawGui, ThePanelIsDraggedByItsLogoAndStaysInTheWindow) {
  frm_AppDraw& form = open();
  forms::PictureBox& panel = *form.frm_Tools;
  forms::Label& logo = *form.lab_Logo;
  // The grip point stays fixed in logo coordinates, so the panel can only follow the screen
  // position of the events.
  const QPoint grip(5, 5);
  const int startTop = panel.y();
  const QImage before = form.image();

  // The mouse on the screen moves on while the logo travels with the panel.
  const QPoint screen = logo.mapToGlobal(grip);
  auto move = [&](QPoint pBy, Qt::MouseButtons pButtons) {
    mouseAt(logo, QEvent::MouseMove, grip, screen + pBy, pButtons);
  };
  mouseAt(logo, QEvent::MouseButtonPress, grip, screen, Qt::LeftButton, Qt::LeftButton);
  move(QPoint(100, 20), Qt::LeftButton);
  // The panel starts at x 0, so an offset of (100,20) from the press puts it at x 100 and 20 below
  // its start.
  EXPECT_EQ(panel.pos(), QPoint(100, startTop + 20));
  // A press on the logo does not start a drawing.
  EXPECT_FALSE(form.TOOLDOWN);  // nothing is drawn under the panel
  struct Case {
    QPoint by;
    QPoint want;
  };
  // The largest positions that keep the panel inside the window.
  const int right = form.width() - panel.width();
  const int bottom = form.height() - panel.height();
  // Every offset is measured from the press point, not from the previous move. Each target is
  // clamped into [0,right] x [0,bottom]. After the panel has been pushed into corners, (30,-1)
  // still lands at (30, startTop-1), so clamping never loses the grip.
  for (const Case& c :
       {Case{QPoint(-500, -2000), QPoint(0, 0)}, Case{QPoint(5000, 5000), QPoint(right, bottom)},
        Case{QPoint(-500, 5000), QPoint(0, bottom)}, Case{QPoint(30, -1), QPoint(30, startTop - 1)}}) {
    move(c.by, Qt::LeftButton);
    EXPECT_EQ(panel.pos(), c.want) << c.by.x() << "," << c.by.y();
  }
  // The release ends the drag; the buttonless move after it leaves the panel where it is.
  mouseAt(logo, QEvent::MouseButtonRelease, grip, screen + QPoint(30, -1), Qt::NoButton, Qt::LeftButton);
  move(QPoint(200, 200), Qt::NoButton);
  EXPECT_EQ(panel.pos(), QPoint(30, startTop - 1));
  // Dragging the panel leaves the window's image unchanged.
  EXPECT_TRUE(form.image() == before);
}

TEST_F(AppDrawGui, SendExistsOnlyInClientMode) {
  // Each open() replaces the previous form, so the two modes are checked on separate forms.
  EXPECT_FALSE(open(0).bar_Commands->buttons().item(u"SEND")->visible());
  EXPECT_TRUE(open(1).bar_Commands->buttons().item(u"SEND")->visible());
}

TEST_F(AppDrawGui, CommandsSaveSendOrCancelThenClose) {
  struct Case {
    const char16_t* key;
    size_t saved;
    size_t sent;
    bool closes;
  };
  // SAVE hands the image to the save hook and SEND to the send hook. CANCEEL and CANCEL both close
  // without either, and a key the form does not know leaves it open.
  for (const Case& c : {Case{u"SAVE", 1, 0, true}, Case{u"SEND", 0, 1, true}, Case{u"CANCEEL", 0, 0, true},
                        Case{u"CANCEL", 0, 0, true}, Case{u"OTHER", 0, 0, false}}) {
    SCOPED_TRACE(toQString(c.key).toStdString());
    saved_.clear();
    sent_.clear();
    // Mode 1 so that SEND exists. saved_ and sent_ are cleared for each case, so each count
    // belongs to that case alone.
    frm_AppDraw& form = open(1);
    form.bar_Tools_Click(u"RECT");
    drag(QPoint(20, 20), {}, QPoint(80, 80));
    const QImage drawn = form.image();
    form.bar_Commands_Click(c.key);
    EXPECT_EQ(saved_.size(), c.saved);
    EXPECT_EQ(sent_.size(), c.sent);
    // The image handed to a hook equals the window's image at the moment of the command.
    for (const QImage& image : saved_) EXPECT_TRUE(image == drawn);
    for (const QImage& image : sent_) EXPECT_TRUE(image == drawn);
    EXPECT_EQ(form.isVisible(), !c.closes);
  }
}

TEST_F(AppDrawGui, TheToolbarIsHiddenWhileTheWindowIsOpen) {
  frm_AppDraw& form = open();
  EXPECT_FALSE(toolbar_->isVisible());
  form.showWindow();  // an open window stays as it is: no second capture
  EXPECT_EQ(captures_, 1);
  // Unloading shows the toolbar again.
  form.unload();
  EXPECT_TRUE(toolbar_->isVisible());
}

TEST_F(AppDrawGui, ReopeningStartsAfresh) {
  frm_AppDraw& form = open();
  form.bar_Tools_Click(u"CIRCLE");
  form.bar_Style_Click(u"FILLED");
  form.pic_Color_Click(4);
  drag(QPoint(20, 20), {}, QPoint(80, 80));
  form.bar_Commands_Click(u"CANCEEL");
  // The new fill reaches the second capture, because the hook reads picture_ when it runs.
  picture_.fill(qRgb(90, 10, 10));
  form.showWindow();
  EXPECT_EQ(captures_, 2);
  EXPECT_EQ(form.TOOL, u"PEN");
  EXPECT_EQ(form.fillStyle(), u"UNFILLED");
  EXPECT_EQ(form.colour(), QColor(kWhite));
  EXPECT_TRUE(form.bar_Tools->buttons().item(u"PEN")->selected());
  EXPECT_FALSE(form.bar_Tools->buttons().item(u"CIRCLE")->selected());
  EXPECT_EQ(at(50, 50), qRgb(90, 10, 10));
  // Undo after a reopen gives the new picture, so the undo picture was reset along with the tool,
  // style and colour.
  form.bar_Tools_Click(u"UNDO");
  EXPECT_EQ(at(50, 50), qRgb(90, 10, 10));
}

// Without hooks the window takes its picture from the toolbox, without the marker, and saves
// into the toolbox's day folder.
TEST_F(AppDrawGui, TheToolboxCapturesAndSaves) {
  testing::ScratchFolder folder("vix-appdraw");
  testing::FakeScreen::State screen;
  // The screen is one colour with the mouse at (50,50); (50,30), 20 pixels above the mouse, would
  // show a marker ring drawn around it.
  screen.colour = qRgb(0, 160, 0);
  screen.mouseX = 50;
  screen.mouseY = 50;
  cTools tools(std::make_unique<testing::FakeScreen>(screen));
  tools.baseFolder = winpath::toWindows(folder.path());
  // The fixed clock and the single 300x200 monitor make the capture rectangle and the saved file's
  // name predictable.
  tools.clock = [] { return QDateTime(QDate(2026, 12, 15), QTime(14, 5, 9)); };
  tools.monitors = [] { return CoreMonitors({std::make_shared<CoreMonitor>(u"ONE", 0, 0, 300, 200, true)}); };
  int notices = 0;
  tools.notice = [&notices] { ++notices; };
  // Without a toolbar window of its own the toolbox captures the primary monitor.
  tools.toolbarWindow = nullptr;

  // No capture, save or send hook is set, so the form captures and saves through the toolbox.
  AppDrawContext context;
  context.toolbar = toolbar_.get();
  context.tools = &tools;
  frm_AppDraw form(std::move(context));
  form.showWindow();
  EXPECT_EQ(screen.captures, 1);
  // The capture covers the only monitor.
  EXPECT_EQ(screen.lastRect, QRect(0, 0, 300, 200));
  EXPECT_FALSE(toolbar_->isVisible());
  EXPECT_EQ(form.image().pixel(50, 30), qRgb(0, 160, 0));  // no marker ring at the mouse
  // (310,10) lies beyond the 300-wide capture, in the grey ground.
  EXPECT_EQ(form.image().pixel(310, 10), kGrey);

  form.bar_Commands_Click(u"SAVE");
  EXPECT_FALSE(form.isVisible());
  EXPECT_TRUE(toolbar_->isVisible());
  // One notice for one save.
  EXPECT_EQ(notices, 1);
  const std::string file = folder.at("Lum Arbeitssitzung 15.12.2026/Bild 0001 14-05-09.jpg");
  // The saved width is greater than 300, so the whole window image, grey margin included, was
  // saved and not only the capture. nearColour allows for the loss of JPEG coding.
  const testing::Decoded saved = testing::decodeJpeg(testing::readFile(file));
  ASSERT_GT(saved.width, 300);
  EXPECT_TRUE(testing::nearColour(saved.at(100, 100), qRgb(0, 160, 0)));
  EXPECT_TRUE(testing::nearColour(saved.at(saved.width - 10, 100), kGrey));
}

}  // namespace
}  // namespace vix::screenserver
