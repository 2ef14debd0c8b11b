#include "starter/update/UpdateTrust.h"

#include <cstdio>
#include <optional>

#include "corelib/cls_Registry.h"
#include "platform/registry/Registry.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/Locale.h"
#include "starter/update/UpdateSource.h"

namespace vix::starter {

namespace {

namespace reg = vix::registry;

// The stored bytes of a value below the update's configuration key, read without creating the
// key; nothing when the key or the value is missing or the store cannot be read.
std::optional<std::string> storedData(reg::HKEY pHive, const Text& pName) {
  try {
    reg::Registry& store = reg::Registry::instance();
    reg::HKEY key = 0;
    if (store.openKey(pHive, UpdateSource::kConfigKey, &key) != reg::kSuccess) return std::nullopt;
    uint32_t type = 0;
    std::string data;
    const int32_t result = store.queryValue(key, pName, &type, &data);
    store.closeKey(key);
    if (result != reg::kSuccess) return std::nullopt;
    return data;
  } catch (const VixError&) {
    // an unreadable store holds no settings, as for the update source
    return std::nullopt;
  }
}

// The lines of a multi-string; a plain string with line breaks is taken line by line too.
std::vector<std::string> lines(const std::string& pData) {
  std::vector<std::string> result;
  for (const Text& part : reg::dataMultiString(pData)) {
    std::string text = toAnsi(part);
    size_t start = 0;
    for (;;) {
      const size_t end = text.find_first_of("\r\n", start);
      result.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
      if (end == std::string::npos) break;
      start = end + 1;
    }
  }
  return result;
}

bool blank(const std::string& pLine) {
  return pLine.find_first_not_of(" \t") == std::string::npos;
}

std::optional<double> stampDate(const Text& pStamp) {
  return pStamp.empty() ? std::nullopt : parseDate(pStamp);
}

}  // namespace

UpdateTrust UpdateTrust::read() {
  UpdateTrust trust;
  if (const std::optional<std::string> data = storedData(reg::kLocalMachine, kKeysValue)) {
    for (const std::string& line : lines(*data)) {
      if (blank(line)) continue;
      trust.active_ = true;
      std::string why;
      if (std::optional<updatesign::TrustedKey> key = updatesign::parseKeyLine(line, &why)) {
        trust.keys_.push_back(std::move(*key));
      } else {
        std::fprintf(stderr, "VixStarter: UpdateKeys line left out (%s): %s\n", why.c_str(), line.c_str());
      }
    }
  }
  for (const reg::HKEY hive : {reg::kLocalMachine, reg::kCurrentUser}) {
    const std::optional<std::string> data = storedData(hive, kStampValue);
    if (!data) continue;
    const Text stamp = trim(reg::dataText(*data));
    const std::optional<double> date = stampDate(stamp);
    if (!date) continue;
    const std::optional<double> kept = stampDate(trust.acceptedStamp_);
    if (!kept || *date > *kept) trust.acceptedStamp_ = stamp;
  }
  return trust;
}

std::string UpdateTrust::refusal(std::string_view pAnswer, const Text& pListStamp, int64_t pNow) const {
  if (keys_.empty()) return "UpdateKeys holds no valid key";
  const updatesign::Verdict verdict = updatesign::verify(pAnswer, keys_, pNow);
  if (!verdict.accepted) return verdict.reason;
  const std::optional<double> stamp = stampDate(pListStamp);
  if (!stamp) return "the answer has no valid list stamp";
  const std::optional<double> kept = stampDate(acceptedStamp_);
  if (kept && *stamp < *kept) {
    return "the answer's list stamp " + toAnsi(pListStamp) + " is older than " + toAnsi(acceptedStamp_) +
           ", which was accepted before";
  }
  return {};
}

void UpdateTrust::accept(const Text& pListStamp) {
  const std::optional<double> stamp = stampDate(pListStamp);
  const std::optional<double> kept = stampDate(acceptedStamp_);
  if (!stamp || (kept && *stamp <= *kept)) return;
  const Text name = Text(UpdateSource::kConfigKey) + kStampValue;
  if (!REGISTRY().STORE().STRINGVAL(HKEY_LOCAL_MACHINE, name, pListStamp) &&
      !REGISTRY().STORE().STRINGVAL(HKEY_CURRENT_USER, name, pListStamp)) {
    std::fprintf(stderr, "VixStarter: the accepted list stamp %s could not be kept\n",
                 toAnsi(pListStamp).c_str());
  }
  acceptedStamp_ = pListStamp;
}

}  // namespace vix::starter
