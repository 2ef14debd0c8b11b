// What this installation trusts of the update server: the Ed25519 keys an answer must be signed
// with (the machine value "UpdateKeys" below "Software\Morvane\Config\", a multi-string of
// "KEYID BASE64" lines) and the newest list stamp it ever accepted ("UpdateAcceptedStamp" beside
// it), which a replayed older answer cannot go behind. Without keys none of this applies and
// the update behaves as it always did.
//
// Decisions of this build:
// - A value that holds any line is a request for trust: lines that are no valid key are named
//   on standard error and left out, and when none is left every answer is refused, since
//   nothing could prove it genuine.
// - An answer is taken only when it has one signature line by a trusted key that matches the
//   answer's bytes (platform/updatesign has the rule), one EXPIRES line later than now, and a
//   valid list stamp that is not older than the accepted one. The same stamp again is taken: a
//   run with failures examines the same list again.
// - Only a value that does not exist asks for nothing. A store that cannot say (busy past its
//   timeout, damaged, unreadable) is a problem that refuses every answer, and so is an accepted
//   stamp that cannot be read or is no stamp: trust never falls back to "none".
// - The accepted stamp is written to the machine hive. Where that store is read-only for the
//   user who runs the update, it goes to the same value in the user's hive instead; the newer
//   of the two counts.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/Text.h"
#include "platform/updatesign/UpdateSign.h"

namespace vix::starter {

class UpdateTrust {
 public:
  static constexpr const char16_t* kKeysValue = u"UpdateKeys";
  static constexpr const char16_t* kStampValue = u"UpdateAcceptedStamp";

  // The keys and the accepted stamp as the registry holds them now.
  static UpdateTrust read();

  // Whether "UpdateKeys" asks for signed answers; also when the store could not tell.
  bool active() const { return active_; }
  // Why the trust could not be read (the check then refuses before it asks the server); empty
  // when it could.
  const std::string& problem() const { return problem_; }
  const std::vector<updatesign::TrustedKey>& keys() const { return keys_; }
  // The newest list stamp accepted so far; empty when none.
  const Text& acceptedStamp() const { return acceptedStamp_; }

  // Why pAnswer (its bytes as received) with the list stamp pListStamp may not be used; empty
  // when it may. pNow: seconds since 1970 (UTC).
  std::string refusal(std::string_view pAnswer, const Text& pListStamp, int64_t pNow) const;
  // Why pAnswer is not signed by a trusted key or has expired; empty when it is signed and
  // valid. For answers without a list, such as the server's "ERR:" words.
  std::string signatureRefusal(std::string_view pAnswer, int64_t pNow) const;
  // Keeps pListStamp as the accepted stamp when it is newer than the one kept.
  void accept(const Text& pListStamp);

 private:
  bool active_ = false;
  std::vector<updatesign::TrustedKey> keys_;
  Text acceptedStamp_;
  std::string problem_;
};

}  // namespace vix::starter
