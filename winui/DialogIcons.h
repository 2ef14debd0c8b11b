// The icons of the dialogs: the three image lists of the hidden resource form, the lookup
// hGetIcon from an icon name to a picture, and the rule by which an icon argument reaches a
// dialog's parameter block.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/forms/ImageList.h"
#include "platform/forms/Picture.h"
#include "platform/runtime/Variant.h"
#include "winui/cls_Connect.h"

namespace vix {

// The hidden form that holds the image lists; made on first use, never shown. Each key of
// the lists stands for one icon of the Breeze theme, rendered at the list's size.
class frm_ResourceIcons {
 public:
  frm_ResourceIcons();
  forms::ImageList img_Icons16{QSize(16, 16)};
  forms::ImageList img_Icons20{QSize(20, 20)};
  forms::ImageList img_Icons32{QSize(32, 32)};

  // The theme icon that stands for a key of the lists ("" for a key that has none).
  static QString themeName(const QString& key);
};

frm_ResourceIcons& resourceIcons();

// The picture for an icon name: a bare key ("QUESTION") or a path whose file name is the key
// ("Ico\32\Computer\Signs\Critical.ico"); "OK" finds the yes image. Size 0 looks in the
// 16-pixel list, 1 in the 20-pixel list, any other value in the 32-pixel list. Null when no
// image has the key.
forms::PictureRef hGetIcon(TextView pName, int32_t pSize);

// The icon rule: a picture goes to DLG_ICON; a 32-bit integer carries no picture and gives no
// icon; any other value goes as its text to DLG_PARAMETER (conversion errors reach the caller).
void hSetIcon(cls_Connect& prConnect, const Variant& pIcon);

}  // namespace vix
