/*
 * GUI tests of the form controls, each starting with useGuiApp. They cover font family mapping and
 * widths, theme icon rendering, label auto-size, masked text boxes, and the property rules of the
 * list controls, check box, progress bar, timer and picture box. Rejected property values are
 * checked through errorNumber against the invalid-property-value error.
 */
#include <gtest/gtest.h>
#include <QFontMetrics>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include "platform/forms/CheckBox.h"
#include "platform/forms/Fonts.h"
#include "platform/forms/IconTheme.h"
#include "platform/forms/Label.h"
#include "platform/forms/ListControls.h"
#include "platform/forms/PictureBox.h"
#include "platform/forms/ProgressBar.h"
#include "platform/forms/TextBox.h"
#include "platform/forms/Timer.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/Pump.h"
#include "testing/GuiApp.h"

using namespace vix;
using namespace vix::forms;

namespace {
// Returns the number of the VixError the action raised, or 0 when it raised none; any other
// exception passes through and fails the test.
int errorNumber(const std::function<void()>& action) {
  try {
    action();
  } catch (const VixError& e) {
    return e.number();
  }
  return 0;
}
}  // namespace

TEST(FontsGui, NamedFamiliesMapToInstalledOnesInPoints) {
  useGuiApp();
  // Each named family paired with the installed one it must map to; the lowercase entries show
  // that names match without regard to case.
  const std::pair<const char*, const char*> table[] = {
      {"Tahoma", "DejaVu Sans Condensed"},    {"Arial", "Liberation Sans"},
      {"courier new", "Liberation Mono"},     {"Times New Roman", "Liberation Serif"},
      {"lucida console", "DejaVu Sans Mono"}, {"DejaVu Serif", "DejaVu Serif"}};
  for (const auto& [named, installed] : table) {
    EXPECT_EQ(mappedFamily(named), installed) << named;
    // The family is really installed: the font system does not fall back to another one.
    if (std::string(named) != "DejaVu Serif") {
      EXPECT_EQ(QFontInfo(font(named, 10)).family(), installed) << named;
    }
  }
  // Fractional point sizes are kept as given, not rounded to whole points.
  const QFont f = font("Tahoma", 8.25, true);
  EXPECT_DOUBLE_EQ(f.pointSizeF(), 8.25);
  EXPECT_TRUE(f.bold());
}

TEST(FontsGui, TahomaStandsInWithItsNarrowerWidths) {
  useGuiApp();
  // The stand-in runs about a tenth narrower than DejaVu Sans, as Tahoma does.
  const QString line =
      QStringLiteral("Franz jagt im komplett verwahrlosten Taxi quer durch Bayern 0123456789");
  QFont wide(QStringLiteral("DejaVu Sans"));
  wide.setPointSizeF(13);
  wide.setHintingPreference(QFont::PreferNoHinting);
  const double tahoma = QFontMetricsF(font("Tahoma", 13)).horizontalAdvance(line);
  const double dejavu = QFontMetricsF(wide).horizontalAdvance(line);
  EXPECT_LT(tahoma, dejavu * 0.92);
  EXPECT_GT(tahoma, dejavu * 0.85);
}

TEST(IconThemeGui, ThemeIconsRenderAtExactlyTheSizeAsked) {
  useGuiApp();
  ASSERT_FALSE(iconThemeFolder().isEmpty());
  // dialog-error is drawn at 22 and 64 only: 16, 20 and 32 are rendered from those files.
  for (int size : {16, 20, 32}) {
    const QPixmap p = themeIcon("dialog-error", size);
    ASSERT_FALSE(p.isNull()) << size;
    EXPECT_EQ(p.size(), QSize(size, size));
    // The centre pixel must not be fully transparent, so a scaled render that came out blank
    // fails.
    EXPECT_NE(p.toImage().pixelColor(size / 2, size / 2).alpha(), 0) << "blank icon at " << size;
  }
  // A request for 20 resolves to the file in the 22 folder, while 32 has its own file.
  EXPECT_TRUE(themeIconFile("folder", 20).endsWith("/places/22/folder.svg"));
  EXPECT_TRUE(themeIconFile("folder", 32).endsWith("/places/32/folder.svg"));
  EXPECT_TRUE(themeIcon("no-such-icon-anywhere", 16).isNull());
  // Breeze Dark draws the same monochrome icon light, for the dialogs' dark panels.
  ASSERT_FALSE(iconThemeFolder(IconShade::ForDarkGround).isEmpty());
  // Mean lightness over the pixels that are more than half opaque, in integer steps; it is -1 when
  // no pixel is, which fails the dark-ground check.
  const auto lightness = [](const QPixmap& p) {
    int sum = 0, count = 0;
    const QImage image = p.toImage();
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (image.pixelColor(x, y).alpha() > 128) sum += image.pixelColor(x, y).lightness(), ++count;
    return count ? sum / count : -1;
  };
  EXPECT_LT(lightness(themeIcon("document-save", 32)), 128);
  EXPECT_GT(lightness(themeIcon("document-save", 32, IconShade::ForDarkGround)), 128);
}

TEST(LabelGui, AutoSizeMeasuresTheRealFont) {
  useGuiApp();
  QWidget parent;
  Label label(&parent);
  label.setFont(defaultFont());
  const QFontMetrics metrics(label.font());
  // The label starts 206 wide. With word wrap the auto size keeps that width and grows only the
  // height, as the first two texts show.
  label.setGeometry(10, 10, 206, 13);
  label.setWordWrap(true);
  label.setAutoSize(true);

  label.setText("Kurz");
  EXPECT_EQ(label.width(), 206);
  EXPECT_EQ(label.height(), metrics.height());
  const int oneLine = label.height();

  label.setText(QString("Wort ").repeated(80).trimmed());
  EXPECT_EQ(label.width(), 206);
  EXPECT_GT(label.height(), 3 * oneLine);

  // Sixty W's without a space cannot wrap, so the label widens to the line's full advance, past
  // 206.
  const QString wide = QString("W").repeated(60);
  label.setText(wide);
  EXPECT_EQ(label.width(), metrics.horizontalAdvance(wide));
  EXPECT_GT(label.width(), 206);

  // Without word wrap, a two-line text must give more than one and a half line heights and the
  // longer line's width, within -1 to +3 pixels.
  Label plain(&parent);
  plain.setAutoSize(true);
  plain.setText("Eine Zeile\nzwei Zeilen");
  const QFontMetrics plainMetrics(plain.font());
  EXPECT_GT(plain.height(), plainMetrics.height() + plainMetrics.height() / 2);
  EXPECT_GE(plain.width(), plainMetrics.horizontalAdvance("zwei Zeilen") - 1);
  EXPECT_LT(plain.width(), plainMetrics.horizontalAdvance("zwei Zeilen") + 4);
}

TEST(TextBoxGui, MaskedBoxShowsStarsAndKeepsTheText) {
  useGuiApp();
  QWidget parent;
  TextBox box(&parent);
  parent.show();
  box.setMasked(true);
  box.setFocus();
  // keyClicks sends real key events, so text() holds the typed characters while displayText shows
  // one star for each of them.
  QTest::keyClicks(&box, "geheim");
  EXPECT_EQ(box.text(), "geheim");
  EXPECT_EQ(box.displayText(), "******");
  EXPECT_TRUE(box.scriptSecret());
  box.setMasked(false);
  EXPECT_EQ(box.displayText(), "geheim");
}

TEST(ListControlsGui, ChoosingAnIndexRaisesClickAlsoFromTheProgram) {
  useGuiApp();
  DropDownList drop;
  ListBox list;
  for (const char* item : {"All(*.*)", "Text(*.txt)"}) {
    drop.addItem(item);
    list.addItem(item);
  }
  QSignalSpy dropClicks(&drop, &DropDownList::clicked), listClicks(&list, &ListBox::clicked);
  // Setting the index from the program emits clicked once on each control, as a user's choice
  // would.
  drop.setListIndex(1);
  list.setListIndex(1);
  EXPECT_EQ(dropClicks.count(), 1);
  EXPECT_EQ(listClicks.count(), 1);
  EXPECT_EQ(list.listIndex(), 1);
  // In a two-item list, index 2 is rejected, and so is -2.
  EXPECT_EQ(errorNumber([&] { drop.setListIndex(2); }), err::kInvalidPropertyValue);
  EXPECT_EQ(errorNumber([&] { list.setListIndex(-2); }), err::kInvalidPropertyValue);
  // scriptSelect matches item text without regard to case, so "all(*.*)" picks index 0; a text no
  // item has returns false.
  EXPECT_TRUE(drop.scriptSelect("all(*.*)"));
  EXPECT_EQ(drop.listIndex(), 0);
  EXPECT_FALSE(list.scriptSelect("Bild"));
  // In {"a","A"}, searching for "A" must give 1, not the case-blind hit at 0; in {"a","b"}, "B"
  // must still find "b" at 1.
  EXPECT_EQ(findListItem({"a", "A"}, "A"), 1);
  EXPECT_EQ(findListItem({"a", "b"}, "B"), 1);
}

TEST(CheckBoxGui, ValueZeroOneTwo) {
  useGuiApp();
  CheckBox box("&Immer");
  QSignalSpy clicks(&box, &CheckBox::valueClicked);
  box.setValue(1);
  EXPECT_EQ(box.value(), 1);
  box.setValue(2);
  EXPECT_EQ(box.value(), 2);
  // One valueClicked is emitted for each program setValue; the rejected 3 below leaves the value
  // at 2.
  EXPECT_EQ(clicks.count(), 2);
  EXPECT_EQ(errorNumber([&] { box.setValue(3); }), err::kInvalidPropertyValue);
  EXPECT_EQ(box.value(), 2);
}

TEST(ProgressBarGui, SinglePrecisionRangeAndInvalidPropertyValue) {
  useGuiApp();
  ProgressBar bar;
  EXPECT_EQ(bar.min(), 0.0f);
  EXPECT_EQ(bar.max(), 100.0f);
  EXPECT_EQ(bar.value(), 0.0f);
  bar.setMax(10);
  bar.setValue(10);
  // At the float maximum, the integer value of the underlying QProgressBar equals its maximum.
  EXPECT_EQ(bar.QProgressBar::value(), bar.maximum());
  EXPECT_EQ(errorNumber([&] { bar.setValue(11); }), err::kInvalidPropertyValue);
  EXPECT_EQ(bar.value(), 10.0f);
  // A minimum equal to the maximum of 10 is rejected, as are a maximum below the minimum of 0 and
  // a NaN value.
  EXPECT_EQ(errorNumber([&] { bar.setMin(10); }), err::kInvalidPropertyValue);
  EXPECT_EQ(errorNumber([&] { bar.setMax(-1); }), err::kInvalidPropertyValue);
  EXPECT_EQ(errorNumber([&] { bar.setValue(std::nanf("")); }), err::kInvalidPropertyValue);
  bar.setValue(2.5f);
  // 2.5 in the range 0 to 10 is a quarter, so the float position is scaled onto the bar's own
  // integer range at maximum/4.
  EXPECT_EQ(bar.QProgressBar::value(), bar.maximum() / 4);
  bar.setMax(2);  // the position follows into the new range
  // Shrinking the maximum to 2 clamps the position of 2.5 down to 2.
  EXPECT_EQ(bar.value(), 2.0f);
  bar.setMin(0.5f);
  EXPECT_EQ(bar.min(), 0.5f);
}

TEST(TimerGui, IntervalZeroNeverTicksAndEnabledIsApart) {
  useGuiApp();
  Timer timer;
  int ticks = 0;
  QObject::connect(&timer, &Timer::tick, [&] { ++ticks; });
  EXPECT_TRUE(timer.isEnabled());
  EXPECT_FALSE(timer.isRunning());  // enabled, but interval 0
  waitFor(std::chrono::milliseconds(30));
  EXPECT_EQ(ticks, 0);

  // Disabling first and then setting interval 5 must not start the timer; only setEnabled(true)
  // below does.
  timer.setEnabled(false);
  timer.setInterval(5);
  EXPECT_FALSE(timer.isRunning());
  waitFor(std::chrono::milliseconds(30));
  EXPECT_EQ(ticks, 0);

  timer.setEnabled(true);
  // waitFor pumps events for up to 5 seconds until the predicate holds.
  EXPECT_TRUE(waitFor(std::chrono::seconds(5), [&] { return ticks >= 2; }));
  timer.setInterval(0);
  EXPECT_FALSE(timer.isRunning());
  EXPECT_TRUE(timer.isEnabled());
  // The rejected values leave the interval at the 0 set just before.
  EXPECT_EQ(errorNumber([&] { timer.setInterval(-1); }), err::kInvalidPropertyValue);
  EXPECT_EQ(errorNumber([&] { timer.setInterval(65536); }), err::kInvalidPropertyValue);
  EXPECT_EQ(timer.interval(), 0);
}

TEST(PictureBoxGui, DrawingPersistsAndGrowsWithTheBox) {
  useGuiApp();
  PictureBox box;
  box.resize(20, 10);
  box.setBackColor(Qt::black);
  {
    QPainter painter(&box.image());
    painter.fillRect(QRect(2, 2, 3, 3), Qt::red);
  }
  // Growing the box keeps the red square at 3,3 and fills the new area with the back colour.
  box.resize(40, 30);
  EXPECT_EQ(box.image().size(), QSize(40, 30));
  EXPECT_EQ(box.image().pixelColor(3, 3), QColor(Qt::red));
  EXPECT_EQ(box.image().pixelColor(30, 20), QColor(Qt::black));
  // grab() must show the persistent image, not a blank widget.
  const QImage shot = box.grab().toImage();
  EXPECT_EQ(shot.pixelColor(3, 3), QColor(Qt::red));
  box.cls();
  EXPECT_EQ(box.image().pixelColor(3, 3), QColor(Qt::black));

  QPixmap picture(4, 4);
  picture.fill(Qt::green);
  // The 4x4 green picture covers only the top-left corner; the rest keeps the back colour.
  box.setPicture(std::make_shared<Picture>(picture));
  EXPECT_EQ(box.image().pixelColor(1, 1), QColor(Qt::green));
  EXPECT_EQ(box.image().pixelColor(10, 10), QColor(Qt::black));
}
