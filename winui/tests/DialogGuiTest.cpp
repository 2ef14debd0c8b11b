/*
 * Tests the message, input and progress dialogs, the icon lists and lookup behind them, and the
 * DIALOG() members built on those forms. Modal forms run against ScriptedDialogHost answers inside
 * a DialogHostScope, and the result is read from CONNECT().DLG_CHOICE or the member's return
 * value. The progress window from cls_DialogProcess is not modal, so its tests drive it directly
 * with clicks and pressKey. Each test calls useGuiApp first so a Qt application exists. The
 * helpers turn a thrown VixError into its number, compare pictures by their pixels and run one
 * message form with one answer.
 */
#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QFontMetrics>
#include <QTest>

#include "platform/forms/QtText.h"
#include "platform/forms/ScriptedDialogHost.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/Pump.h"
#include "testing/GuiApp.h"
#include "winui/DialogIcons.h"
#include "winui/cls_Dialog.h"
#include "winui/frm_DialogInput.h"
#include "winui/frm_DialogMessage.h"

using namespace vix;
using forms::DialogHostScope;
using forms::Form;
using forms::ScriptedDialogHost;

namespace {

// Gives the VixError's number, or 0 when the action returns normally; other exception types pass
// through.
int errorNumber(const std::function<void()>& action) {
  try {
    action();
  } catch (const VixError& e) {
    return e.number();
  }
  return 0;
}

// A null picture becomes an empty image, so two missing pictures compare equal and pictures are
// compared by pixels, not by pointer.
QImage imageOf(const forms::PictureRef& picture) {
  return picture ? picture->pixmap().toImage() : QImage();
}

// Shows a message form through a host whose answer inspects it and then acts.
int32_t runMessage(frm_DialogMessage& form, std::function<void(Form&)> answer) {
  // The host lives only for this call; the answer runs while the form is shown, and the choice is
  // read once showModal returns.
  ScriptedDialogHost host;
  host.add("frm_DialogMessage", std::move(answer));
  DialogHostScope scope(host);
  form.showModal();
  return form.CONNECT().DLG_CHOICE;
}

}  // namespace

TEST(DialogIconsGui, EveryKeyOfEveryListHasAPictureOfItsSize) {
  useGuiApp();
  frm_ResourceIcons& icons = resourceIcons();
  // The 16-pixel list holds only 5 keys, which is why some names have no small picture.
  EXPECT_EQ(icons.img_Icons16.count(), 5);
  EXPECT_EQ(icons.img_Icons20.count(), 29);
  EXPECT_EQ(icons.img_Icons32.count(), 29);
  // Keys are numbered from 1, so key(29) is the last of the 32-pixel list.
  EXPECT_EQ(icons.img_Icons20.key(1), "abort");
  EXPECT_EQ(icons.img_Icons32.key(29), "folder");
  for (const forms::ImageList* list : {&icons.img_Icons16, &icons.img_Icons20, &icons.img_Icons32}) {
    for (int i = 1; i <= list->count(); ++i) {
      const forms::PictureRef p = list->picture(i);
      // Each list is checked from 1 to count(), and every picture must be non-empty and exactly
      // the list's own size.
      ASSERT_TRUE(p && !p->isEmpty()) << list->key(i).toStdString() << " " << list->imageSize().width();
      EXPECT_EQ(p->pixmap().size(), list->imageSize());
    }
  }
}

TEST(DialogIconsGui, LookupByKeyOrPathInTheListOfTheSize) {
  useGuiApp();
  frm_ResourceIcons& icons = resourceIcons();
  struct Case {
    const char16_t* name;
    int32_t size;
    const forms::ImageList* list;  // null: no picture
    const char* key;
  };
  // Size 1 picks the 20-pixel list, 2 and above the 32-pixel list, and 0 the 16-pixel list. The
  // case for -1 also gives the 32-pixel list. Names are trimmed and matched without regard to
  // case. A path is looked up in the list of its size, and the first path's picture is keyed
  // "yes". An unknown or empty name gives null, as does QUESTION at size 0, since the 16-pixel
  // list has no such key.
  const Case cases[] = {
      {u"Ico\\20\\Computer\\Signs\\ok.ico", 1, &icons.img_Icons20, "yes"},
      {u"QUESTION", 2, &icons.img_Icons32, "question"},
      {u"QUESTION", 0, nullptr, ""},
      {u"QUIT", 7, &icons.img_Icons32, "quit"},
      {u"Ico\\32\\Computer\\Signs\\Critical.ico", 2, &icons.img_Icons32, "critical"},
      {u"  stop  ", 0, &icons.img_Icons16, "stop"},
      {u"folder", -1, &icons.img_Icons32, "folder"},
      {u"nothing", 2, nullptr, ""},
      {u"", 2, nullptr, ""},
  };
  for (const Case& c : cases) {
    const forms::PictureRef got = hGetIcon(c.name, c.size);
    if (!c.list) {
      EXPECT_EQ(got, nullptr) << toUtf8(c.name);
      continue;
    }
    ASSERT_NE(got, nullptr) << toUtf8(c.name);
    int index = 0;
    // The last key that matches wins; the picture returned must be that very object, not a copy.
    for (int i = 1; i <= c.list->count(); ++i)
      if (c.list->key(i) == c.key) index = i;
    EXPECT_EQ(got, c.list->picture(index)) << toUtf8(c.name);
  }
}

TEST(DialogIconsGui, IconRuleRoutesPicturesAndTexts) {
  useGuiApp();
  auto picture = std::make_shared<forms::Picture>(QPixmap(4, 4));
  struct Case {
    Variant icon;
    bool picture;
    const char16_t* parameter;
  };
  // A Picture goes to DLG_ICON; a string is stored in DLG_PARAMETER as it is; a 16-bit number
  // becomes its text, while a 32-bit one and an empty Variant leave both empty.
  const Case cases[] = {
      {Variant(picture), true, u""},
      {Variant(u"Ico\\32\\Computer\\Signs\\Critical.ico"), false, u"Ico\\32\\Computer\\Signs\\Critical.ico"},
      {Variant(int32_t(7)), false, u""},
      {Variant(int16_t(7)), false, u"7"},
      {Variant(), false, u""}};
  for (const Case& c : cases) {
    cls_Connect block;
    hSetIcon(block, c.icon);
    EXPECT_EQ(block.DLG_ICON != nullptr, c.picture);
    EXPECT_EQ(block.DLG_PARAMETER, c.parameter);
  }
}

TEST(MessageDialogGui, ButtonSetsCaptionsCodesAndIcons) {
  useGuiApp();
  struct Case {
    int32_t set;
    std::vector<std::tuple<const char*, int, const char*>> buttons;  // caption, code, 20-pixel key
  };
  // Codes per button: OK 1, Abbruch 2, Erneut 4, Weiter 5, Ja 6, Nein 7. Set 0 has a plain "OK"
  // without an access key, set 7 shows Abbruch twice, and set 12 gives the same buttons as set 4.
  const std::vector<Case> cases = {
      {0, {{"OK", 1, "yes"}}},
      {1, {{"&OK", 1, "yes"}, {"&Abbruch", 2, "abort"}}},
      {2, {{"&Abbruch", 2, "abort"}, {"&Erneut", 4, "retry"}, {"&Weiter", 5, "ignore"}}},
      {3, {{"&Ja", 6, "yes"}, {"&Nein", 7, "no"}, {"&Abbruch", 2, "abort"}}},
      {4, {{"&Ja", 6, "yes"}, {"&Nein", 7, "no"}}},
      {5, {{"&Erneut", 4, "retry"}, {"&Abbruch", 2, "abort"}}},
      {6, {{"&Ja", 6, "yes"}, {"&Nein", 7, "no"}, {"&Weiter", 5, "ignore"}}},
      {7, {{"&Erneut", 4, "retry"}, {"&Abbruch", 2, "abort"}, {"&Abbruch", 2, "abort"}}},
      {12, {{"&Ja", 6, "yes"}, {"&Nein", 7, "no"}}},
  };
  for (const Case& c : cases) {
    // Every button of every set is clicked once, each on a fresh form.
    for (size_t clicked = 0; clicked < c.buttons.size(); ++clicked) {
      frm_DialogMessage form;
      form.CONNECT().DLG_BUTTON = c.set;
      form.CONNECT().TEXT_TEXT = u"Text";
      const int32_t choice = runMessage(form, [&](Form&) {
        for (int i = 0; i < 3; ++i) {
          const bool shown = i < static_cast<int>(c.buttons.size());
          // Slots past the set's buttons hide both the button and its icon.
          EXPECT_EQ(form.but_Sel[i]->isVisibleTo(&form), shown) << c.set << " slot " << i;
          EXPECT_EQ(form.ico_Button[i]->isVisibleTo(&form), shown) << c.set << " slot " << i;
          if (!shown) continue;
          const auto& [caption, code, key] = c.buttons[i];
          EXPECT_EQ(form.but_Sel[i]->text(), caption) << c.set;
          // Button icons are the 20-pixel pictures of the listed keys.
          EXPECT_EQ(imageOf(form.ico_Button[i]->picture()), imageOf(hGetIcon(fromUtf8(key), 1)))
              << c.set << key;
        }
        EXPECT_TRUE(form.but_Sel[0]->hasFocus());  // given at the first paint
        form.but_Sel[clicked]->click();
      });
      EXPECT_EQ(choice, std::get<1>(c.buttons[clicked])) << c.set << " button " << clicked;
    }
  }
}

TEST(MessageDialogGui, EnterEscapeAndClosing) {
  useGuiApp();
  struct Case {
    int32_t set;
    int key;  // 0: closed without a button
    int32_t choice;
  };
  // Enter and Escape choices come from the set: set 4 gives Ja 6 and Nein 7, set 2 gives Abbruch 2
  // and Erneut 4, set 0 gives 1 on Enter and 0 on Escape. Closing the window gives 0 for every
  // set.
  for (const Case& c :
       {Case{4, Qt::Key_Return, 6}, Case{4, Qt::Key_Escape, 7}, Case{4, 0, 0}, Case{2, Qt::Key_Return, 2},
        Case{2, Qt::Key_Escape, 4}, Case{2, 0, 0}, Case{0, Qt::Key_Escape, 0}, Case{0, Qt::Key_Return, 1}}) {
    frm_DialogMessage form;
    form.CONNECT().DLG_BUTTON = c.set;
    const int32_t choice = runMessage(form, [&](Form& shown) {
      if (c.key) {
        // The key goes to the focused widget when there is one, as a typed key would.
        pressKey(QApplication::focusWidget() ? QApplication::focusWidget() : &shown, c.key);
      } else {
        shown.close();
      }
    });
    EXPECT_EQ(choice, c.choice) << "set " << c.set << " key " << c.key;
  }
}

TEST(MessageDialogGui, SizesItselfToTextIconAndButtons) {
  useGuiApp();
  struct Case {
    const char* name;
    QString text;
    int32_t set;
    const char16_t* icon;
  };
  const QString longText = QString("Ein langer Satz mit vielen Worten. ").repeated(12);
  const QString wide = QString("Ueberlangeswortohnepause").repeated(3);
  for (const Case& c :
       {Case{"one line, icon", "Kurz", 0, u"CRITICAL"}, Case{"three buttons", "Kurz", 3, u"CRITICAL"},
        Case{"long text", longText, 0, u"QUESTION"}, Case{"wide word", wide, 4, u"QUESTION"},
        Case{"no icon", "Kurz", 0, u""}}) {
    frm_DialogMessage form;
    form.CONNECT().TEXT_TEXT = toText(c.text);
    form.CONNECT().DLG_BUTTON = c.set;
    form.CONNECT().DLG_PARAMETER = c.icon;
    // load() builds the layout without showing the form, so sizes can be read directly.
    form.load();
    const QFontMetrics metrics(form.lab_Description->font());
    const bool icon = *c.icon != 0;
    // Counts only for the sets used here: 3 has three buttons, 4 two, 0 one.
    const int buttons = c.set == 3 ? 3 : c.set == 4 ? 2 : 1;
    const int textHeight = form.lab_Description->textSize(206).height();
    // With an icon the label is at least 17 pixels high.
    const int labelHeight = icon ? std::max(17, textHeight) : textHeight;
    // Wrapped at 206 pixels, a word with no break can be wider still; the excess is how far it
    // reaches past 206.
    const int excess =
        std::max(0, metrics.boundingRect(QRect(0, 0, 206, 100000), Qt::TextWordWrap, c.text).width() - 206);

    EXPECT_EQ(form.img_Icon->isVisibleTo(&form), icon) << c.name;
    EXPECT_EQ(form.lab_Description->pos(), QPoint(48, 16)) << c.name;
    EXPECT_EQ(form.lab_Description->height(), labelHeight) << c.name;
    EXPECT_EQ(form.lab_Description->width(), 206 + excess) << c.name;
    // The form widens by the excess plus 8 only when there is one; otherwise it keeps 395.
    EXPECT_EQ(form.clientWidth(), 395 + (excess ? excess + 8 : 0)) << c.name;
    // Two buttons need 26 + 2 × 28 = 82 pixels, so the taller of label plus 50 and the buttons
    // wins.
    EXPECT_EQ(form.clientHeight(), std::max(labelHeight + 50, 26 + 28 * buttons)) << c.name;
    EXPECT_EQ(form.pan_Holder->height(), form.clientHeight() - 12) << c.name;
    // The button bar is a 117-pixel column on the right, as high as the form.
    EXPECT_EQ(form.sidebar_.holder->geometry(), QRect(form.clientWidth() - 117, 0, 117, form.clientHeight()));
    // The text holder takes the rest less 16 pixels: 395 − 117 − 16 = 262 without excess.
    EXPECT_EQ(form.pan_Holder->width(), form.clientWidth() - 117 - 16) << c.name;
  }
  // The form's design figures: one line with an icon gives 17 pixels and 67, three buttons 110.
  frm_DialogMessage one;
  one.CONNECT().TEXT_TEXT = u"Kurz";
  one.CONNECT().DLG_PARAMETER = u"INFORMATION";
  one.load();
  EXPECT_EQ(one.lab_Description->height(), 17);
  EXPECT_EQ(one.clientHeight(), 67);
  frm_DialogMessage three;
  three.CONNECT().TEXT_TEXT = u"Kurz";
  three.CONNECT().DLG_BUTTON = 3;
  three.CONNECT().DLG_PARAMETER = u"INFORMATION";
  three.load();
  EXPECT_EQ(three.clientHeight(), 110);
}

TEST(MessageDialogGui, UnknownIconLeavesAnEmptyBoxAndAPictureIsShown) {
  useGuiApp();
  frm_DialogMessage unknown;
  unknown.CONNECT().DLG_PARAMETER = u"NOSUCHKEY";
  unknown.load();
  // An unknown key still reserves the icon box, with no picture in it.
  EXPECT_TRUE(unknown.img_Icon->isVisibleTo(&unknown));
  EXPECT_EQ(unknown.img_Icon->picture(), nullptr);

  QPixmap red(33, 33);
  red.fill(Qt::red);
  frm_DialogMessage given;
  given.CONNECT().DLG_ICON = std::make_shared<forms::Picture>(red);
  given.load();
  EXPECT_TRUE(given.img_Icon->isVisibleTo(&given));
  // A picture given in DLG_ICON is shown as it is, checked by one pixel's colour.
  EXPECT_EQ(given.img_Icon->image().pixelColor(5, 5), QColor(Qt::red));
}

TEST(ProcessDialogGui, StartValuesRangeAndErrors) {
  useGuiApp();
  cls_DialogProcess process;
  // Before CREATE, reading any property or calling ABORTED or DONE throws kObjectNotSet.
  EXPECT_EQ(errorNumber([&] { process.MIN(); }), err::kObjectNotSet);
  EXPECT_EQ(errorNumber([&] { process.value(1.0); }), err::kObjectNotSet);
  EXPECT_EQ(errorNumber([&] { process.ABORTED(); }), err::kObjectNotSet);
  EXPECT_EQ(errorNumber([&] { process.DONE(); }), err::kObjectNotSet);
  process.RANGE(1, 5);  // no window: nothing happens
  process.MAX(5.0);
  process.UPDATE();

  // CREATE shows the window at once, with the range 0 to 100 and value 0.
  process.CREATE(u"Prüfe Dateien", u"Aktualisierung", Variant(u"UPDATE"));
  ASSERT_NE(process.form(), nullptr);
  EXPECT_TRUE(process.form()->isVisible());
  EXPECT_EQ(process.form()->windowTitle(), "Aktualisierung");
  EXPECT_EQ(process.MIN(), 0.0);
  EXPECT_EQ(process.MAX(), 100.0);
  EXPECT_EQ(process.value(), 0.0);
  process.MAX(10);
  process.value(10);
  // The value equal to the maximum fills the bar.
  EXPECT_EQ(process.form()->bar->QProgressBar::value(), process.form()->bar->maximum());
  // A value above the maximum is refused as invalid, while one too large for the bar's range is an
  // overflow.
  EXPECT_EQ(errorNumber([&] { process.value(11); }), err::kInvalidPropertyValue);
  EXPECT_EQ(errorNumber([&] { process.value(1e300); }), err::kOverflow);
  process.MIN(20);  // refused: the previous minimum stays
  EXPECT_EQ(process.MIN(), 0.0);
  process.RANGE(2, 8);
  // RANGE sets both ends in one call, where MIN alone was refused above.
  EXPECT_EQ(process.MIN(), 2.0);
  EXPECT_EQ(process.MAX(), 8.0);
  process.value(2.5);
  EXPECT_DOUBLE_EQ(process.value(), 2.5);

  EXPECT_FALSE(process.ABORTED());
  // Abort marks the process as aborted but leaves the window open, so the caller decides when to
  // stop.
  process.form()->but_Abort->click();
  EXPECT_TRUE(process.ABORTED());
  EXPECT_TRUE(process.form()->isVisible());
  pressKey(process.form(), Qt::Key_Escape);
  EXPECT_TRUE(process.ABORTED());
  process.DONE();
  // DONE releases the window, and afterwards the process throws kObjectNotSet again.
  EXPECT_EQ(process.form(), nullptr);
  EXPECT_EQ(errorNumber([&] { process.ABORTED(); }), err::kObjectNotSet);
  EXPECT_EQ(errorNumber([&] { process.value(); }), err::kObjectNotSet);
}

TEST(ProcessDialogGui, LayoutWithoutAbortAndWithoutIcon) {
  useGuiApp();
  struct Case {
    bool canAbort;
    const char16_t* icon;
    int width;
    int labelLeft;
    int labelWidth;
  };
  // Without Abort the form is 117 pixels narrower, the width of the button column. Without an icon
  // the label starts at 8 and widens from 250 to 285.
  for (const Case& c : {Case{true, u"UPDATE", 438, 44, 250}, Case{false, u"UPDATE", 321, 44, 250},
                        Case{true, u"", 438, 8, 285}}) {
    cls_DialogProcess process;
    process.CREATE(u"Text", u"Titel", Variant(c.icon), c.canAbort);
    frm_DialogProcess& form = *process.form();
    EXPECT_EQ(form.clientWidth(), c.width);
    EXPECT_EQ(form.clientHeight(), 98);
    EXPECT_EQ(form.but_Abort->isVisibleTo(&form), c.canAbort);
    EXPECT_EQ(form.sidebar_.holder->isVisibleTo(&form), c.canAbort);
    EXPECT_EQ(form.lab_Description->x(), c.labelLeft);
    EXPECT_EQ(form.lab_Description->width(), c.labelWidth);
    EXPECT_EQ(form.img_Icon->isVisibleTo(&form), *c.icon != 0);
    if (!c.canAbort) {
      // With no Abort button neither key marks the process as aborted.
      pressKey(&form, Qt::Key_Escape);
      pressKey(&form, Qt::Key_Return);
      EXPECT_FALSE(process.ABORTED());
    } else {
      pressKey(&form, Qt::Key_Return);
      EXPECT_TRUE(process.ABORTED());
    }
  }
}

TEST(ProcessDialogGui, CreateAgainClosesTheFirstWindow) {
  useGuiApp();
  cls_DialogProcess process;
  process.CREATE(u"Eins", u"Erstes");
  // The QPointer turns null once the first window is deleted.
  QPointer<frm_DialogProcess> first = process.form();
  process.CREATE(u"Zwei", u"Zweites");
  EXPECT_TRUE(first.isNull());  // closed and released, not left open
  EXPECT_EQ(process.form()->windowTitle(), "Zweites");
  int open = 0;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && w->objectName() == "frm_DialogProcess") ++open;
  EXPECT_EQ(open, 1);
  process.DONE();
}

TEST(InputDialogGui, PasswordDefaultAndVorgabe) {
  useGuiApp();
  {
    frm_DialogInput form;
    // Password mode: the input shows a star for each typed character.
    form.vPW = true;
    form.CONNECT().TEXT_TEXT = u"Passwort:";
    ScriptedDialogHost host;
    host.add("frm_DialogInput", [&](Form&) {
      EXPECT_FALSE(form.but_DefText->isVisibleTo(&form));  // no default text
      EXPECT_FALSE(form.img_Icon->isVisibleTo(&form));
      // With no icon the label moves left to 8 and takes 285 pixels.
      EXPECT_EQ(form.lab_Description->x(), 8);
      EXPECT_EQ(form.lab_Description->width(), 285);
      QTest::keyClicks(form.txt_Input, "abc12");
      EXPECT_EQ(form.txt_Input->displayText(), "*****");
      pressKey(form.txt_Input, Qt::Key_Return);
    });
    DialogHostScope scope(host);
    form.showModal();
    EXPECT_EQ(form.CONNECT().DLG_CHOICE, 1);
    EXPECT_EQ(form.CONNECT().TEXT_INPUT, u"abc12");
  }
  {
    frm_DialogInput form;
    form.CONNECT().TEXT_INPUT = u"abc";
    form.CONNECT().DLG_PARAMETER = u"NOSUCHKEY";
    ScriptedDialogHost host;
    host.add("frm_DialogInput", [&](Form&) {
      EXPECT_TRUE(form.img_Icon->isVisibleTo(&form));  // an empty icon box in its place
      EXPECT_EQ(form.img_Icon->picture(), nullptr);
      // The preset text is shown selected, so typing replaces it.
      EXPECT_EQ(form.txt_Input->displayText(), "abc");
      EXPECT_EQ(form.txt_Input->selectedText(), "abc");
      QTest::keyClicks(form.txt_Input, "xyz");
      EXPECT_EQ(form.txt_Input->text(), "xyz");
      // The default-text button puts the preset back and selects it again.
      form.but_DefText->click();
      EXPECT_EQ(form.txt_Input->text(), "abc");
      EXPECT_EQ(form.txt_Input->selectedText(), "abc");
      pressKey(form.txt_Input, Qt::Key_Escape);
    });
    DialogHostScope scope(host);
    form.showModal();
    EXPECT_EQ(form.CONNECT().DLG_CHOICE, 3);
    // Escape gives 3 and leaves TEXT_INPUT at the preset, not at the typed "xyz".
    EXPECT_EQ(form.CONNECT().TEXT_INPUT, u"abc");
  }
}

TEST(DialogSetGui, EveryMemberWithItsButtonsAndClosedWindow) {
  useGuiApp();
  struct Case {
    const char* name;
    std::function<Variant()> call;
    const char* answer;
    Variant result;
    const char* logged;  // the window's caption and labels
  };
  cls_Dialog& d = DIALOG();
  // An empty answer means the window is closed with no button. Closing differs by member: MESSAGE
  // and CONFIRM give 0, DEBUGGER gives 4 like Erneut, QUIT gives false, and INPBOX and PASSWORD
  // give an empty text even when a default was set.
  const std::vector<Case> cases = {
      {"MESSAGE OK", [&] { return Variant(d.MESSAGE(u"Hallo")); }, "frm_DialogMessage click but_Sel(0)",
       Variant(int32_t(1)), "Info\tHallo"},
      {"MESSAGE closed", [&] { return Variant(d.MESSAGE(u"Hallo", 1, u"")); }, "", Variant(int32_t(0)),
       "\tHallo"},
      {"ERRMSG",
       [&] {
         d.ERRMSG(u"", u"");
         return Variant();
       },
       "frm_DialogMessage click but_Sel(0)", Variant(), "Fehler!\tEs ist ein Fehler aufgetreten"},
      {"DEBUGGER Abbruch", [&] { return Variant(d.DEBUGGER()); }, "frm_DialogMessage click but_Sel(0)",
       Variant(int32_t(3)), "Fehler!\tEs ist ein Fehler aufgetreten"},
      {"DEBUGGER Erneut", [&] { return Variant(d.DEBUGGER(u"x")); }, "frm_DialogMessage click but_Sel(1)",
       Variant(int32_t(4)), "Fehler!\tx"},
      {"DEBUGGER Weiter", [&] { return Variant(d.DEBUGGER(u"x")); }, "frm_DialogMessage click but_Sel(2)",
       Variant(int32_t(5)), "Fehler!\tx"},
      {"DEBUGGER closed", [&] { return Variant(d.DEBUGGER(u"x")); }, "", Variant(int32_t(4)), "Fehler!\tx"},
      {"DONE",
       [&] {
         d.DONE();
         return Variant();
       },
       "frm_DialogMessage click but_Sel(0)", Variant(), "Fertig\tVorgang erfolgreich abgeschlossen!"},
      {"QUICKHELP",
       [&] {
         d.QUICKHELP(u"Hilfetext");
         return Variant();
       },
       "", Variant(), "Hilfe\tHilfetext"},
      {"CONFIRM Ja", [&] { return Variant(d.CONFIRM()); }, "frm_DialogMessage click but_Sel(0)",
       Variant(int32_t(6)), "Sicher?\tWollen Sie fortfahren?"},
      {"CONFIRM Nein", [&] { return Variant(d.CONFIRM(u"Sicher?")); }, "frm_DialogMessage click but_Sel(1)",
       Variant(int32_t(7)), "Sicher?\tSicher?"},
      {"CONFIRM closed", [&] { return Variant(d.CONFIRM()); }, "", Variant(int32_t(0)),
       "Sicher?\tWollen Sie fortfahren?"},
      {"QUIT Ja", [&] { return Variant(d.QUIT()); }, "frm_DialogMessage click but_Sel(0)", Variant(true),
       "Beenden?\tWollen Sie das Programm wirklich beenden?"},
      {"QUIT Nein", [&] { return Variant(d.QUIT()); }, "frm_DialogMessage click but_Sel(1)", Variant(false),
       "Beenden?\tWollen Sie das Programm wirklich beenden?"},
      {"QUIT closed", [&] { return Variant(d.QUIT()); }, "", Variant(false),
       "Beenden?\tWollen Sie das Programm wirklich beenden?"},
      {"INPBOX OK", [&] { return Variant(d.INPBOX(u"", u"", u"vor")); },
       "frm_DialogInput type txt_Input neu; click but_OK", Variant(u"neu"),
       "Eingabe\tGeben Sie einen Text ein:"},
      {"INPBOX default", [&] { return Variant(d.INPBOX(u"Name?", u"Titel", u"vor")); },
       "frm_DialogInput click but_OK", Variant(u"vor"), "Titel\tName?"},
      {"INPBOX Abbruch", [&] { return Variant(d.INPBOX(u"", u"", u"vor")); },
       "frm_DialogInput click but_Abort", Variant(u""), "Eingabe\tGeben Sie einen Text ein:"},
      {"INPBOX closed", [&] { return Variant(d.INPBOX(u"", u"", u"vor")); }, "", Variant(u""),
       "Eingabe\tGeben Sie einen Text ein:"},
      {"PASSWORD OK", [&] { return Variant(d.PASSWORD()); },
       "frm_DialogInput type txt_Input Geheim; click but_OK", Variant(u"Geheim"),
       "Passwort\tBitte geben Sie das Passwort ein:"},
      {"PASSWORD closed", [&] { return Variant(d.PASSWORD()); }, "", Variant(u""),
       "Passwort\tBitte geben Sie das Passwort ein:"},
  };
  for (const Case& c : cases) {
    ScriptedDialogHost host;
    // Each case has a fresh host with at most one answer; the log must then hold exactly one
    // window.
    if (*c.answer) host.add(c.answer);
    DialogHostScope scope(host);
    EXPECT_EQ(c.call(), c.result) << c.name;
    ASSERT_EQ(host.log().size(), 1u) << c.name;
    // The logged line holds the caption, a tab and the labels.
    EXPECT_TRUE(host.log()[0].line().contains(c.logged))
        << c.name << ": " << host.log()[0].line().toStdString();
    // The typed password never appears in the logged line.
    EXPECT_FALSE(host.log()[0].line().contains("Geheim")) << c.name;
  }
}

TEST(DialogSetGui, ProcessReturnsAnOpenWindowObject) {
  useGuiApp();
  // The returned object holds the open window until DONE.
  auto process = DIALOG().PROCESS(u"Lade", u"Bitte warten");
  ASSERT_NE(process->form(), nullptr);
  EXPECT_TRUE(process->form()->but_Abort->isVisibleTo(process->form()));
  // With Abort allowed DLG_FLAGS is -1, without it 0.
  EXPECT_EQ(process->form()->CONNECT().DLG_FLAGS, -1);
  process->DONE();
  auto quiet = DIALOG().PROCESS(u"Lade", u"Bitte warten", Variant(u""), false);
  EXPECT_EQ(quiet->form()->CONNECT().DLG_FLAGS, 0);
  EXPECT_FALSE(quiet->ABORTED());
}
