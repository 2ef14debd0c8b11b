// The title bar of the suite's windows: an icon, a bold title and a line of text on a light
// band, with help, feedback and close buttons that hand out command texts instead of acting
// themselves, so the window decides what each one means.
//
// Use: auto* bar = new ctl_Title(form); bar->title(u"..."); bar->text(u"..."); bar->icon(u"Ico\32\...");
// connect(bar, &ctl_Title::command, form, [](const Text& pCommand) { ... }).
// The buttons are but_Help, but_Feedback and but_Close; their commands are "DIALOG.HELP();",
// "DIALOG.FEEDBACK();" and "DIALOG.ABORT();". The bar keeps the height it is given.
#pragma once

#include <QAbstractButton>
#include <QPixmap>
#include <QWidget>

#include "platform/forms/Fonts.h"
#include "platform/forms/LayoutCheck.h"
#include "platform/forms/ScriptControl.h"
#include "platform/runtime/Text.h"

namespace vix {

// A flat icon button of the title bar.
class TitleKey : public QAbstractButton, public forms::ScriptControl {
  Q_OBJECT

 public:
  TitleKey(const QString& pIcon, const QString& pToolTip, QWidget* pParent);
  bool scriptClick() override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  QPixmap icon_;
  bool hovered_ = false;
};

class ctl_Title : public QWidget, public forms::SelfDrawn {
  Q_OBJECT

 public:
  static constexpr char16_t kHelp[] = u"DIALOG.HELP();";
  static constexpr char16_t kFeedback[] = u"DIALOG.FEEDBACK();";
  static constexpr char16_t kAbort[] = u"DIALOG.ABORT();";

  explicit ctl_Title(QWidget* pParent = nullptr);

  Text title() const { return title_; }
  void title(const Text& pTitle);
  Text text() const { return text_; }
  void text(const Text& pText);
  Text icon() const { return icon_; }
  // An icon name as ControlIcons reads it; the empty text shows none.
  void icon(const Text& pIcon);
  bool hasIcon() const { return !picture_.isNull(); }
  std::vector<Piece> drawnTexts() const override;
  bool hideDrawnIcons(bool pHidden) override;
  void showHelp(bool pOn);
  void showFeedback(bool pOn);
  void showClose(bool pOn);

  TitleKey* but_Help;
  TitleKey* but_Feedback;
  TitleKey* but_Close;

 Q_SIGNALS:
  void command(const vix::Text& pCommand);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void hPlace();

  Text title_;
  Text text_;
  Text icon_;
  struct Rooms {
    QRect title;
    QRect text;
  };
  Rooms hRooms() const;
  static QFont titleFont() { return forms::font(QStringLiteral("Tahoma"), 9.75, true); }
  QPixmap picture_;
  bool iconHidden_ = false;
};

}  // namespace vix
