/*
 * Both methods walk the entries one by one for an exactly equal name; set updates in place or
 * appends.
 */
#include "screenserver/server/ClientList.h"

namespace vix::screenserver {

void ClientList::set(const Text& pName, double pWhen) {
  for (auto& entry : entries_) {
    if (entry.first == pName) {
      entry.second = pWhen;
      return;
    }
  }
  entries_.emplace_back(pName, pWhen);
}

double ClientList::value(const Text& pName) const {
  for (const auto& entry : entries_) {
    if (entry.first == pName) return entry.second;
  }
  // An absent name and a stored time of 0 both give 0.
  return 0;
}

}  // namespace vix::screenserver
