/*
 * Gives the update server settings from the machine hive and builds the addresses that go to it.
 * read fills host, serial and allowHttp. base and query then build the query address from them,
 * and allowed decides, from allowHttp, which addresses may be fetched. encode makes each query
 * value plain text in the address.
 */
#include "starter/update/UpdateSource.h"

#include "corelib/cls_Registry.h"
#include "platform/runtime/Error.h"

namespace vix::starter {

namespace {

bool startsWithNoCase(const Text& pText, const char16_t* pPrefix) {
  const Text prefix(pPrefix);
  return pText.size() >= prefix.size() && upper(pText.substr(0, prefix.size())) == upper(prefix);
}

}  // namespace

UpdateSource UpdateSource::read() {
  UpdateSource source;
  const Text key(kConfigKey);
  try {
    // The reads run one after another, so an error thrown by a later read keeps the values already
    // read and leaves the rest at their defaults.
    source.host = trim(REGISTRY().READ().STRINGVAL(HKEY_LOCAL_MACHINE, key + u"UpdateHost", u"", 1000));
    source.serial = REGISTRY().READ().STRINGVAL(HKEY_LOCAL_MACHINE, key + u"Serial", u"", 1000);
    const Text allow =
        trim(REGISTRY().READ().STRINGVAL(HKEY_LOCAL_MACHINE, key + u"UpdateAllowHttp", u"", 1000));
    // The text is trimmed, so " 1 " counts; "true" or 2 do not.
    source.allowHttp =
        allow == u"1" || REGISTRY().READ().LONGVAL(HKEY_LOCAL_MACHINE, key + u"UpdateAllowHttp", 0) == 1;
  } catch (const VixError&) {
    // an unreadable store counts as no settings at all
  }
  return source;
}

Text UpdateSource::base(bool pHttps) const {
  return (pHttps ? u"https://" : u"http://") + host + u"/update/";
}

Text UpdateSource::query(const Text& pBase, const Text& pComputer, const Text& pUser, const Text& pDomain,
                         int pVersion, bool pBeta) const {
  // Only the values are encoded; pBase and the fixed names go in as given.
  Text query = pBase + u"updater.php?package=vixsuite&serial=" + encode(serial) + u"&computer=" +
               encode(pComputer) + u"&user=" + encode(pUser) + u"&domain=" + encode(pDomain) + u"&version=" +
               fromUtf8(std::to_string(pVersion));
  if (pBeta) query += u"&beta=true";
  return query;
}

bool UpdateSource::allowed(const Text& pAddress) const {
  if (startsWithNoCase(pAddress, u"https://")) return true;
  return allowHttp && startsWithNoCase(pAddress, u"http://");
}

Text UpdateSource::encode(const Text& pValue) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  Text encoded;
  // Encoding works on UTF-8 bytes: "ä" becomes "%C3%A4", a blank "%20", "&" "%26".
  for (const unsigned char byte : toUtf8(pValue)) {
    const bool plain = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                       (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' ||
                       byte == '~';
    if (plain) {
      encoded += static_cast<char16_t>(byte);
    } else {
      encoded += u'%';
      // The high half of the byte comes first: 0x26 gives "2", then "6".
      encoded += static_cast<char16_t>(kHex[byte >> 4]);
      encoded += static_cast<char16_t>(kHex[byte & 15]);
    }
  }
  return encoded;
}

}  // namespace vix::starter
