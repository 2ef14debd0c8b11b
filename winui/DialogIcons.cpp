#include "winui/DialogIcons.h"

#include <array>
#include <utility>

#include "corelib/cls_StringURL.h"
#include "platform/forms/Application.h"
#include "platform/forms/IconTheme.h"
#include "platform/forms/QtText.h"

namespace vix {

namespace {

// Each key of the image lists and the freedesktop icon that draws it.
constexpr std::array<std::pair<const char*, const char*>, 29> kThemeNames{{
    {"abort", "dialog-cancel"},
    {"about", "help-about"},
    {"attention", "dialog-warning"},
    {"copyright", "license"},
    {"critical", "dialog-error"},
    {"data", "x-office-document"},
    {"database", "server-database"},
    {"delete", "edit-delete"},
    {"folder", "folder"},
    {"help", "help-contents"},
    {"ignore", "go-next"},
    {"information", "dialog-information"},
    {"load", "document-open"},
    {"name", "edit-rename"},
    {"new", "document-new"},
    {"no", "dialog-close"},
    {"options", "configure"},
    {"package", "package-x-generic"},
    {"question", "dialog-question"},
    {"quit", "application-exit"},
    {"retry", "view-refresh"},
    {"save", "document-save"},
    {"search", "edit-find"},
    {"stop", "process-stop"},
    {"tip", "help-hint"},
    {"tool", "tools"},
    {"update", "system-software-update"},
    {"version", "documentinfo"},
    {"yes", "dialog-ok-apply"},
}};

// The large icons stand on the dialogs' dark panel, where the theme's thin line check mark is
// a faint grey and its red exit icon all but vanishes: "yes" is the theme's filled check mark,
// "quit" its light power symbol.
QString largeThemeName(const QString& key) {
  if (key.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0) return QStringLiteral("dialog-positive");
  if (key.compare(QLatin1String("quit"), Qt::CaseInsensitive) == 0) return QStringLiteral("system-shutdown");
  return frm_ResourceIcons::themeName(key);
}

void fill(forms::ImageList& list, forms::IconShade shade, std::initializer_list<const char*> keys) {
  const int size = list.imageSize().width();
  const bool large = size >= 32;
  for (const char* key : keys) {
    const QString name = QString::fromLatin1(key);
    list.add(name, forms::themeIcon(large ? largeThemeName(name) : frm_ResourceIcons::themeName(name), size,
                                    shade));
  }
}

}  // namespace

QString frm_ResourceIcons::themeName(const QString& key) {
  for (const auto& [from, to] : kThemeNames) {
    if (key.compare(QLatin1String(from), Qt::CaseInsensitive) == 0) return QString::fromLatin1(to);
  }
  return {};
}

frm_ResourceIcons::frm_ResourceIcons() {
  forms::ensureApplication();
  // The large icons stand on the dialogs' dark panel, the small ones on light buttons and bars.
  fill(img_Icons16, forms::IconShade::ForLightGround, {"stop", "folder", "no", "yes", "abort"});
  fill(img_Icons20, forms::IconShade::ForLightGround,
       {"abort",  "folder", "about",   "attention", "copyright",   "critical", "data", "database",
        "delete", "tool",   "help",    "ignore",    "information", "load",     "name", "new",
        "no",     "yes",    "options", "question",  "quit",        "retry",    "save", "search",
        "stop",   "tip",    "package", "update",    "version"});
  fill(img_Icons32, forms::IconShade::ForDarkGround,
       {"abort", "about",   "attention", "copyright",   "critical", "data", "database", "delete",
        "tool",  "help",    "ignore",    "information", "load",     "name", "new",      "no",
        "yes",   "options", "question",  "quit",        "retry",    "save", "search",   "stop",
        "tip",   "package", "update",    "version",     "folder"});
}

frm_ResourceIcons& resourceIcons() {
  static frm_ResourceIcons* form = new frm_ResourceIcons();  // lives until the process ends
  return *form;
}

forms::PictureRef hGetIcon(TextView pName, int32_t pSize) {
  Text key = upper(trim(STRING().URL().PREFIX(pName)));
  if (key == u"OK") key = u"YES";
  frm_ResourceIcons& icons = resourceIcons();
  const forms::ImageList& list = pSize == 0   ? icons.img_Icons16
                                 : pSize == 1 ? icons.img_Icons20
                                              : icons.img_Icons32;
  const QString wanted = toQString(key);
  for (int i = 1; i <= list.count(); ++i) {
    if (list.key(i).trimmed().toUpper() == wanted) return list.picture(i);
  }
  return nullptr;
}

void hSetIcon(cls_Connect& prConnect, const Variant& pIcon) {
  if (pIcon.isObject()) {
    prConnect.DLG_ICON = pIcon.object();
  } else if (pIcon.varType() == vtLong) {
    // The library routes such a value as a picture, which it is not: no icon.
    prConnect.DLG_ICON = nullptr;
  } else {
    prConnect.DLG_PARAMETER = pIcon.toText();
  }
}

}  // namespace vix
