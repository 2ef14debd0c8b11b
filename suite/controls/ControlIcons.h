// How the controls turn an icon name into a picture: an existing picture file is loaded as it
// is; any other name is read as the suite's icon path ("Ico\32\Computer\Signs\Quit.ico") and
// its file name picks the Breeze icon that stands for it.
#pragma once

#include <QPixmap>

#include "platform/forms/IconTheme.h"
#include "platform/forms/Picture.h"
#include "platform/runtime/Text.h"

namespace vix {

// The picture of an icon name at pSize pixels, a theme icon drawn for the ground it stands on;
// a null pixmap when nothing stands for it.
QPixmap hControlIcon(const Text& pName, int pSize,
                     forms::IconShade pShade = forms::IconShade::ForLightGround);

// A picture file (Windows path text or native) read through Qt's image formats (PNG, GIF,
// ICO, JPEG, SVG); null when the file is missing or does not load.
forms::PictureRef hLoadPictureFile(const Text& pFile);

}  // namespace vix
