/*
 * Decides whether an update answer may be taken. read loads the trusted keys from the machine
 * value UpdateKeys and the newest list stamp accepted before, from the machine or the user hive.
 * refusal then checks the answer's signature against those keys and refuses a list stamp older
 * than the accepted one. accept records a newer stamp in the store and in memory, and later
 * refusals use it. Trust becomes active as soon as UpdateKeys holds a non-blank line or cannot be
 * read. A problem found while reading is kept and returned by every refusal.
 */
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

// A value below the update's configuration key, read without creating the key: its bytes, or
// that the key or the value does not exist, or why the store could not tell.
struct Stored {
  // missing covers both an absent key and an absent value, since the store reports both as not
  // found.
  enum class Kind { value, missing, unreadable };
  Kind kind = Kind::missing;
  std::string data;
  std::string why;  // when unreadable
};

// Three codes get fixed words; every other code takes the store's own message.
std::string resultText(reg::Registry& prStore, int32_t pResult) {
  switch (pResult) {
    case reg::kBusy:
      return "busy past its timeout";
    case reg::kBadDb:
      return "damaged";
    case reg::kAccessDenied:
      return "access denied";
    default:
      // A write cut off, a failed read: the store's file and what puts it right.
      return prStore.message(pResult);
  }
}

Stored storedData(reg::HKEY pHive, const Text& pName) {
  Stored stored;
  try {
    reg::Registry& store = reg::Registry::instance();
    reg::HKEY key = 0;
    int32_t result = store.openKey(pHive, UpdateSource::kConfigKey, &key);
    if (result == reg::kSuccess) {
      uint32_t type = 0;
      result = store.queryValue(key, pName, &type, &stored.data);
      // The key is closed before the result is judged, whether the query worked or not.
      store.closeKey(key);
    }
    // result is openKey's when the key failed to open, otherwise queryValue's, so a not-found from
    // either leaves kind as missing.
    if (result == reg::kSuccess) {
      stored.kind = Stored::Kind::value;
    } else if (result != reg::kFileNotFound) {
      stored.kind = Stored::Kind::unreadable;
      stored.why = resultText(store, result);
    }
  } catch (const VixError& e) {
    stored.kind = Stored::Kind::unreadable;
    stored.why = e.description();
  }
  return stored;
}

std::string hiveName(reg::HKEY pHive) {
  // Any hive other than the machine is named "user"; read asks only these two.
  return pHive == reg::kLocalMachine ? "machine" : "user";
}

// The lines of a multi-string; a plain string with line breaks is taken line by line too.
std::vector<std::string> lines(const std::string& pData) {
  std::vector<std::string> result;
  // Each multi-string entry is split again at CR or LF: "a\r\nb" gives "a", "", "b", and blank()
  // passes over the empty middle.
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
  // An empty stamp gives no date without calling parseDate, so a missing accepted stamp never
  // counts as a date.
  return pStamp.empty() ? std::nullopt : parseDate(pStamp);
}

}  // namespace

UpdateTrust UpdateTrust::read() {
  UpdateTrust trust;
  const Stored keys = storedData(reg::kLocalMachine, kKeysValue);
  // Active with a problem, every answer is refused, even a signed one.
  if (keys.kind == Stored::Kind::unreadable) {
    // Whether keys are trusted is not known: no answer can be taken, signed or not.
    trust.active_ = true;
    trust.problem_ =
        "the machine store cannot be read (" + keys.why + "), so whether UpdateKeys trusts keys is not known";
    return trust;
  }
  if (keys.kind == Stored::Kind::value) {
    for (const std::string& line : lines(keys.data)) {
      // Blank lines do not make trust active: a value of nothing but blanks counts as if it were
      // missing.
      if (blank(line)) continue;
      trust.active_ = true;
      std::string why;
      if (std::optional<updatesign::TrustedKey> key = updatesign::parseKeyLine(line, &why)) {
        trust.keys_.push_back(std::move(*key));
      } else {
        // A line that cannot be read is reported and left out; when every line fails, trust is
        // active with no keys, and signatureRefusal refuses for that reason.
        std::fprintf(stderr, "VixStarter: UpdateKeys line left out (%s): %s\n", why.c_str(), line.c_str());
      }
    }
  }
  if (!trust.active_) return trust;
  // The newer stamp of the two hives wins: with an older machine stamp and a newer user stamp, the
  // user's is kept.
  for (const reg::HKEY hive : {reg::kLocalMachine, reg::kCurrentUser}) {
    const Stored data = storedData(hive, kStampValue);
    if (data.kind == Stored::Kind::missing) continue;
    if (data.kind == Stored::Kind::unreadable) {
      trust.problem_ = "the " + hiveName(hive) + " store cannot be read (" + data.why +
                       "), so the list stamp accepted before is not known";
      return trust;
    }
    const Text stamp = trim(reg::dataText(data.data));
    if (stamp.empty()) continue;
    const std::optional<double> date = stampDate(stamp);
    if (!date) {
      trust.problem_ = "the " + hiveName(hive) + " value " + toAnsi(kStampValue) +
                       " holds no list stamp: \"" + toAnsi(stamp) + "\"";
      return trust;
    }
    const std::optional<double> kept = stampDate(trust.acceptedStamp_);
    // acceptedStamp_ is still empty when the first valid stamp arrives, so kept is nothing and the
    // stamp is taken.
    if (!kept || *date > *kept) trust.acceptedStamp_ = stamp;
  }
  return trust;
}

std::string UpdateTrust::signatureRefusal(std::string_view pAnswer, int64_t pNow) const {
  // problem_ comes before the keys, so a failed read is given as the reason rather than "no valid
  // key".
  if (!problem_.empty()) return problem_;
  if (keys_.empty()) return "UpdateKeys holds no valid key";
  const updatesign::Verdict verdict = updatesign::verify(pAnswer, keys_, pNow);
  return verdict.accepted ? std::string() : verdict.reason;
}

std::string UpdateTrust::refusal(std::string_view pAnswer, const Text& pListStamp, int64_t pNow) const {
  if (std::string why = signatureRefusal(pAnswer, pNow); !why.empty()) return why;
  const std::optional<double> stamp = stampDate(pListStamp);
  if (!stamp) return "the answer has no valid list stamp";
  const std::optional<double> kept = stampDate(acceptedStamp_);
  // An equal stamp passes; only a strictly older one is refused.
  if (kept && *stamp < *kept) {
    return "the answer's list stamp " + toAnsi(pListStamp) + " is older than " + toAnsi(acceptedStamp_) +
           ", which was accepted before";
  }
  return {};
}

void UpdateTrust::accept(const Text& pListStamp) {
  const std::optional<double> stamp = stampDate(pListStamp);
  const std::optional<double> kept = stampDate(acceptedStamp_);
  // An equal or older stamp writes nothing, so taking the same answer again leaves the store
  // alone.
  if (!stamp || (kept && *stamp <= *kept)) return;
  const Text name = Text(UpdateSource::kConfigKey) + kStampValue;
  // The user hive is written only when the machine write fails; read takes the newer of the two
  // either way.
  if (!REGISTRY().STORE().STRINGVAL(HKEY_LOCAL_MACHINE, name, pListStamp) &&
      !REGISTRY().STORE().STRINGVAL(HKEY_CURRENT_USER, name, pListStamp)) {
    std::fprintf(stderr, "VixStarter: the accepted list stamp %s could not be kept\n",
                 toAnsi(pListStamp).c_str());
  }
  // The stamp is kept in memory even when neither write works, so later refusals in this run still
  // use it.
  acceptedStamp_ = pListStamp;
}

}  // namespace vix::starter
