// VixUI's dialogs through the scripted dialog host: each answered with OK, cancelled and
// closed without an answer, with the results the callers rely on.
#include "suite/vixui/VixUI.h"

#include <gtest/gtest.h>
#include <QTest>

#include "platform/forms/ScriptedDialogHost.h"
#include "platform/runtime/Locale.h"
#include "suite/vixui/UIDialogs.h"
#include "testing/GuiApp.h"

using namespace vix;
using forms::DialogHostScope;
using forms::ScriptedDialogHost;

namespace {

// Runs one dialog call with at most one answer; the log entry of its window comes back.
template <class Call>
forms::DialogLogEntry answered(const char* pAnswer, Call&& pCall) {
  ScriptedDialogHost host;
  if (*pAnswer) host.add(QString::fromUtf8(pAnswer));
  DialogHostScope scope(host);
  pCall();
  EXPECT_EQ(host.log().size(), 1u) << pAnswer;
  EXPECT_EQ(host.pending(), 0) << pAnswer;
  return host.log().empty() ? forms::DialogLogEntry{} : host.log()[0];
}

void modes(cls_PropertyList& prList) {
  prList.PROPERTY(u"SERVER", Variant(u"Server"));
  prList.PROPERTY(u"CLIENT", Variant(u"Client"));
}

}  // namespace

TEST(UIQuestionGui, YesNoAndClosedWithoutAnswer) {
  useGuiApp();
  struct Case {
    const char* answer;
    int32_t result;
  };
  const Case cases[] = {
      {"frm_UIQuestion click but_Yes", 6},
      {"frm_UIQuestion click but_No", 7},
      {"frm_UIQuestion click Nein", 0},  // no such control: closed, no answer
      {"", 0},
  };
  for (const Case& c : cases) {
    int32_t result = -1;
    const auto entry = answered(c.answer, [&] {
      result = vixUi().question(T("Die Software läuft bereits. Trotzdem erneut starten?"));
    });
    EXPECT_EQ(result, c.result) << c.answer;
    EXPECT_EQ(entry.form, "frm_UIQuestion");
    EXPECT_EQ(entry.caption, "");
    EXPECT_EQ(entry.labels,
              QStringList{QString::fromUtf8("Die Software läuft bereits. Trotzdem erneut starten?")});
  }
}

TEST(UIQuestionGui, EnterSaysYesAndEscapeWaitsForAnAnswer) {
  useGuiApp();
  ScriptedDialogHost host;
  bool stillOpen = false;
  host.add("frm_UIQuestion", [&](forms::Form& pForm) {
    QTest::keyClick(&pForm, Qt::Key_Escape);
    pForm.unload();  // the close key asks as well
    stillOpen = pForm.isVisible();
    QTest::keyClick(&pForm, Qt::Key_Return);
  });
  DialogHostScope scope(host);
  EXPECT_EQ(vixUi().question(u"Weiter?", u"Frage"), 6);
  EXPECT_TRUE(stillOpen);
}

TEST(UIChoiceGui, KeyOfTheChosenEntryOrEmpty) {
  useGuiApp();
  struct Case {
    const char* answer;
    const char* result;
  };
  const Case cases[] = {
      {"frm_UIChoice select lst_Choice Client; click but_OK", "CLIENT"},
      {"frm_UIChoice click but_OK", "SERVER"},  // the first entry is chosen at the start
      {"frm_UIChoice select lst_Choice Client; click but_Cancel", ""},
      {"frm_UIChoice select lst_Choice Kiosk; click but_OK", ""},  // not listed: closed
      {"", ""},
  };
  for (const Case& c : cases) {
    cls_PropertyList list;
    modes(list);
    Text result = u"-";
    const auto entry = answered(c.answer, [&] {
      result =
          vixUi().choice(list, T("Wählen Sie aus, in welchem Modus Sie den ScreenServer starten wollen:"),
                         u"Lum ScreenServer Modus");
    });
    EXPECT_EQ(result, fromUtf8(c.result)) << c.answer;
    EXPECT_EQ(entry.caption, "Lum ScreenServer Modus");
  }
}

TEST(UIChoiceGui, EntriesInListOrderAndDoubleClickChooses) {
  useGuiApp();
  cls_PropertyList list;
  modes(list);
  ScriptedDialogHost host;
  QStringList shown;
  host.add("frm_UIChoice", [&](forms::Form& pForm) {
    auto& form = static_cast<UIChoice&>(pForm);
    for (int i = 0; i < form.lst_Choice->listCount(); ++i) shown << form.lst_Choice->listText(i);
    form.lst_Choice->setListIndex(1);
    Q_EMIT form.lst_Choice->doubleClicked();
  });
  DialogHostScope scope(host);
  EXPECT_EQ(vixUi().choice(list), u"CLIENT");
  EXPECT_EQ(shown, (QStringList{"Server", "Client"}));
}

TEST(UIChoiceGui, EmptyListOffersNothing) {
  useGuiApp();
  cls_PropertyList empty;
  Text result = u"-";
  const auto entry =
      answered("frm_UIChoice click but_OK", [&] { result = vixUi().choice(empty, u"Modus:"); });
  EXPECT_EQ(result, u"");
  EXPECT_EQ(entry.actions.join("; "), "error: cannot click but_OK; closed");
}

TEST(UIValueGui, NumberEnteredOrZero) {
  useGuiApp();
  LocaleProfile::use(LocaleProfile::german());
  struct Case {
    const char* answer;
    double result;
  };
  const Case cases[] = {
      {"frm_UIValue click but_OK", 40},  // the current value
      {"frm_UIValue type txt_Input 100; click but_OK", 100},
      {"frm_UIValue type txt_Input  4 ; click but_OK", 4},
      {"frm_UIValue type txt_Input 2,5; click but_OK", 2.5},
      {"frm_UIValue type txt_Input -3; click but_OK", -3},
      {"frm_UIValue type txt_Input 0; click but_OK", 0},
      {"frm_UIValue type txt_Input 77; click but_Cancel", 0},
      {"frm_UIValue type txt_Input vierzig; click but_OK", 0},  // refused, then closed
      {"frm_UIValue type txt_Input ; click but_OK", 0},
      {"", 0},
  };
  for (const Case& c : cases) {
    double result = -1;
    const auto entry = answered(
        c.answer, [&] { result = vixUi().value(T("Anzahl geschätzter Clients (5 - 100)"), u"Clients", 40); });
    EXPECT_EQ(result, c.result) << c.answer;
    EXPECT_EQ(entry.caption, "Clients");
  }
}

TEST(UIValueGui, TextThatIsNoNumberIsRefusedInTheDialog) {
  useGuiApp();
  LocaleProfile::use(LocaleProfile::german());
  ScriptedDialogHost host;
  QString shownAtStart;
  bool openAfterRefusal = false;
  QStringList labels;
  host.add("frm_UIValue", [&](forms::Form& pForm) {
    auto& form = static_cast<UIValue&>(pForm);
    shownAtStart = form.txt_Input->text();
    form.txt_Input->setText("12a");
    form.but_OK->click();
    openAfterRefusal = form.isVisible();
    labels = form.labelTexts();
    form.txt_Input->setText("12");
    form.but_OK->click();
  });
  DialogHostScope scope(host);
  EXPECT_EQ(vixUi().value(u"Wert", u"Bandbreite", 2.5), 12);
  EXPECT_EQ(shownAtStart, "2,5");
  EXPECT_TRUE(openAfterRefusal);
  EXPECT_EQ(labels, (QStringList{"Wert", "Bitte geben Sie eine Zahl ein."}));
}

TEST(UIInputGui, TextEnteredOrEmpty) {
  useGuiApp();
  struct Case {
    const char* answer;
    const char* result;
  };
  const Case cases[] = {
      {"frm_UIInput click but_OK", "192.168.0.9"},  // the preset
      {"frm_UIInput type txt_Input 10.0.0.1; click but_OK", "10.0.0.1"},
      {"frm_UIInput type txt_Input ; click but_OK", ""},
      {"frm_UIInput type txt_Input 10.0.0.1; click but_Cancel", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    Text result = u"-";
    const auto entry =
        answered(c.answer, [&] { result = vixUi().inputBox(u"Mirror-IP?", u"Mirror", u"192.168.0.9"); });
    EXPECT_EQ(result, fromUtf8(c.result)) << c.answer;
    EXPECT_EQ(entry.caption, "Mirror");
    EXPECT_EQ(entry.labels, QStringList{"Mirror-IP?"});
  }
}

TEST(UIInputGui, EnterTakesTheTextAndEscapeCancels) {
  useGuiApp();
  for (const auto& [key, expected] : {std::pair{Qt::Key_Return, u"abc"}, {Qt::Key_Escape, u""}}) {
    ScriptedDialogHost host;
    host.add("frm_UIInput", [&, key = key](forms::Form& pForm) {
      auto& form = static_cast<UIInput&>(pForm);
      form.txt_Input->setText("abc");
      pressKey(form.txt_Input, key);
    });
    DialogHostScope scope(host);
    EXPECT_EQ(vixUi().inputBox(u"Adresse:"), Text(expected));
    EXPECT_EQ(host.log()[0].actions.join("; "), "handled");
  }
}

TEST(UIMessageGui, ShowsTheTextAndClosesWithOK) {
  useGuiApp();
  for (const char* answer : {"frm_UIMessage click but_OK", ""}) {
    const auto entry =
        answered(answer, [&] { vixUi().message(u"Bildschirm konnte nicht gesendet werden!"); });
    EXPECT_EQ(entry.form, "frm_UIMessage");
    EXPECT_EQ(entry.labels, QStringList{"Bildschirm konnte nicht gesendet werden!"});
    EXPECT_EQ(entry.actions.join("; "), *answer ? "click but_OK" : "closed");
  }
}

TEST(UIDialogsGui, LongPromptWrapsAndButtonsStayInside) {
  useGuiApp();
  const Text text =
      u"Das virtuelle Verzeichnis Z:\\srv\\web\\bilder (definiert in bilder.dir) existiert nicht! "
      u"Bitte legen Sie das Verzeichnis an oder entfernen Sie die Datei aus dem Web-Ordner.";
  UIMessage form(text, u"");
  EXPECT_GT(form.lab_Text->height(), 2 * form.lab_Text->fontMetrics().lineSpacing());
  EXPECT_LE(form.lab_Text->x() + form.lab_Text->width(), form.clientWidth());
  EXPECT_LE(form.but_OK->x() + form.but_OK->width(), form.clientWidth());
  EXPECT_GE(form.but_OK->y(), form.pan_Holder->height());
  EXPECT_LE(form.but_OK->y() + form.but_OK->height(), form.clientHeight());
}
