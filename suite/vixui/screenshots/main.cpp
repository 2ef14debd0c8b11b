// Renders VixUI's dialogs, the command bar and the module framework's popup menu offscreen to
// PNG files, from the real forms and controls: vix_vixui_screenshots <folder>.
#include <QDir>
#include <QLabel>
#include <QPixmap>
#include <cstdio>

#include "platform/forms/Application.h"
#include "platform/forms/Fonts.h"
#include "platform/forms/Screenshots.h"
#include "platform/runtime/Pump.h"
#include "suite/ombr/OmbrPopup.h"
#include "suite/vixui/UIDialogs.h"
#include "suite/vixui/ctl_UICommandbar.h"

using namespace vix;

namespace {

bool toolbar(const QString& pFolder) {
  // The bar as the screenshot server's floating toolbar carries it, "SOURCE" selected.
  QWidget window;
  window.setAutoFillBackground(true);
  QPalette palette = window.palette();
  palette.setColor(QPalette::Window, QColor(0, 106, 181));
  window.setPalette(palette);
  window.resize(305, 55);
  auto* logo = new QLabel(QStringLiteral("Lum"), &window);
  logo->setFont(forms::font(QStringLiteral("Tahoma"), 14.25, true));
  logo->setStyleSheet(QStringLiteral("color: white"));
  logo->setGeometry(4, 4, 44, 23);
  auto* bar = new ctl_UICommandbar(&window);
  bar->setGeometry(48, 0, 257, 33);
  const char16_t* buttons[][2] = {{u"SOURCE", u"tv"},           {u"TOOLS:SAVE", u"save"},
                                  {u"TOOLS:IMAGES", u"folder"}, {u"CLIENT:SEND", u"network"},
                                  {u"TOOLS:DRAW", u"pen"},      {u"SETTINGS", u"settings"},
                                  {u"APP:QUIT", u"off"}};
  for (const auto& b : buttons) bar->buttons().add(b[0], b[1]);
  bar->buttons().item(u"SOURCE")->selected(true);
  auto* info = new QLabel(QStringLiteral("Client-Modus: verbunden mit 192.168.0.9"), &window);
  info->setFont(forms::font(QStringLiteral("Tahoma"), 8.25));
  info->setStyleSheet(QStringLiteral("color: white"));
  info->setGeometry(4, 36, 300, 17);
  window.show();
  pumpEvents();
  return forms::writePicture(window, pFolder, QStringLiteral("commandbar"));
}

bool menu(const QString& pFolder) {
  OmbrMenu model;
  model.heading(u"QUELLE");
  model.entry(u"Mein Bildschirm", u"SERVER:ACTIVE", u"play");
  model.separator();
  auto clients = model.entry(u"Anderen Client zeigen", u"", u"workstation", u"", true);
  clients->entry(u"192_168_0_7 (10:15:00)", u"SERVER:CLIENT '192_168_0_7'");
  model.separator();
  model.entry(u"Testbild", u"SERVER:TESTSCREEN", u"tools");
  model.entry(u"Logo anzeigen", u"SERVER:LOGO", u"star", u"", true);
  model.entry(u"Schwarz schalten", u"SERVER:BLACK", u"stop");
  model.entry(u"Mirror", u"SERVER:MIRROR");
  model.separator();
  model.entry(T("Übertragung anhalten"), u"SERVER:PAUSE", u"pause");
  OmbrPopup form(model);
  form.mnu_Popup->popup(QPoint(0, 0));
  waitFor(std::chrono::seconds(2), [&] { return form.mnu_Popup->isVisible(); });
  pumpEvents();
  const bool ok = forms::writePicture(*form.mnu_Popup, pFolder, QStringLiteral("popup-menu"));
  form.mnu_Popup->hide();
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  return forms::screenshotMain(argc, argv, "vix_vixui_screenshots", [](const QString& folder) {
    bool ok = true;
    {
      UIQuestion form(T("Die Software läuft bereits. Trotzdem erneut starten?"), u"");
      ok &= forms::saveFormPicture(form, folder, QStringLiteral("ui-question"));
    }
    {
      cls_PropertyList list;
      list.PROPERTY(u"SERVER", Variant(u"Server"));
      list.PROPERTY(u"CLIENT", Variant(u"Client"));
      UIChoice form(list, T("Wählen Sie aus, in welchem Modus Sie den ScreenServer starten wollen:"),
                    u"Lum ScreenServer Modus");
      ok &= forms::saveFormPicture(form, folder, QStringLiteral("ui-choice"));
    }
    {
      UIValue form(T("Welche Bandbreite (in MBit) steht Ihnen zur Verfügung (1 - 100)"), u"Bandbreite", 30);
      ok &= forms::saveFormPicture(form, folder, QStringLiteral("ui-value"));
    }
    {
      UIInput form(T("Es wurde noch kein Server im Netzwerk erkannt. Geben Sie daher bitte die Adresse des "
                     "Servers ein:"),
                   u"Server eingeben:", u"192.168.0.");
      ok &= forms::saveFormPicture(form, folder, QStringLiteral("ui-input"));
    }
    {
      UIMessage form(u"Geben Sie einen Wert zwischen 5 und 100 ein!", u"");
      ok &= forms::saveFormPicture(form, folder, QStringLiteral("ui-message"));
    }
    ok &= toolbar(folder);
    ok &= menu(folder);
    return ok;
  });
}
