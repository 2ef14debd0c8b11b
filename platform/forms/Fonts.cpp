#include "platform/forms/Fonts.h"

#include <array>
#include <utility>

namespace vix::forms {

namespace {

constexpr std::array<std::pair<const char*, const char*>, 9> kFamilies{{
    {"Tahoma", "DejaVu Sans"},
    {"MS Sans Serif", "DejaVu Sans"},
    {"Microsoft Sans Serif", "DejaVu Sans"},
    {"Arial", "DejaVu Sans"},
    {"Verdana", "DejaVu Sans"},
    {"Segoe UI", "DejaVu Sans"},
    {"Lucida Console", "DejaVu Sans Mono"},
    {"Courier New", "DejaVu Sans Mono"},
    {"Times New Roman", "DejaVu Serif"},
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
