// The command bar: buttons by key and position, the click with the key, the selected,
// visible and enabled states, the back colour and the script's click.
#include "suite/vixui/ctl_UICommandbar.h"

#include <gtest/gtest.h>
#include <QSignalSpy>
#include <QTest>

#include "platform/forms/IconTheme.h"
#include "platform/runtime/Error.h"
#include "testing/GuiApp.h"

using namespace vix;

namespace {

// Runs the action and returns the number of the VixError it raises, or 0 when it raises none; any
// other exception passes through to the test.
int errorOf(const std::function<void()>& pAction) {
  try {
    pAction();
  } catch (const VixError& e) {
    return e.number();
  }
  return 0;
}

// The toolbar's seven buttons on a bar of its size.
struct Toolbar {
  QWidget window;
  // The window is the bar's Qt parent, so the bar is deleted with the window and needs no delete
  // of its own.
  ctl_UICommandbar* bar = new ctl_UICommandbar(&window);
  std::vector<Text> clicks;
  Toolbar() {
    bar->setGeometry(48, 0, 257, 33);
    // Each row holds the button's key, its icon key and its tool tip.
    const char16_t* buttons[][3] = {
        {u"SOURCE", u"tv", u"Wählen, welche Quelle angezeigt werden soll"},
        {u"TOOLS:SAVE", u"save", u"Screenshot machen und speichern"},
        {u"TOOLS:IMAGES", u"folder", u"Gespeicherte Screenshots anzeigen"},
        {u"CLIENT:SEND", u"network", u"Screenshot an Gruppenleiter senden"},
        {u"TOOLS:DRAW", u"pen", u"Aktuelles Bild mit Kommentaren oder Einzeichnungen versehen"},
        {u"SETTINGS", u"settings", u"Einstellungen"},
        {u"APP:QUIT", u"off", u"Beenden"},
    };
    // Buttons take positions in the order they are added, so SOURCE is 1 and APP:QUIT is 7.
    for (const auto& b : buttons) bar->buttons().add(b[0], b[1], b[2]);
    // The bar is the context object, so the connection goes away with the bar; clicks keeps the
    // keys in the order they came.
    QObject::connect(bar, &ctl_UICommandbar::click, bar,
                     [this](const Text& pKey) { clicks.push_back(pKey); });
    window.resize(320, 40);
    // The window is shown so that the buttons' widgets report real positions and isVisible().
    window.show();
  }
  UICommandbarKey* widget(const Text& pKey) { return bar->buttons().item(pKey)->widget(); }
};

}  // namespace

TEST(UICommandbarGui, ButtonsByKeyAndPosition) {
  useGuiApp();
  Toolbar t;
  UICommandbarButtons& buttons = t.bar->buttons();
  ASSERT_EQ(buttons.count(), 7);
  EXPECT_EQ(buttons.item(1)->key(), u"SOURCE");
  EXPECT_EQ(buttons.item(7)->key(), u"APP:QUIT");
  EXPECT_EQ(buttons.item(u"CLIENT:SEND"), buttons.item(4));
  // Keys are looked up without regard to case: "client:send" finds the button at position 4.
  EXPECT_EQ(buttons.item(u"client:send"), buttons.item(4));
  EXPECT_EQ(buttons.item(u"SETTINGS")->icon(), u"settings");
  EXPECT_EQ(buttons.item(u"APP:QUIT")->toolTip(), u"Beenden");
  // The button's tool tip also reaches its widget.
  EXPECT_EQ(buttons.item(2)->widget()->toolTip(), "Screenshot machen und speichern");
  for (int32_t i = 1; i <= 7; ++i) {
    const auto button = buttons.item(i);
    EXPECT_TRUE(button->visible() && button->enabled() && !button->selected()) << i;
  }
  struct Bad {
    std::function<void()> action;
    int error;
  };
  // Positions outside 1..7 and a key that is only a prefix of real keys ("TOOLS") are refused, as
  // is an empty key; "source" clashes with SOURCE despite its case and raises 457.
  const Bad bad[] = {
      {[&] { buttons.item(0); }, err::kSubscript},
      {[&] { buttons.item(8); }, err::kSubscript},
      {[&] { buttons.item(u"TOOLS"); }, err::kInvalidCall},
      {[&] { buttons.add(u"", u"tv"); }, err::kInvalidCall},
      {[&] { buttons.add(u"source", u"tv"); }, 457},
  };
  for (const Bad& b : bad) EXPECT_EQ(errorOf(b.action), b.error);
  // None of the refused calls added or removed a button.
  EXPECT_EQ(buttons.count(), 7);
}

TEST(UICommandbarGui, ClickPassesTheKeyAndLeavesTheSelection) {
  useGuiApp();
  Toolbar t;
  QTest::mouseClick(t.widget(u"SOURCE"), Qt::LeftButton);
  QTest::mouseClick(t.widget(u"APP:QUIT"), Qt::LeftButton);
  EXPECT_EQ(t.clicks, (std::vector<Text>{u"SOURCE", u"APP:QUIT"}));
  // A click only reports the key; it does not select the button.
  EXPECT_FALSE(t.bar->buttons().item(u"SOURCE")->selected());

  t.bar->buttons().item(u"SOURCE")->selected(true);
  // The selection set from code is shown before the click, and the click does not clear it, though
  // it still reports a third key.
  t.bar->refresh();
  QTest::mouseClick(t.widget(u"SOURCE"), Qt::LeftButton);
  EXPECT_TRUE(t.bar->buttons().item(u"SOURCE")->selected());
  EXPECT_EQ(t.clicks.size(), 3u);

  t.bar->buttons().item(u"TOOLS:SAVE")->enabled(false);
  QTest::mouseClick(t.widget(u"TOOLS:SAVE"), Qt::LeftButton);
  // A disabled button reports no click, so the count stays at 3.
  EXPECT_EQ(t.clicks.size(), 3u);
}

TEST(UICommandbarGui, HiddenButtonLeavesNoGap) {
  useGuiApp();
  Toolbar t;
  // Buttons sit side by side kButtonSize apart from x 0, so this is where the fourth button
  // starts.
  const int sendAt = t.widget(u"CLIENT:SEND")->x();
  EXPECT_EQ(t.widget(u"SOURCE")->x(), 0);
  EXPECT_EQ(t.widget(u"TOOLS:SAVE")->x(), ctl_UICommandbar::kButtonSize);
  EXPECT_EQ(t.widget(u"SOURCE")->y(), 0);  // centred across the 33 pixels
  t.bar->buttons().item(u"CLIENT:SEND")->visible(false);
  EXPECT_FALSE(t.bar->buttons().item(u"CLIENT:SEND")->visible());
  EXPECT_FALSE(t.widget(u"CLIENT:SEND")->isVisible());
  // Hiding a button moves the next one into its place instead of leaving a gap.
  EXPECT_EQ(t.widget(u"TOOLS:DRAW")->x(), sendAt);
  EXPECT_EQ(t.bar->buttons().count(), 7);  // still there, only hidden
  t.bar->buttons().item(u"CLIENT:SEND")->visible(true);
  // Showing it again puts it back at its old place.
  EXPECT_EQ(t.widget(u"CLIENT:SEND")->x(), sendAt);
  EXPECT_TRUE(t.widget(u"CLIENT:SEND")->isVisible());
}

TEST(UICommandbarGui, VerticalBarStacksButtons) {
  useGuiApp();
  QWidget window;
  auto* bar = new ctl_UICommandbar(&window, ctl_UICommandbar::Orientation::Vertical);
  bar->setGeometry(0, 40, 41, 161);
  for (const char16_t* key : {u"PEN", u"CIRCLE", u"RECT", u"TEXT", u"UNDO"}) bar->buttons().add(key, u"pen");
  // In a vertical bar each button keeps x 4 and its y steps by kButtonSize, so UNDO, the fifth, is
  // at 4 * kButtonSize.
  EXPECT_EQ(bar->buttons().item(u"PEN")->widget()->pos(), QPoint(4, 0));
  EXPECT_EQ(bar->buttons().item(u"UNDO")->widget()->pos(), QPoint(4, 4 * ctl_UICommandbar::kButtonSize));
}

TEST(UICommandbarGui, BackColourChoosesTheIconShade) {
  useGuiApp();
  Toolbar t;
  // The default back colour counts as a dark ground; the orange set next does too, and the
  // near-white does not.
  EXPECT_EQ(t.bar->backColor(), QColor(0, 106, 181));
  EXPECT_TRUE(t.bar->darkGround());
  t.bar->backColor(QColor(192, 64, 0));
  EXPECT_EQ(t.bar->backColor(), QColor(192, 64, 0));
  // Setting the back colour also sets the palette's Window role.
  EXPECT_EQ(t.bar->palette().color(QPalette::Window), QColor(192, 64, 0));
  EXPECT_TRUE(t.bar->darkGround());
  t.bar->backColor(QColor(240, 240, 240));
  EXPECT_FALSE(t.bar->darkGround());
}

TEST(UICommandbarGui, IconKeysNameBreezeIconsThatExist) {
  useGuiApp();
  for (const char16_t* key : {u"tv", u"save", u"folder", u"network", u"pen", u"settings", u"off", u"circle",
                              u"rectangle", u"textsingle", u"undo", u"itemghosted", u"item", u"remove"}) {
    // Each icon key that the bars use must map to a theme name that gives an icon in both shades.
    const QString name = hUICommandbarIconName(key);
    for (const auto shade : {forms::IconShade::ForLightGround, forms::IconShade::ForDarkGround})
      EXPECT_FALSE(forms::themeIcon(name, ctl_UICommandbar::kIconSize, shade).isNull()) << name.toStdString();
  }
  // A key that has no mapping passes through unchanged as the theme name.
  EXPECT_EQ(hUICommandbarIconName(u"edit-copy"), "edit-copy");
}

TEST(UICommandbarGui, ScriptSelectClicksAVisibleEnabledButton) {
  useGuiApp();
  Toolbar t;
  t.bar->buttons().item(u"CLIENT:SEND")->visible(false);
  t.bar->buttons().item(u"TOOLS:SAVE")->enabled(false);
  // scriptSelect matches keys without regard to case and clicks only a visible, enabled button;
  // hidden, disabled and unknown keys return false and report nothing.
  EXPECT_TRUE(t.bar->scriptSelect("tools:draw"));
  EXPECT_FALSE(t.bar->scriptSelect("CLIENT:SEND"));
  EXPECT_FALSE(t.bar->scriptSelect("TOOLS:SAVE"));
  EXPECT_FALSE(t.bar->scriptSelect("NONE"));
  EXPECT_EQ(t.clicks, std::vector<Text>{u"TOOLS:DRAW"});
}
