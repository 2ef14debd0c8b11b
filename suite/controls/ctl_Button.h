// The suite's styled button: an icon and a caption with its "&" access key, drawn in the
// button's own fore colour on a dark face inside a border of the button's own colour.
//
// Use: auto* b = new ctl_Button(u"&Beenden", bar); b->iconName(u"Ico\32\Computer\Signs\Quit.ico");
// b->foreColor(Qt::white); b->borderColor(Qt::red); connect(b, &QPushButton::clicked, ...).
// A script clicks it as any button (`click but_Quit`).
#pragma once

#include <QColor>
#include <QPixmap>

#include "platform/forms/Button.h"
#include "platform/forms/LayoutCheck.h"
#include "platform/runtime/Text.h"

namespace vix {

class ctl_Button : public forms::Button, public forms::SelfDrawn {
  Q_OBJECT

 public:
  static constexpr int kIconSize = 20;

  ctl_Button(const Text& pCaption, QWidget* pParent);

  Text iconName() const { return icon_; }
  // An icon name as ControlIcons reads it; the empty text shows none.
  void iconName(const Text& pIcon);
  bool hasIcon() const { return !icon().isNull(); }
  QColor foreColor() const { return fore_; }
  void foreColor(const QColor& pColour);
  QColor borderColor() const { return border_; }
  void borderColor(const QColor& pColour);

  QSize sizeHint() const override;
  std::vector<Piece> drawnTexts() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  Text icon_;
  QColor fore_{Qt::black};
  QColor border_{Qt::darkGray};
  bool hovered_ = false;
};

}  // namespace vix
