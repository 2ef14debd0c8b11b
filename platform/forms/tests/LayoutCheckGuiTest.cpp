/*
 * Checks checkLayout, which looks over a shown form and returns faults of kind Text, Overlap or
 * Icon, each naming its control as "form/control", along with the helpers contrastRatio and
 * standingOutShare. SmallForm builds a 300 by 200 form in the suite's default font, and its check
 * shows the form before checking so that every control has its final geometry. ofKind narrows the
 * result to one kind, keeping the check's order, so each test can compare a list of names.
 * DrawnIcon implements SelfDrawn: it reports no texts and leaves its icon out after
 * hideDrawnIcons(true), so the icon check can compare the control drawn with and without its icon.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPixmap>

#include <memory>

#include "platform/forms/Button.h"
#include "platform/forms/Fonts.h"
#include "platform/forms/Form.h"
#include "platform/forms/Label.h"
#include "platform/forms/LayoutCheck.h"
#include "platform/forms/ListControls.h"
#include "platform/forms/PictureBox.h"
#include "testing/GuiApp.h"

using namespace vix::forms;

namespace {

// A small form of the suite's font, shown offscreen so that every control has its geometry.
struct SmallForm {
  // Owns the form; controls created with it as parent go with it, so tests never delete them.
  std::unique_ptr<Form> form;
  SmallForm() {
    useGuiApp();
    form = std::make_unique<Form>(QStringLiteral("frm_Test"));
    form->setFont(defaultFont());
    form->setClientSize(300, 200);
  }
  // Shows first so the layout has real geometry; a second call re-checks the same form after
  // changes.
  std::vector<LayoutFault> check() {
    form->show();
    return checkLayout(*form);
  }
};

// Keeps the faults in the order the check gave them, which the expected name lists rely on.
std::vector<LayoutFault> ofKind(const std::vector<LayoutFault>& pFaults, LayoutFault::Kind pKind) {
  std::vector<LayoutFault> out;
  for (const LayoutFault& f : pFaults) {
    if (f.kind == pKind) out.push_back(f);
  }
  return out;
}

// A 24-pixel icon: a thick glyph of pColour on a transparent ground.
QPixmap glyph(const QColor& pColour, double pPen) {
  // Two strokes, from (4,12) to (10,18) and on to (20,5), with the rest transparent, so the
  // picture box or button ground shows around the glyph.
  QPixmap p(24, 24);
  p.fill(Qt::transparent);
  QPainter painter(&p);
  painter.setPen(QPen(pColour, pPen));
  painter.drawLine(4, 12, 10, 18);
  painter.drawLine(10, 18, 20, 5);
  return p;
}

// A control that draws one icon itself on a dark ground and can leave it out.
class DrawnIcon : public QWidget, public SelfDrawn {
 public:
  DrawnIcon(const QColor& pColour, QWidget* pParent) : QWidget(pParent), icon_(glyph(pColour, 3)) {}
  // With no texts, only the icon check concerns this control.
  std::vector<Piece> drawnTexts() const override { return {}; }
  // Returns true to say it can leave its icon out; the next paint then draws only the dark ground.
  bool hideDrawnIcons(bool pHidden) override {
    hidden_ = pHidden;
    return true;
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(64, 64, 64));
    if (!hidden_) painter.drawPixmap(0, 0, icon_);
  }

 private:
  QPixmap icon_;
  bool hidden_ = false;
};

}  // namespace

TEST(LayoutCheckGui, ContrastRatioFollowsRelativeLuminance) {
  // White on black gives 21, the largest ratio, and a colour on itself gives 1; the order of the
  // two colours does not matter.
  EXPECT_NEAR(contrastRatio(Qt::black, Qt::white), 21.0, 1e-9);
  EXPECT_NEAR(contrastRatio(Qt::white, Qt::white), 1.0, 1e-9);
  // #767676 on white is the lightest grey with 4.5:1.
  EXPECT_NEAR(contrastRatio(QColor(0x76, 0x76, 0x76), Qt::white), 4.54, 0.01);
  EXPECT_DOUBLE_EQ(contrastRatio(Qt::red, Qt::blue), contrastRatio(Qt::blue, Qt::red));
}

TEST(LayoutCheckGui, TextsThatDoNotFitTheirControlsAreFound) {
  SmallForm f;
  // 60 pixels are too narrow for the long caption, while 88 pixels hold "&OK".
  auto* tight = new Button(QStringLiteral("&Installieren und beenden"), f.form.get());
  tight->setObjectName(QStringLiteral("but_Tight"));
  tight->setGeometry(10, 10, 60, 25);
  auto* roomy = new Button(QStringLiteral("&OK"), f.form.get());
  roomy->setObjectName(QStringLiteral("but_Roomy"));
  roomy->setGeometry(10, 40, 88, 25);
  // A wrapped label holds two lines only when it is tall enough for them.
  auto* shortWrap = new Label(f.form.get());
  shortWrap->setObjectName(QStringLiteral("lab_Short"));
  shortWrap->setWordWrap(true);
  // At 14 pixels only one line fits in 120 pixels of width; the 60-pixel label below holds the
  // wrapped text.
  shortWrap->setGeometry(10, 70, 120, 14);
  shortWrap->setText(QStringLiteral("Welche Bandbreite steht Ihnen zur Verfügung"));
  auto* tallWrap = new Label(f.form.get());
  tallWrap->setObjectName(QStringLiteral("lab_Tall"));
  tallWrap->setWordWrap(true);
  tallWrap->setGeometry(140, 70, 120, 60);
  tallWrap->setText(QStringLiteral("Welche Bandbreite steht Ihnen zur Verfügung"));
  auto* list = new DropDownList(f.form.get());
  list->setObjectName(QStringLiteral("lst_Action"));
  // 85 pixels are too narrow for the long second item, so the list is a Text fault too.
  list->setGeometry(10, 140, 85, 21);
  list->addItem(QStringLiteral("-/-"));
  list->addItem(QStringLiteral("Deinstallieren und löschen"));

  const auto faults = ofKind(f.check(), LayoutFault::Kind::Text);
  std::vector<std::string> names;
  for (const LayoutFault& fault : faults) names.push_back(fault.control.toStdString());
  // In the order of the stack: the labels lie under the windowed controls.
  EXPECT_EQ(names,
            (std::vector<std::string>{"frm_Test/lab_Short", "frm_Test/but_Tight", "frm_Test/lst_Action"}));
}

TEST(LayoutCheckGui, CutTextsNeedTheirWholeTextAsTooltip) {
  SmallForm f;
  auto* list = new DropDownList(f.form.get());
  list->setObjectName(QStringLiteral("lst_Action"));
  list->setGeometry(10, 10, 85, 21);
  list->addItem(QStringLiteral("Deinstallieren und löschen"));
  // With eliding on, a cut text is no fault as long as the whole text is the tooltip; both
  // tooltips below show this.
  list->setElideText(true);
  auto* line = new Label(f.form.get());
  line->setObjectName(QStringLiteral("lab_Info"));
  line->setGeometry(10, 40, 80, 17);
  line->setElideText(true);
  line->setText(QStringLiteral("192.168.1.20 | Live | 3 aktiv / 5 gesamt"));
  EXPECT_TRUE(ofKind(f.check(), LayoutFault::Kind::Text).empty());
  EXPECT_EQ(list->toolTip(), QStringLiteral("Deinstallieren und löschen"));
  EXPECT_TRUE(line->isCut());
  EXPECT_EQ(line->toolTip(), line->text());
  // A text that fits again takes the tooltip away; a tooltip of the program's own stays.
  line->setText(QStringLiteral("kurz"));
  EXPECT_FALSE(line->isCut());
  EXPECT_TRUE(line->toolTip().isEmpty());
  line->setToolTip(QStringLiteral("eigener Hinweis"));
  line->setText(QStringLiteral("kürzer"));
  EXPECT_EQ(line->toolTip(), QStringLiteral("eigener Hinweis"));
  // A program that takes the tooltip away leaves a cut entry without it: the check says so.
  list->setToolTip(QString());
  const auto faults = ofKind(f.check(), LayoutFault::Kind::Text);
  // Only the list is reported: the label's text "kürzer" fits, and its own tooltip stays.
  ASSERT_EQ(faults.size(), 1u);
  EXPECT_EQ(faults[0].control, QStringLiteral("frm_Test/lst_Action"));
}

TEST(LayoutCheckGui, OverlapsTouchingButtonsAndCutControlsAreFoundUnlessStacked) {
  SmallForm f;
  // lab_A spans 10..110 by 10..30 and lab_B spans 60..160 by 20..40, so they overlap; the pair is
  // reported once, under lab_A.
  auto* a = new Label(f.form.get());
  a->setObjectName(QStringLiteral("lab_A"));
  a->setGeometry(10, 10, 100, 20);
  a->setText(QStringLiteral("A"));
  auto* b = new Label(f.form.get());
  b->setObjectName(QStringLiteral("lab_B"));
  b->setGeometry(60, 20, 100, 20);
  b->setText(QStringLiteral("B"));
  auto* left = new Button(QStringLiteral("Eins"), f.form.get());
  left->setObjectName(QStringLiteral("but_Left"));
  left->setGeometry(10, 100, 80, 25);
  auto* right = new Button(QStringLiteral("Zwei"), f.form.get());
  right->setObjectName(QStringLiteral("but_Right"));
  right->setGeometry(90, 100, 80, 25);  // no gap: the frames run together
  auto* apart = new Button(QStringLiteral("Drei"), f.form.get());
  apart->setObjectName(QStringLiteral("but_Apart"));
  // but_Right ends at 170, so this button has a six-pixel gap and is not reported.
  apart->setGeometry(176, 100, 80, 25);
  auto* edge = new Label(f.form.get());
  edge->setObjectName(QStringLiteral("lab_Edge"));
  // Reaching to x=330 on a 300-pixel form, the label is cut by the form's edge.
  edge->setGeometry(250, 150, 80, 20);
  edge->setText(QStringLiteral("x"));

  auto faults = ofKind(f.check(), LayoutFault::Kind::Overlap);
  std::vector<std::string> names;
  for (const LayoutFault& fault : faults) names.push_back(fault.control.toStdString());
  EXPECT_EQ(names, (std::vector<std::string>{"frm_Test/lab_Edge", "frm_Test/lab_A", "frm_Test/but_Left"}));

  setStacked(*b);
  setStacked(*edge);
  // Marking both labels as stacked exempts them, and moving but_Right to x=94 leaves four pixels
  // between the frames, so nothing is reported.
  right->move(94, 100);
  EXPECT_TRUE(ofKind(f.check(), LayoutFault::Kind::Overlap).empty());
}

TEST(LayoutCheckGui, FaintIconsAreFoundOnButtonsPicturesAndSelfDrawnControls) {
  SmallForm f;
  const QColor dark(64, 64, 64);
  struct Case {
    const char* name;
    QColor colour;
    double pen;
    bool faint;
  };
  // Grey and dark red barely differ from the dark grey ground; white and green stand out.
  const Case cases[] = {
      {"pic_Grey", QColor(100, 100, 100), 3, true},  // grey on dark grey: 1.4:1
      {"pic_Red", QColor(120, 20, 20), 3, true},     // dark red on dark grey
      {"pic_White", Qt::white, 3, false},
      {"pic_Green", QColor(39, 174, 96), 3, false},
  };
  int y = 4;
  for (const Case& c : cases) {
    auto* box = new PictureBox(f.form.get());
    box->setObjectName(QString::fromLatin1(c.name));
    box->setBackColor(dark);
    // 24-pixel boxes 28 pixels apart leave four pixels between them.
    box->setGeometry(4, y, 24, 24);
    box->setPicture(std::make_shared<Picture>(glyph(c.colour, c.pen)));
    y += 28;
  }
  auto* faint = new Button(QStringLiteral("Los"), f.form.get());
  faint->setObjectName(QStringLiteral("but_Faint"));
  faint->setGeometry(100, 4, 120, 32);
  // The glyph is the button's own ground colour darkened by 115%, so it barely shows on the
  // button.
  faint->setIcon(QIcon(glyph(faint->palette().color(QPalette::Button).darker(115), 3)));
  faint->setIconSize(QSize(24, 24));
  auto* clear = new Button(QStringLiteral("Los"), f.form.get());
  clear->setObjectName(QStringLiteral("but_Clear"));
  clear->setGeometry(100, 44, 120, 32);
  clear->setIcon(QIcon(glyph(Qt::black, 3)));
  clear->setIconSize(QSize(24, 24));

  auto* drawnFaint = new DrawnIcon(QColor(100, 100, 100), f.form.get());
  drawnFaint->setObjectName(QStringLiteral("ctl_DrawnFaint"));
  drawnFaint->setGeometry(240, 4, 24, 24);
  auto* drawnClear = new DrawnIcon(Qt::white, f.form.get());
  drawnClear->setObjectName(QStringLiteral("ctl_DrawnClear"));
  drawnClear->setGeometry(240, 44, 24, 24);

  const auto faults = ofKind(f.check(), LayoutFault::Kind::Icon);
  std::vector<std::string> names;
  for (const LayoutFault& fault : faults) names.push_back(fault.control.toStdString());
  EXPECT_EQ(names, (std::vector<std::string>{"frm_Test/pic_Grey", "frm_Test/pic_Red", "frm_Test/but_Faint",
                                             "frm_Test/ctl_DrawnFaint"}));
  // The check puts every picture and icon back as it was.
  EXPECT_FALSE(faint->icon().isNull());
  EXPECT_FALSE(clear->icon().isNull());
  // The check hid this picture box; it must be visible again afterwards.
  EXPECT_TRUE(f.form->findChild<PictureBox*>(QStringLiteral("pic_White"))->isVisible());
}

TEST(LayoutCheckGui, StandingOutShareCountsOnlyTheDrawnPixels) {
  QImage without(10, 10, QImage::Format_RGB32);
  without.fill(QColor(64, 64, 64));
  // Identical images have no drawn pixels, so -1 rather than a share.
  EXPECT_EQ(standingOutShare(without, without), -1.0);
  QImage with = without;
  for (int x = 0; x < 4; ++x) with.setPixelColor(x, 0, Qt::white);
  for (int x = 0; x < 4; ++x) with.setPixelColor(x, 1, QColor(80, 80, 80));
  // Eight pixels differ: the four white ones stand out from the ground of 64 and the four at 80 do
  // not, so 4 of 8 gives 0.5.
  EXPECT_DOUBLE_EQ(standingOutShare(with, without), 0.5);
  // Images of different sizes cannot be compared and also give -1.
  EXPECT_EQ(standingOutShare(with, QImage(5, 5, QImage::Format_RGB32)), -1.0);
}
