#include "platform/forms/Fonts.h"

#include <array>
#include <utility>

namespace vix::forms {

namespace {

// Each face stands for the Windows face of the same widths, so that the sizes the windows fix
// hold their texts: a 13-point sample line measures 438 px in DejaVu Sans Condensed and 439 px
// in Tahoma's widths, where DejaVu Sans is 12 % wider; the Liberation faces share Arial's,
// Courier New's and Times New Roman's metrics.
constexpr std::array<std::pair<const char*, const char*>, 9> kFamilies{{
    {"Tahoma", "DejaVu Sans Condensed"},
    {"MS Sans Serif", "DejaVu Sans Condensed"},
    {"Microsoft Sans Serif", "Liberation Sans"},
    {"Arial", "Liberation Sans"},
    {"Verdana", "DejaVu Sans"},
    {"Segoe UI", "DejaVu Sans Condensed"},
    {"Lucida Console", "DejaVu Sans Mono"},
    {"Courier New", "Liberation Mono"},
    {"Times New Roman", "Liberation Serif"},
}};

}  // namespace

QString mappedFamily(const QString& family) {
  for (const auto& [from, to] : kFamilies) {
    if (family.compare(QLatin1String(from), Qt::CaseInsensitive) == 0) return QString::fromLatin1(to);
  }
  return family;
}

QFont font(const QString& family, double points, bool bold) {
  QFont f(mappedFamily(family));
  f.setPointSizeF(points);
  f.setBold(bold);
  // Hinting changes glyph widths with the desktop's settings; the layout measures without it.
  f.setHintingPreference(QFont::PreferNoHinting);
  return f;
}

QFont defaultFont() {
  return font(QStringLiteral("Tahoma"), 8.25);
}

}  // namespace vix::forms
