/*
 * Builds and runs a modal message box as a form named "system", with German button captions, an
 * optional theme icon, a word-wrapped text and a row of buttons aligned to the right below it.
 * Each button stores its result and unloads the form. systemMessageBox shows the form modally and
 * returns that result, mapping a close without a button to the cancel choice, or to OK for a box
 * with only OK. Whether the close button works follows from whether the box offers a cancel
 * choice.
 */
#include "platform/forms/SystemMessageBox.h"

#include <QFontMetrics>
#include <vector>

#include "platform/forms/Button.h"
#include "platform/forms/Controls.h"
#include "platform/forms/Form.h"
#include "platform/forms/IconTheme.h"
#include "platform/forms/Image.h"
#include "platform/forms/Label.h"

namespace vix::forms {

namespace {

struct Choice {
  const char* caption;
  int result;
};

// The order of the list is the buttons' order from left to right, and the first one becomes the
// default button.
std::vector<Choice> choicesOf(SystemButtons buttons) {
  using namespace systemResult;
  switch (buttons) {
    case SystemButtons::Ok:
      return {{"OK", kOk}};
    case SystemButtons::OkCancel:
      return {{"OK", kOk}, {"Abbrechen", kCancel}};
    case SystemButtons::AbortRetryIgnore:
      return {{"&Abbrechen", kAbort}, {"&Wiederholen", kRetry}, {"&Ignorieren", kIgnore}};
    case SystemButtons::YesNoCancel:
      return {{"&Ja", kYes}, {"&Nein", kNo}, {"Abbrechen", kCancel}};
    case SystemButtons::YesNo:
      return {{"&Ja", kYes}, {"&Nein", kNo}};
    case SystemButtons::RetryCancel:
      return {{"&Wiederholen", kRetry}, {"Abbrechen", kCancel}};
  }
  // Reached only by a value outside the enum; such a box gets a single OK.
  return {{"OK", kOk}};
}

QString iconName(SystemIcon icon) {
  switch (icon) {
    case SystemIcon::Critical:
      return QStringLiteral("dialog-error");
    case SystemIcon::Question:
      return QStringLiteral("dialog-question");
    case SystemIcon::Exclamation:
      return QStringLiteral("dialog-warning");
    case SystemIcon::Information:
      return QStringLiteral("dialog-information");
    case SystemIcon::None:
      break;
  }
  return {};
}

class SystemBoxForm : public Form {
 public:
  SystemBoxForm(const QString& text, const QString& caption, SystemButtons buttons, SystemIcon icon,
                QWidget* owner)
      : Form(QStringLiteral("system"), owner) {
    setBorder(Border::FixedDialog);
    setStartPosition(owner ? StartPosition::CentreOwner : StartPosition::CentreScreen);
    setWindowTitle(caption);
    const auto choices = choicesOf(buttons);
    bool hasCancel = false;
    for (const Choice& c : choices) hasCancel = hasCancel || c.result == systemResult::kCancel;
    // The system box without a way to cancel has no working close button.
    closeAnswers_ = hasCancel || buttons == SystemButtons::Ok;
    setSystemMenu(closeAnswers_);

    constexpr int margin = 12, iconSize = 32, buttonW = 80, buttonH = 25, gap = 8;
    int textLeft = margin;
    // The icon is placed only when themeIcon gives a non-null pixmap; otherwise the text starts at
    // the margin.
    if (const QPixmap pixmap = themeIcon(iconName(icon), iconSize); !pixmap.isNull()) {
      auto* image = new Image(this);
      image->setGeometry(margin, margin, iconSize, iconSize);
      image->setPixmap(pixmap);
      textLeft = margin + iconSize + margin;
    }
    auto* label = new Label(this);
    label->setUseMnemonic(false);
    label->setWordWrap(true);
    label->setTransparent(true);
    // Script actions reach the text as "Text" and each button by its caption without "&", as in
    // "click Ja".
    nameControl(*label, QStringLiteral("Text"));
    // The label starts 360 wide and 10 high; its size after setText is read back for the layout
    // below.
    label->setGeometry(textLeft, margin, 360, 10);
    label->setAutoSize(true);
    label->setText(text);
    // The buttons' total width; e.g. three buttons take 3 * 88 - 8 = 256 pixels.
    const int buttonsWidth = static_cast<int>(choices.size()) * (buttonW + gap) - gap;
    // With an icon, the text area ends no higher than the icon's bottom (12 + 32 = 44), even for a
    // one-line text.
    const int textBottom = std::max(label->y() + label->height(), textLeft > margin ? margin + iconSize : 0);
    // E.g. an icon and a 360-wide label give max(56 + 360 + 12, 256 + 24) = 428.
    const int width = std::max(textLeft + label->width() + margin, buttonsWidth + 2 * margin);
    const int buttonsTop = textBottom + 2 * margin;
    // Right-aligns the row; with the numbers above, the first button starts at 428 - 12 - 256 =
    // 160.
    int x = width - margin - buttonsWidth;
    for (const Choice& c : choices) {
      auto* button = new Button(QString::fromUtf8(c.caption), this);
      nameControl(*button, QString::fromUtf8(c.caption).remove('&'));
      button->setGeometry(x, buttonsTop, buttonW, buttonH);
      const int result = c.result;
      connect(button, &Button::clicked, this, [this, result] {
        result_ = result;
        unload();
      });
      // Escape goes to the cancel choice, or to the single OK of an OK-only box.
      if (c.result == systemResult::kCancel || (buttons == SystemButtons::Ok)) setCancelButton(button);
      // Only the first button becomes the default; the later ones find a default already set.
      if (!defaultButton()) setDefaultButton(button);
      x += buttonW + gap;
    }
    setClientSize(width, buttonsTop + buttonH + margin);
  }

  int result() const { return result_; }

 protected:
  void onFirstPaint() override {
    if (defaultButton()) defaultButton()->setFocus();
  }
  // A close without a result is refused only while the box is visible and has no cancel choice;
  // once a button has answered, or the box is hidden, it may always close.
  bool onQueryUnload() override { return closeAnswers_ || result_ != systemResult::kNone || !isVisible(); }

 private:
  int result_ = systemResult::kNone;
  bool closeAnswers_ = true;
};

}  // namespace

int systemMessageBox(const QString& text, const QString& caption, SystemButtons buttons, SystemIcon icon,
                     QWidget* owner) {
  SystemBoxForm form(text, caption, buttons, icon, owner);
  form.showModal();
  // No result with a cancel button set means the box was closed without a button, by Escape or the
  // close button.
  if (form.result() == systemResult::kNone && form.cancelButton()) {
    // The close key answers as Escape does.
    for (const auto& c : choicesOf(buttons)) {
      if (c.result == systemResult::kCancel) return c.result;
    }
    // Reached by the OK-only box, whose single OK button serves as its cancel button.
    if (buttons == SystemButtons::Ok) return systemResult::kOk;
  }
  return form.result();
}

}  // namespace vix::forms
