/*
 * Walks a live widget tree and reports layout faults of three kinds: text that does not fit the
 * room its control draws it in, controls that overlap or run out of their container, and icons
 * with too few pixels that reach 3:1 contrast against what lies behind them. checkLayout starts
 * walk at the root, and walk picks a text or icon check by control type, runs checkOverlaps on
 * each container's direct children and then descends. Icon checks grab the control twice, with the
 * icon and with it hidden or cleared, put the icon back, and pass both images to standingOutShare.
 * Composite controls are neither descended into nor checked for overlaps inside.
 */
#include "platform/forms/LayoutCheck.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QTabBar>
#include <QWidget>
#include <climits>
#include <cmath>

#include "platform/forms/Frame.h"
#include "platform/forms/Image.h"
#include "platform/forms/Label.h"
#include "platform/forms/ListControls.h"
#include "platform/forms/PictureBox.h"
#include "platform/forms/Windowless.h"

namespace vix::forms {

namespace {

// Dynamic property name set by setStacked and read by stacked; only its truth value matters.
constexpr const char* kStacked = "vixStacked";
// The least share of an icon's drawn pixels that must stand out: a glyph or an outline is at
// least a twentieth of a small icon's pixels; a faint icon has none that reach the ratio.
constexpr double kIconShare = 0.05;
// Pictures larger than this are artwork (headers, banners), not icons.
constexpr int kIconMaxSide = 64;

// Falls back to the class name where a form or control has no object name, so an unnamed button on
// form "Main" reports as "Main/QPushButton".
QString nameOf(const QWidget& root, const QWidget& control) {
  const QString own = control.objectName().isEmpty() ? QString::fromLatin1(control.metaObject()->className())
                                                     : control.objectName();
  const QString form =
      root.objectName().isEmpty() ? QString::fromLatin1(root.metaObject()->className()) : root.objectName();
  return form + QLatin1Char('/') + own;
}

// The text as drawn: "&&" is one "&", a single "&" marks the access key and takes no room.
QString shownText(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    // A trailing lone "&" has no next character, so it is kept as drawn text; for "A&&B" the first
    // "&" is skipped and the second kept, giving "A&B".
    if (text[i] == QLatin1Char('&') && i + 1 < text.size()) ++i;
    out += text[i];
  }
  return out;
}

QString quoted(const QString& text) {
  return QLatin1Char('"') + text + QLatin1Char('"');
}

QString needs(const QSize& need, const QSize& room) {
  return QStringLiteral("needs %1x%2 px, has %3x%4")
      .arg(need.width())
      .arg(need.height())
      .arg(room.width())
      .arg(room.height());
}

bool isVisibleIn(const QWidget& root, const QWidget& w) {
  // The root passes even when hidden, so a form can be checked before it is shown; zero-sized
  // controls count as invisible everywhere, in overlaps too.
  return (&w == &root || w.isVisibleTo(&root)) && w.width() > 0 && w.height() > 0;
}

// Controls whose children are their own inner parts, not controls of the form.
bool isComposite(const QWidget& w) {
  return qobject_cast<const QAbstractButton*>(&w) || qobject_cast<const QComboBox*>(&w) ||
         w.inherits("QAbstractScrollArea") || w.inherits("QAbstractSpinBox") || w.inherits("QLineEdit") ||
         w.inherits("QTabWidget") || w.inherits("QMenuBar") || w.inherits("QProgressBar") ||
         w.inherits("QScrollBar");
}

void checkButtonText(const QWidget& root, QAbstractButton& b, std::vector<LayoutFault>& out) {
  const QString text = shownText(b.text());
  if (text.isEmpty() && b.icon().isNull()) return;
  const QFontMetrics fm(b.font());
  QRect room;
  int iconRoom = 0;
  // Push buttons measure against the style's contents rectangle, which already leaves out the
  // frame and padding; the flat feature is copied because it can change that rectangle.
  if (auto* push = qobject_cast<QPushButton*>(&b)) {
    QStyleOptionButton opt;
    opt.initFrom(push);
    opt.text = push->text();
    opt.icon = push->icon();
    opt.iconSize = push->iconSize();
    if (push->isFlat()) opt.features |= QStyleOptionButton::Flat;
    room = push->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, push);
    if (!push->icon().isNull()) {
      const QSize icon = push->iconSize();
      // Icon and text share the row with a 4 px gap, so a 16 px icon beside 60 px of text needs 80
      // px.
      iconRoom = icon.width() + (text.isEmpty() ? 0 : 4);
      if (icon.width() > room.width() || icon.height() > room.height()) {
        out.push_back({LayoutFault::Kind::Text, nameOf(root, b),
                       QStringLiteral("icon %1x%2 px outside its button's %3x%4")
                           .arg(icon.width())
                           .arg(icon.height())
                           .arg(room.width())
                           .arg(room.height())});
      }
    }
  } else {
    QStyleOptionButton opt;
    opt.initFrom(&b);
    opt.text = b.text();
    opt.icon = b.icon();
    opt.iconSize = b.iconSize();
    const bool radio = qobject_cast<QRadioButton*>(&b) != nullptr;
    room = b.style()->subElementRect(radio ? QStyle::SE_RadioButtonContents : QStyle::SE_CheckBoxContents,
                                     &opt, &b);
    if (!b.icon().isNull()) iconRoom = b.iconSize().width() + 4;
  }
  // An icon-only button has had its icon checked above; with no text there is nothing more to
  // measure.
  if (text.isEmpty()) return;
  const QSize need(fm.horizontalAdvance(text) + iconRoom, fm.height());
  if (need.width() > room.width() || need.height() > room.height()) {
    out.push_back({LayoutFault::Kind::Text, nameOf(root, b),
                   quoted(text) + QLatin1Char(' ') + needs(need, room.size())});
  }
}

void checkComboText(const QWidget& root, QComboBox& c, std::vector<LayoutFault>& out) {
  // A list that cuts its entries with "…" must name the whole chosen entry in its tooltip.
  if (auto* list = qobject_cast<DropDownList*>(&c); list && list->elidesText()) {
    // Only the chosen entry matters here, since the other entries are cut on drawing and never
    // shown whole in the field.
    const QString text = list->currentText();
    if (list->fontMetrics().horizontalAdvance(text) > list->textRoom() && list->toolTip() != text) {
      out.push_back({LayoutFault::Kind::Text, nameOf(root, c),
                     QStringLiteral("cut entry ") + quoted(text) + QStringLiteral(" without its tooltip")});
    }
    // Lists that cut their text are not measured item by item, as cutting is their way to fit.
    return;
  }
  QStyleOptionComboBox opt;
  opt.initFrom(&c);
  opt.editable = c.isEditable();
  opt.frame = c.hasFrame();
  const QRect room = c.style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, &c);
  const QFontMetrics fm(c.font());
  // Every item is measured, not just the current one, because any of them can be chosen into the
  // same edit field.
  for (int i = 0; i < c.count(); ++i) {
    const QString text = c.itemText(i);
    const int iconRoom = c.itemIcon(i).isNull() ? 0 : c.iconSize().width() + 4;
    // The field draws its text with a small inner margin on either side.
    const QSize need(fm.horizontalAdvance(text) + iconRoom + 2, fm.height());
    if (need.width() > room.width() || need.height() > room.height()) {
      out.push_back({LayoutFault::Kind::Text, nameOf(root, c),
                     QStringLiteral("item ") + quoted(text) + QLatin1Char(' ') + needs(need, room.size())});
    }
  }
}

void checkTabText(const QWidget& root, QTabBar& t, std::vector<LayoutFault>& out) {
  const QFontMetrics fm(t.font());
  // The style's horizontal tab padding is added to the text width, as the tab draws it inside that
  // space.
  const int margin = t.style()->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, &t);
  for (int i = 0; i < t.count(); ++i) {
    const QString text = shownText(t.tabText(i));
    const int iconRoom = t.tabIcon(i).isNull() ? 0 : t.iconSize().width() + 4;
    const QSize need(fm.horizontalAdvance(text) + iconRoom + margin, fm.height());
    const QSize room = t.tabRect(i).size();
    if (need.width() > room.width() || need.height() > room.height()) {
      out.push_back({LayoutFault::Kind::Text, nameOf(root, t),
                     QStringLiteral("tab ") + quoted(text) + QLatin1Char(' ') + needs(need, room)});
    }
  }
}

void checkLabelText(const QWidget& root, Label& l, std::vector<LayoutFault>& out) {
  if (l.text().isEmpty()) return;
  // A label that cuts its text with "…" must name the whole text in its tooltip.
  if (l.isCut()) {
    // Any tooltip counts here, not only one equal to the text.
    if (l.toolTip().isEmpty()) {
      out.push_back(
          {LayoutFault::Kind::Text, nameOf(root, l),
           QStringLiteral("cut text ") + quoted(l.text()) + QStringLiteral(" without its tooltip")});
    }
    return;
  }
  // Measured at the label's own width, so a word-wrapped label is judged on the height of its
  // wrapped lines.
  const QSize need = l.textSize(l.width());
  if (need.width() > l.width() || need.height() > l.height()) {
    out.push_back({LayoutFault::Kind::Text, nameOf(root, l),
                   quoted(shownText(l.text())) + QLatin1Char(' ') + needs(need, l.size())});
  }
}

void checkQLabelText(const QWidget& root, QLabel& l, std::vector<LayoutFault>& out) {
  // Rich text is skipped, as font metrics of the raw markup would not match what is drawn.
  if (l.text().isEmpty() || l.textFormat() == Qt::RichText) return;
  const QRect room = l.contentsRect().adjusted(l.margin(), l.margin(), -l.margin(), -l.margin());
  const QFontMetrics fm(l.font());
  int flags = Qt::TextShowMnemonic;
  if (l.wordWrap()) flags |= Qt::TextWordWrap;
  // Without word wrap the measuring box is practically unbounded, so only the longest line and the
  // line count decide the size.
  const QRect box =
      fm.boundingRect(QRect(0, 0, l.wordWrap() ? room.width() : INT_MAX / 2, INT_MAX / 2), flags, l.text());
  if (box.width() > room.width() || box.height() > room.height()) {
    out.push_back({LayoutFault::Kind::Text, nameOf(root, l),
                   quoted(l.text()) + QLatin1Char(' ') + needs(box.size(), room.size())});
  }
}

void checkSelfDrawn(const QWidget& root, const QWidget& w, const SelfDrawn& drawn,
                    std::vector<LayoutFault>& out) {
  for (const SelfDrawn::Piece& piece : drawn.drawnTexts()) {
    if (piece.text.isEmpty()) continue;
    const QFontMetrics fm(piece.font);
    const int flags = Qt::TextShowMnemonic | (piece.wrap ? Qt::TextWordWrap : 0);
    const QRect box = piece.wrap
                          ? fm.boundingRect(QRect(0, 0, piece.room.width(), INT_MAX / 2), flags, piece.text)
                          : QRect(0, 0, fm.horizontalAdvance(shownText(piece.text)), fm.height());
    // Room that reaches past the control's edge is cut off, so a piece only fits in the part the
    // control actually shows.
    const QRect room = piece.room.intersected(w.rect());
    if (box.width() > room.width() || box.height() > room.height()) {
      out.push_back({LayoutFault::Kind::Text, nameOf(root, w),
                     quoted(shownText(piece.text)) + QLatin1Char(' ') + needs(box.size(), room.size())});
    }
  }
}

bool stacked(const QWidget& w) {
  return w.property(kStacked).toBool();
}

void checkOverlaps(const QWidget& root, const QWidget& parent, std::vector<LayoutFault>& out) {
  std::vector<const QWidget*> controls;
  for (QObject* child : parent.children()) {
    auto* w = qobject_cast<QWidget*>(child);
    // Top-level windows and invisible or zero-sized children take no part in either overlap check.
    if (w && !w->isWindow() && isVisibleIn(root, *w)) controls.push_back(w);
  }
  // A control with a text that reaches past its container's edge is cut there (a panel that
  // its holder shows in part is not).
  const QRect area = parent.rect();
  for (const QWidget* c : controls) {
    const bool texts = qobject_cast<const Label*>(c) || qobject_cast<const QLabel*>(c) ||
                       qobject_cast<const QAbstractButton*>(c) || qobject_cast<const QComboBox*>(c) ||
                       dynamic_cast<const SelfDrawn*>(c);
    // Only text-bearing controls are reported for running out, since their text would be cut; a
    // stacked control is exempt.
    if (!texts || area.contains(c->geometry()) || stacked(*c)) continue;
    out.push_back({LayoutFault::Kind::Overlap, nameOf(root, *c),
                   QStringLiteral("runs out of %1 (%2,%3 %4x%5 in %6x%7)")
                       .arg(nameOf(root, parent))
                       .arg(c->x())
                       .arg(c->y())
                       .arg(c->width())
                       .arg(c->height())
                       .arg(area.width())
                       .arg(area.height())});
  }
  // Each pair is compared once, a in front of b in children order, so a is the lower one in the
  // stack.
  for (size_t i = 0; i < controls.size(); ++i) {
    for (size_t j = i + 1; j < controls.size(); ++j) {
      const QWidget& a = *controls[i];
      const QWidget& b = *controls[j];
      // The list runs from the bottom of the stack up: a windowless control above a windowed
      // one takes its clicks, also where the form lays the two over each other on purpose.
      if (isWindowless(b) && !isWindowless(a) && a.geometry().intersects(b.geometry())) {
        out.push_back({LayoutFault::Kind::Overlap, nameOf(root, b),
                       QStringLiteral("lies over the clicks of %1 (%2,%3 %4x%5 and %6,%7 %8x%9)")
                           .arg(nameOf(root, a))
                           .arg(b.x())
                           .arg(b.y())
                           .arg(b.width())
                           .arg(b.height())
                           .arg(a.x())
                           .arg(a.y())
                           .arg(a.width())
                           .arg(a.height())});
        // A pair reported here is not reported again as a plain overlap.
        continue;
      }
      if (stacked(a) || stacked(b)) continue;
      const bool buttons = qobject_cast<const QPushButton*>(&a) && qobject_cast<const QPushButton*>(&b);
      // Two buttons side by side need a gap between them, else their frames run together.
      const QRect ra = buttons ? a.geometry().adjusted(-1, -1, 1, 1) : a.geometry();
      if (!ra.intersects(b.geometry())) continue;
      out.push_back({LayoutFault::Kind::Overlap, nameOf(root, a),
                     QStringLiteral("%1 %2 ").arg(
                         buttons ? QStringLiteral("touches") : QStringLiteral("overlaps"), nameOf(root, b)) +
                         QStringLiteral("(%1,%2 %3x%4 and %5,%6 %7x%8)")
                             .arg(a.x())
                             .arg(a.y())
                             .arg(a.width())
                             .arg(a.height())
                             .arg(b.x())
                             .arg(b.y())
                             .arg(b.width())
                             .arg(b.height())});
    }
  }
}

void iconResult(const QWidget& root, const QWidget& w, double share, std::vector<LayoutFault>& out) {
  // Buttons are checked at any size; other controls larger than kIconMaxSide on either side are
  // treated as artwork.
  if (std::max(w.width(), w.height()) > kIconMaxSide && !qobject_cast<const QAbstractButton*>(&w)) return;
  // A negative share means the two grabs differed in size or not at all, so there is nothing to
  // judge; a share of 0.03 is reported as "3 %".
  if (share < 0 || share >= kIconShare) return;
  out.push_back({LayoutFault::Kind::Icon, nameOf(root, w),
                 QStringLiteral("icon stands out from its background for %1 % of its pixels (3:1 contrast)")
                     .arg(std::lround(share * 100))});
}

QImage grabbed(QWidget& w, const QRect& area) {
  // Both grabs are converted to the same opaque format so that pixel values compare directly.
  return w.grab(area).toImage().convertToFormat(QImage::Format_RGB32);
}

// The icon of a button measured against the button drawn with an empty icon of the same
// size, so that the text and the frame stay where they are.
void checkButtonIcon(const QWidget& root, QAbstractButton& b, std::vector<LayoutFault>& out) {
  if (b.icon().isNull()) return;
  const QIcon icon = b.icon();
  const QImage with = grabbed(b, b.rect());
  // The clear pixmap is sized in device pixels and tagged with the ratio, so it takes the same
  // logical size as the real icon and the layout does not shift between the two grabs.
  QPixmap clear(b.iconSize() * b.devicePixelRatioF());
  clear.setDevicePixelRatio(b.devicePixelRatioF());
  clear.fill(Qt::transparent);
  b.setIcon(QIcon(clear));
  const QImage without = grabbed(b, b.rect());
  // The original icon is restored before judging, so the button is left as it was.
  b.setIcon(icon);
  iconResult(root, b, standingOutShare(with, without), out);
}

// A picture control (an image, a picture box with a picture) measured against what its
// container draws without it.
void checkPictureIcon(QWidget& root, QWidget& picture, std::vector<LayoutFault>& out) {
  QWidget* parent = picture.parentWidget();
  if (!parent) return;
  const QRect area = picture.geometry();
  // The parent is grabbed over the picture's area in both shots, so the background behind the
  // picture is what the picture is compared with.
  const QImage with = grabbed(*parent, area);
  picture.hide();
  const QImage without = grabbed(*parent, area);
  picture.show();
  iconResult(root, picture, standingOutShare(with, without), out);
}

// The icons a control draws itself, measured against the control drawn without them.
void checkDrawnIcons(const QWidget& root, QWidget& w, SelfDrawn& drawn, std::vector<LayoutFault>& out) {
  // Buttons are skipped to avoid measuring the same icon a second time.
  if (qobject_cast<QAbstractButton*>(&w)) return;  // its icon() is measured as any button's
  const QImage with = grabbed(w, w.rect());
  // When the control reports no drawn icons, nothing was hidden and no second grab or restore is
  // needed.
  if (!drawn.hideDrawnIcons(true)) return;
  const QImage without = grabbed(w, w.rect());
  drawn.hideDrawnIcons(false);
  iconResult(root, w, standingOutShare(with, without), out);
}

bool hasSeeThrough(const QImage& pImage) {
  // Any alpha below 255 counts, so a single half-transparent pixel sends the picture to the
  // back-colour comparison.
  if (!pImage.hasAlphaChannel()) return false;
  const QImage image = pImage.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < image.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      if (qAlpha(row[x]) < 255) return true;
    }
  }
  return false;
}

// A picture with see-through parts stands on the box's back colour: it is measured against
// the box cleared to that colour, and what has been drawn into the box is put back afterwards.
// An opaque picture covers the box, and is measured against what lies behind the box.
void checkBoxPicture(const QWidget& root, PictureBox& box, std::vector<LayoutFault>& out) {
  const PictureRef picture = box.picture();
  const QImage drawn = box.image();
  const QImage with = grabbed(box, box.rect());
  // Clearing the picture leaves the box drawn on its back colour, which is what see-through parts
  // show.
  box.setPicture(nullptr);
  const QImage without = grabbed(box, box.rect());
  box.setPicture(picture);
  // The drawn image is assigned back after the picture is restored, so the box keeps what was
  // drawn into it.
  box.image() = drawn;
  iconResult(root, box, standingOutShare(with, without), out);
}

void walk(QWidget& root, QWidget& w, std::vector<LayoutFault>& out) {
  if (!isVisibleIn(root, w)) return;
  auto* drawn = dynamic_cast<SelfDrawn*>(&w);
  if (drawn) {
    checkSelfDrawn(root, w, *drawn, out);
    checkDrawnIcons(root, w, *drawn, out);
  }
  if (auto* b = qobject_cast<QAbstractButton*>(&w)) {
    // A self-drawn button had its texts checked through drawnTexts above.
    if (!drawn) checkButtonText(root, *b, out);
    checkButtonIcon(root, *b, out);
  } else if (auto* c = qobject_cast<QComboBox*>(&w)) {
    checkComboText(root, *c, out);
  } else if (auto* t = qobject_cast<QTabBar*>(&w)) {
    checkTabText(root, *t, out);
  } else if (auto* l = qobject_cast<Label*>(&w)) {
    checkLabelText(root, *l, out);
  } else if (auto* q = qobject_cast<QLabel*>(&w)) {
    // A QLabel shows either text or a pixmap, so each is checked in its own way; the root is left
    // out of the picture check.
    if (q->pixmap().isNull())
      checkQLabelText(root, *q, out);
    else if (&w != &root)
      checkPictureIcon(root, w, out);
  } else if (auto* i = qobject_cast<Image*>(&w)) {
    if (i->picture() && &w != &root) checkPictureIcon(root, w, out);
  } else if (auto* p = qobject_cast<PictureBox*>(&w)) {
    // Pictures whose pixels show what lies behind them are compared against the box's own back
    // colour; opaque ones against the parent behind the box.
    if (p->picture() && !p->picture()->isEmpty() && &w != &root) {
      if (hasSeeThrough(p->picture()->pixmap().toImage()))
        checkBoxPicture(root, *p, out);
      else
        checkPictureIcon(root, w, out);
    }
  }
  // A composite's children are its own inner parts, so they are neither checked for overlaps nor
  // walked.
  if (isComposite(w)) return;
  checkOverlaps(root, w, out);
  for (QObject* child : w.children()) {
    auto* cw = qobject_cast<QWidget*>(child);
    // Child windows are left out, as they are separate windows rather than controls of this form.
    if (cw && !cw->isWindow()) walk(root, *cw, out);
  }
}

double luminance(const QColor& c) {
  // Channels are linearised from sRGB before weighting, so luminance runs from 0 for black to 1
  // for white.
  auto channel = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
  return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

}  // namespace

void setStacked(QWidget& control, bool on) {
  control.setProperty(kStacked, on);
}

double contrastRatio(const QColor& a, const QColor& b) {
  const double la = luminance(a);
  const double lb = luminance(b);
  // The 0.05 offset keeps the ratio finite for black: black against white gives 1.05 / 0.05 = 21,
  // and any colour against itself gives 1.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

double standingOutShare(const QImage& pWith, const QImage& pWithout, double pRatio) {
  // Grabs of different sizes cannot be compared pixel for pixel, so they give the same -1 as an
  // icon that changes nothing.
  if (pWith.size() != pWithout.size()) return -1;
  const QImage a = pWith.convertToFormat(QImage::Format_RGB32);
  const QImage b = pWithout.convertToFormat(QImage::Format_RGB32);
  long drawn = 0;
  long standing = 0;
  for (int y = 0; y < a.height(); ++y) {
    const auto* ra = reinterpret_cast<const QRgb*>(a.constScanLine(y));
    const auto* rb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
    for (int x = 0; x < a.width(); ++x) {
      // Pixels equal in both images are background and left out of both counts; only changed
      // pixels make up the icon.
      if (ra[x] == rb[x]) continue;
      ++drawn;
      if (contrastRatio(QColor(ra[x]), QColor(rb[x])) >= pRatio) ++standing;
    }
  }
  // With 200 changed pixels of which 8 reach the ratio, the share is 0.04, under kIconShare, so
  // iconResult reports it.
  return drawn == 0 ? -1.0 : static_cast<double>(standing) / static_cast<double>(drawn);
}

std::vector<LayoutFault> checkLayout(QWidget& root) {
  std::vector<LayoutFault> out;
  walk(root, root, out);
  return out;
}

const char* faultKindName(LayoutFault::Kind kind) {
  switch (kind) {
    case LayoutFault::Kind::Text:
      return "TEXT";
    case LayoutFault::Kind::Overlap:
      return "OVERLAP";
    case LayoutFault::Kind::Icon:
      return "ICON";
  }
  // Reached only for a value outside the enumerators.
  return "?";
}

}  // namespace vix::forms
