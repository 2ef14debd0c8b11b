#include "screenserver/shot/ShotMirror.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkInterface>
#include <QString>

#include "platform/forms/QtText.h"
#include "platform/runtime/Error.h"
#include "suite/core/Core.h"
#include "suite/core/CoreFiles.h"
#include "suite/core/CoreNetwork.h"

namespace vix::screenserver {

namespace {

bool isOwnAddress(const QHostAddress& pAddress) {
  if (pAddress.isLoopback() || pAddress == QHostAddress(QHostAddress::AnyIPv4) ||
      pAddress == QHostAddress(QHostAddress::AnyIPv6)) {
    return true;
  }
  for (const QHostAddress& own : QNetworkInterface::allAddresses()) {
    if (own.isEqual(pAddress, QHostAddress::ConvertV4MappedToIPv4)) return true;
  }
  return false;
}

}  // namespace

ShotMirror::Address ShotMirror::parse(const Text& pAddress) {
  Text rest = pAddress;
  // Only the authority of the address counts: a path behind it, user details before it.
  if (const size_t end = rest.find_first_of(u"/?#"); end != Text::npos) rest.resize(end);
  if (const size_t at = rest.rfind(u'@'); at != Text::npos) rest.erase(0, at + 1);

  Address result;
  Text port;
  if (!rest.empty() && rest.front() == u'[') {
    const size_t close = rest.find(u']');
    if (close == Text::npos) return result;
    result.host = rest.substr(1, close - 1);
    if (close + 1 < rest.size()) {
      if (rest[close + 1] != u':') return result;
      port = rest.substr(close + 2);
    }
  } else if (const size_t colon = rest.find(u':');
             colon != Text::npos && rest.find(u':', colon + 1) == Text::npos) {
    result.host = rest.substr(0, colon);
    port = rest.substr(colon + 1);
  } else {
    result.host = rest;
  }
  if (!port.empty()) {
    int32_t value = 0;
    for (char16_t c : port) {
      if (c < u'0' || c > u'9' || value > 65535) return result;
      value = value * 10 + (c - u'0');
    }
    if (value < 1 || value > 65535) return result;
    result.port = value;
  }
  result.valid = !result.host.empty();
  return result;
}

bool ShotMirror::namesThisServer(const Text& pAddress, int32_t pServerPort) {
  if (pServerPort <= 0) return false;
  const Address address = parse(pAddress);
  if (!address.valid || address.port != pServerPort) return false;
  const QString host = toQString(address.host);
  if (host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0 ||
      host.endsWith(QStringLiteral(".localhost"), Qt::CaseInsensitive) ||
      host.compare(QHostInfo::localHostName(), Qt::CaseInsensitive) == 0) {
    return true;
  }
  QHostAddress literal;
  return literal.setAddress(host) && isOwnAddress(literal);
}

std::optional<std::string> ShotMirror::fetch(const Text& pAddress, const Text& pFile) {
  const Text url = u"http://" + pAddress + u"/screenserver/screenshot.jpg";
  if (!core().net().downloadFile(url, pFile, 0, kSeconds)) return std::nullopt;
  try {
    // The stored file holds one character a byte in the code page, which gives the bytes back.
    return toAnsi(core().files().readBinary(pFile, true));
  } catch (const VixError&) {
    return std::nullopt;
  }
}

}  // namespace vix::screenserver
