// Icons of the Breeze freedesktop icon theme, read from the theme's own files (not from the
// desktop's current theme) and rendered from SVG at exactly the size asked for.
//
// Use: QPixmap p = forms::themeIcon("dialog-question", 32); a null pixmap when the theme has
// no such icon. Results are cached per name and size.
#pragma once

#include <QPixmap>
#include <QString>

namespace vix::forms {

// The theme folder in use (for example /usr/share/icons/breeze), empty when none is found.
QString iconThemeFolder();
// The SVG file that serves a size best: the smallest drawn size not below it, else the
// largest; actions, status, places, mimetypes, apps, ... in that order of contexts.
QString themeIconFile(const QString& name, int size);
QPixmap themeIcon(const QString& name, int size);

}  // namespace vix::forms
