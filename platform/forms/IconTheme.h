// Icons of the Breeze freedesktop icon theme, read from the theme's own files (not from the
// desktop's current theme) and rendered from SVG at exactly the size asked for.
//
// Use: QPixmap p = forms::themeIcon("dialog-question", 32); a null pixmap when the theme has
// no such icon. Results are cached per name, size and shade. Icons that stand on a dark
// ground come from Breeze Dark (IconShade::ForDarkGround), the same icons drawn light.
#pragma once

#include <QPixmap>
#include <QString>

namespace vix::forms {

enum class IconShade { ForLightGround, ForDarkGround };

// The theme folder in use (for example /usr/share/icons/breeze), empty when none is found.
QString iconThemeFolder(IconShade shade = IconShade::ForLightGround);
// The SVG file that serves a size best: the smallest drawn size not below it, else the
// largest; actions, status, places, mimetypes, apps, ... in that order of contexts.
QString themeIconFile(const QString& name, int size, IconShade shade = IconShade::ForLightGround);
QPixmap themeIcon(const QString& name, int size, IconShade shade = IconShade::ForLightGround);

}  // namespace vix::forms
