// The starter's stored settings: the time of the last update that was installed without
// failures, kept as "LastUpdateCheck" below the starter's key of the current user.
#pragma once

#include "platform/runtime/Text.h"

namespace vix::starter {

class cls_StarterSettings {
 public:
  static constexpr const char16_t* kValue = u"Software\\Morvane\\Tools\\Starter\\LastUpdateCheck";
  static constexpr const char16_t* kDefault = u"2009-01-01 10:00:00";

  cls_StarterSettings();

  double UPDATECHECKLAST;  // a date serial

  // Reads the stored value; a missing value gives the default, any error keeps the previous one.
  void READ();
  // Stores UPDATECHECKLAST as "yyyy-mm-dd HH:MM:SS".
  void STORE();
};

}  // namespace vix::starter
