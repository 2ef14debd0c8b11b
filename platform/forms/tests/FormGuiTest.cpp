/*
 * Drives a small dialog form through keyboard input, access keys, load and unload, control lookup
 * by name and its fixed-size geometry. TwoButtonForm counts its load and unload hooks and records
 * the button chosen, so each test reads the outcome from its fields. Each test calls showAndPaint
 * before sending keys, because focus moves to the text box only on the first paint.
 */
#include "platform/forms/Form.h"

#include <gtest/gtest.h>
#include <QTest>
#include <QWindow>

#include <vector>

#include "platform/forms/Button.h"
#include "platform/forms/Controls.h"
#include "platform/forms/Label.h"
#include "platform/forms/TextBox.h"
#include "platform/runtime/Pump.h"
#include "testing/GuiApp.h"

using namespace vix;
using namespace vix::forms;

namespace {

// A small form with a text box and two buttons; records what happened.
class TwoButtonForm : public Form {
 public:
  // Both buttons share the name "but_Sel" with indexes 0 and 1, which is how the lookups
  // "but_Sel(0)" and "BUT_SEL(1)" later find them. OK is the default button and Abbruch the cancel
  // button, so Enter should give choice 1 and Escape choice 2.
  TwoButtonForm() : Form("frm_Two") {
    setBorder(Border::FixedDialog);
    setSystemMenu(false);
    setClientSize(200, 80);
    label = new Label(this);
    label->setText("Frage");
    nameControl(*label, "lab_Text");
    text = new TextBox(this);
    nameControl(*text, "txt_Input");
    ok = new Button("&OK", this);
    nameControl(*ok, "but_Sel", 0);
    cancel = new Button("&Abbruch", this);
    nameControl(*cancel, "but_Sel", 1);
    ok->setGeometry(10, 40, 80, 25);
    cancel->setGeometry(100, 40, 80, 25);
    setDefaultButton(ok);
    setCancelButton(cancel);
    connect(ok, &Button::clicked, this, [this] { choose(1); });
    connect(cancel, &Button::clicked, this, [this] { choose(2); });
  }
  // Unloading hides the form, so a visible form after a key press means no button was chosen.
  void choose(int c) {
    choice = c;
    unload();
  }
  Label* label;
  TextBox* text;
  Button* ok;
  Button* cancel;
  // Stays 0 until a button click calls choose.
  int choice = 0;
  int loads = 0;
  int unloads = 0;
  std::vector<bool> byCode;  // unloadingByCode() at each unload

 protected:
  void onLoad() override { ++loads; }
  // Focus reaches the text box only here, after painting, which is why key tests wait for
  // hasPainted.
  void onFirstPaint() override { text->setFocus(); }
  void onUnload() override {
    ++unloads;
    // Appends true for unload() called by the program and false for a close sent by the window
    // platform.
    byCode.push_back(unloadingByCode());
  }
};

// Shows without blocking, then fails the test unless the first paint comes within five seconds.
void showAndPaint(Form& form) {
  form.showModeless();
  ASSERT_TRUE(waitFor(std::chrono::seconds(5), [&] { return form.hasPainted(); }));
}

}  // namespace

TEST(FormGui, KeysReachTheDefaultAndCancelButtons) {
  useGuiApp();
  struct Case {
    const char* name;
    int key;
    bool hideCancel;
    bool focusCancel;
    int choice;
  };
  for (const Case& c :
       {Case{"Enter in the text box", Qt::Key_Return, false, false, 1},
        Case{"keypad Enter", Qt::Key_Enter, false, false, 1}, Case{"Escape", Qt::Key_Escape, false, false, 2},
        Case{"Escape, cancel hidden", Qt::Key_Escape, true, false, 0},
        Case{"Enter on the focused button", Qt::Key_Return, false, true, 2}}) {
    TwoButtonForm form;
    if (c.hideCancel) form.cancel->hide();
    showAndPaint(form);
    if (c.focusCancel) form.cancel->setFocus();
    // Keys go to the focused widget, or to the form when nothing has focus; keypad Enter also
    // carries the keypad modifier, as a real keypad key would.
    pressKey(QApplication::focusWidget() ? QApplication::focusWidget() : &form, c.key,
             c.key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    pumpEvents();
    EXPECT_EQ(form.choice, c.choice) << c.name;
    // Visible exactly when no button chose: with cancel hidden, Escape finds no cancel button and
    // the form stays.
    EXPECT_EQ(form.isVisible(), c.choice == 0) << c.name;
  }
}

TEST(FormGui, AccessKeyClicksItsButton) {
  useGuiApp();
  TwoButtonForm form;
  showAndPaint(form);
  form.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form, 5000));
  // Alt+A matches the access key of "&Abbruch", so cancel is the one expected to click.
  QTest::keyClick(form.windowHandle(), 'a', Qt::AltModifier);
  // A button pressed by its access key shows itself pressed for a moment before it clicks.
  EXPECT_TRUE(waitFor(std::chrono::seconds(5), [&] { return form.choice != 0; }));
  EXPECT_EQ(form.choice, 2);
}

TEST(FormGui, LoadOnceUnloadOnEveryCloseAndLookupByName) {
  useGuiApp();
  TwoButtonForm form;
  // Loaded before showing; the count of 1 below shows that showing does not load it a second time.
  form.load();
  showAndPaint(form);
  EXPECT_EQ(form.loads, 1);
  EXPECT_EQ(form.control("BUT_SEL(1)"), form.cancel);
  EXPECT_EQ(form.control("but_Sel (0)"), form.ok);
  // Lookup ignores case and a space before the index; index 2 names no control, so nullptr.
  EXPECT_EQ(form.control("but_Sel(2)"), nullptr);
  EXPECT_EQ(form.labelTexts(), QStringList{"Frage"});
  form.label->hide();
  // Only visible labels give their texts.
  EXPECT_TRUE(form.labelTexts().isEmpty());
  form.unload();
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(form.unloads, 1);
  EXPECT_EQ(form.choice, 0);
  // A close that the window's platform sends (the window manager's) is not the program's own.
  showAndPaint(form);
  ASSERT_TRUE(form.windowHandle());
  // Closing through the QWindow is the platform's close, which appends false to byCode.
  form.windowHandle()->close();
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(form.byCode, (std::vector<bool>{true, false}));
  EXPECT_FALSE(form.unloadingByCode());
}

TEST(FormGui, FixedBorderAndCentring) {
  useGuiApp();
  TwoButtonForm form;
  EXPECT_EQ(form.size(), QSize(200, 80));
  // A fixed dialog border pins the size: minimum equals maximum.
  EXPECT_EQ(form.minimumSize(), form.maximumSize());
  EXPECT_FALSE(form.windowFlags() & Qt::WindowSystemMenuHint);
  EXPECT_FALSE(form.windowFlags() & Qt::WindowMaximizeButtonHint);
  form.setStartPosition(Form::StartPosition::CentreScreen);
  showAndPaint(form);
  const QRect screen = form.screen()->availableGeometry();
  EXPECT_LE(std::abs(form.frameGeometry().center().x() - screen.center().x()), 1);
  EXPECT_LE(std::abs(form.frameGeometry().center().y() - screen.center().y()), 1);
  // At 15 twips a pixel, 3000 by 1500 twips gives 200 by 100 pixels.
  form.setClientSizeTwips(3000, 1500);
  EXPECT_EQ(form.size(), QSize(200, 100));
}
