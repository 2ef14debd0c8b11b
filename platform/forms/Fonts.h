// The font table: the families the suite's windows name (Tahoma, Arial, Lucida Console, ...)
// mapped to installed families of the same widths (DejaVu Sans Condensed, Liberation Sans,
// DejaVu Sans Mono, ...), sizes kept in points.
//
// Use: label.setFont(forms::font(u"Tahoma", 8.25, true)). A family missing from the table is
// asked of the font system as it stands.
#pragma once

#include <QFont>
#include <QString>

namespace vix::forms {

// The installed family that stands for a family named by a window.
QString mappedFamily(const QString& family);
QFont font(const QString& family, double points, bool bold = false);
// Tahoma 8.25 pt, the suite's dialog font.
QFont defaultFont();

}  // namespace vix::forms
