// The dialog parameter block: every dialog form of the library is filled and read through
// one of these, held in the form's CONNECT. Fields in their declared order; texts start
// empty, numbers at 0, Booleans false, objects and variants empty.
#pragma once

#include <cstdint>

#include "platform/runtime/Text.h"
#include "platform/runtime/Variant.h"

namespace vix {

// The outcome codes a dialog leaves in DLG_CHOICE.
namespace dlg {
inline constexpr int32_t kNone = 0;  // closed without a button
inline constexpr int32_t kOK = 1;
inline constexpr int32_t kAbort = 2;  // "Abbruch" of the message dialog
inline constexpr int32_t kCancelled = 3;
inline constexpr int32_t kRetry = 4;
inline constexpr int32_t kContinue = 5;
inline constexpr int32_t kYes = 6;
inline constexpr int32_t kNo = 7;
inline constexpr int32_t kHelp = 8;
}  // namespace dlg

class cls_Connect {
 public:
  int32_t FILE_MODE = 0;
  Text FILE_NAME;
  Text FILE_DEFEXT;
  Text FILE_FILTER;
  int32_t FILE_FILTER_NR = 0;
  Text FILE_PATH;
  Text TEXT_DEFTEXT;
  Text TEXT_TEXT;
  Text TEXT_INPUT;
  Text LOGON_USER;
  Text LOGON_PASSWORD;
  Text SEL_TEXT;
  int32_t SEL_LONG = 0;
  Text SEL_ID;
  ObjectRef SEL_OBJECT;
  int32_t SEL_COLOR = 0;
  Text SEL_PACKAGE;
  int32_t POS_X = 0;
  int32_t POS_Y = 0;
  int32_t POS_W = 0;
  int32_t POS_H = 0;
  int32_t POS_X1 = 0;
  int32_t POS_X2 = 0;
  int32_t POS_Y1 = 0;
  int32_t POS_Y2 = 0;
  int32_t DLG_MODE = 0;
  ObjectRef DLG_ICON;  // an icon given as a picture
  ObjectRef DLG_PICTURE;
  ObjectRef DLG_PATTERN;
  int32_t DLG_FLAGS = 0;
  bool DLG_VISIBLE = false;
  bool DLG_HELP = false;
  Text DLG_TITLE;
  int32_t DLG_CHOICE = 0;
  int32_t DLG_RETURN = 0;
  int32_t DLG_BUTTON = 0;
  Text DLG_MESSAGE;
  Text DLG_PARAMETER;  // an icon given by name
  Variant EXT_P1;
  Variant EXT_P2;
  Variant EXT_P3;
  Variant EXT_P4;
  Variant EXT_P5;
};

}  // namespace vix
