// The finish of a window, checked from its real controls as they stand:
// - every text fits its control in the control's font, as the control draws it (word-wrapped
//   labels included); a control that cuts its text with "…" names the whole text in its tooltip;
// - no two visible controls overlap unless the form stacks them on purpose, two buttons side
//   by side keep a gap, and a control with a text lies inside its container;
// - every icon (on a button, a picture, a picture box; up to 64 pixels) stands out from what
//   lies behind it: at least a twentieth of its drawn pixels reach a contrast of 3:1 against
//   what is drawn there without the icon.
//
// Use: for (const auto& f : forms::checkLayout(form)) report(f.control, f.detail). A form
// that lays one control over another on purpose (a transparent label on a picture) marks
// either of them with forms::setStacked(control).
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRect>
#include <QString>
#include <vector>

class QWidget;

namespace vix::forms {

struct LayoutFault {
  enum class Kind { Text, Overlap, Icon };
  Kind kind;
  QString control;  // "form/control" as the form names them
  QString detail;
};

std::vector<LayoutFault> checkLayout(QWidget& root);

// A control that draws its own texts and icons tells the check what it draws where: each text
// with its font, the room it is drawn into and whether it wraps there; and it can leave its
// icons out for a moment, so that the check sees what lies behind them.
class SelfDrawn {
 public:
  struct Piece {
    QString text;
    QFont font;
    QRect room;
    bool wrap = false;
  };
  virtual ~SelfDrawn() = default;
  virtual std::vector<Piece> drawnTexts() const = 0;
  // Leaves the icons out (or draws them again); false when the control draws none.
  virtual bool hideDrawnIcons(bool pHidden) {
    (void)pHidden;
    return false;
  }
};

// Marks a control as lying over (or under) its siblings on purpose.
void setStacked(QWidget& control, bool on = true);

// The contrast ratio of two colours, 1 to 21 (the relative luminance of sRGB).
double contrastRatio(const QColor& a, const QColor& b);

// The share of an icon's drawn pixels whose colour has at least pRatio contrast to the
// colour drawn there without it; the icon's pixels are those that differ between the two
// pictures. -1 when no pixel differs.
double standingOutShare(const QImage& pWith, const QImage& pWithout, double pRatio = 3.0);

const char* faultKindName(LayoutFault::Kind kind);

}  // namespace vix::forms
