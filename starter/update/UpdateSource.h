// The update server as this installation knows it: its host name (with an optional ":port"),
// the installation's serial and whether plain HTTP may be used, from the machine values
// "UpdateHost", "Serial" and "UpdateAllowHttp" below "Software\Morvane\Config\", and the query
// address built from them.
//
// Plain HTTP is used only when "UpdateAllowHttp" is 1 (a number, or the text "1"): then the
// query falls back from HTTPS to HTTP and addresses with "http://" are fetched. Otherwise only
// "https://" addresses are, so whoever blocks HTTPS cannot choose the answer, and the
// credentials an answer gives never travel in clear. The query's values are percent-encoded
// (UTF-8), so a user or computer name with "&", "#", blanks or umlauts cannot change the query.
#pragma once

#include "platform/runtime/Text.h"

namespace vix::starter {

class UpdateSource {
 public:
  static constexpr const char16_t* kConfigKey = u"Software\\Morvane\\Config\\";

  Text host;
  Text serial;
  bool allowHttp = false;

  // The three values from the machine hive; missing ones stay empty (false).
  static UpdateSource read();

  // "https://" (or "http://") + host + "/update/".
  Text base(bool pHttps) const;
  // The query address below pBase: "updater.php?package=vixsuite&serial=...&computer=...
  // &user=...&domain=...&version=N", and "&beta=true" for a beta installation.
  Text query(const Text& pBase, const Text& pComputer, const Text& pUser, const Text& pDomain, int pVersion,
             bool pBeta) const;
  // Whether pAddress may be fetched: "https://" always, "http://" only with allowHttp, any
  // other address never (letter case does not matter).
  bool allowed(const Text& pAddress) const;

  // pValue as UTF-8 with every byte but A-Z, a-z, 0-9, "-", ".", "_" and "~" written "%XX".
  static Text encode(const Text& pValue);
};

}  // namespace vix::starter
