// The search index of the lists: for every search key among items 1..Count how often it
// occurs and where first, so that the unique rule and FIND need no scan of the items.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace vix {

// Counts are kept in step with every change. First positions are kept in step by appends,
// replacements and removals (when the first occurrence goes, the items after it are scanned
// for the next one) and dropped when items shift (insertion, sorted placement, sorting), to
// be rebuilt by the next search that needs them. Lookups take a probe (Items::probe) so that
// a search does not have to build the key first; pProbeAt(i) probes item i.
//
// The table is open addressing with linear probing over slots that hold the key, its full
// hash, its count and first position, so a lookup touches one slot and, on a hash match,
// the key's text: a search in a large list costs a few cache misses, not a walk through a
// chain of nodes.
template <class Items>
class ListIndex {
 public:
  using Key = typename Items::Key;

  void clear() {
    slots_.clear();
    used_ = 0;
    positionsValid_ = true;
  }

  void added(Key pKey, int32_t pPos) {
    const uint64_t h = hHash(pKey);
    int64_t at = hFind(pKey, h);
    if (at < 0) {
      hReserve(used_ + 1);
      at = hFreeSlot(h);
      Slot& s = slots_[at];
      s.hash = h;
      s.count = 0;
      s.first = pPos;
      s.key = std::move(pKey);
      ++used_;
    }
    Slot& s = slots_[at];
    if (++s.count > 1 && positionsValid_ && pPos < s.first) s.first = pPos;
  }

  // Item pPos leaves; items pPos + 1..pLast are as they stand.
  template <class Probe, class ProbeAt>
  void dropped(const Probe& pProbe, int32_t pPos, int32_t pLast, ProbeAt pProbeAt) {
    const int64_t at = hFind(pProbe, hHash(pProbe));
    if (at < 0) return;
    Slot& s = slots_[at];
    if (--s.count <= 0) {
      hErase(at);
      return;
    }
    if (!positionsValid_ || s.first != pPos) return;
    s.first = -1;
    for (int32_t i = pPos + 1; i <= pLast; ++i) {
      if (typename Items::Equal()(s.key, pProbeAt(i))) {
        s.first = i;
        break;
      }
    }
    if (s.first < 0) positionsValid_ = false;  // cannot happen while the counts are right
  }

  // The item at pFrom now stands at pTo.
  template <class Probe>
  void relocated(const Probe& pProbe, int32_t pFrom, int32_t pTo) {
    if (!positionsValid_) return;
    const int64_t at = hFind(pProbe, hHash(pProbe));
    if (at < 0) return;
    Slot& s = slots_[at];
    if (s.first == pFrom || pTo < s.first) s.first = pTo;
  }

  void shifted() { positionsValid_ = false; }

  template <class Probe>
  bool contains(const Probe& pProbe) const {
    return hFind(pProbe, hHash(pProbe)) >= 0;
  }

  // First position of the probed key, or -1; pProbeAt(i) probes item i for a rebuild.
  template <class Probe, class ProbeAt>
  int32_t first(const Probe& pProbe, int32_t pCount, ProbeAt pProbeAt) {
    const int64_t at = hFind(pProbe, hHash(pProbe));
    if (at < 0) return -1;
    if (!positionsValid_) {
      for (Slot& s : slots_) s.first = -1;
      for (int32_t i = 1; i <= pCount; ++i) {
        const auto& p = pProbeAt(i);
        Slot& s = slots_[hFind(p, hHash(p))];
        if (s.first < 0) s.first = i;
      }
      positionsValid_ = true;
    }
    return slots_[at].first;
  }

 private:
  // One key with its count and first position. A count of 0 marks a free slot.
  struct Slot {
    uint64_t hash = 0;
    int32_t count = 0;
    int32_t first = -1;
    Key key{};
  };

  size_t hMask() const { return slots_.size() - 1; }

  // The item hashes are cheap (FNV, the number itself); mixing them makes the low bits
  // that pick a slot depend on every bit.
  template <class Probe>
  static uint64_t hHash(const Probe& pProbe) {
    uint64_t h = typename Items::Hash()(pProbe);
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ull;
    return h ^ (h >> 33);
  }

  template <class Probe>
  int64_t hFind(const Probe& pProbe, uint64_t h) const {
    if (slots_.empty()) return -1;
    for (size_t i = h & hMask();; i = (i + 1) & hMask()) {
      const Slot& s = slots_[i];
      if (s.count <= 0) return -1;
      if (s.hash == h && typename Items::Equal()(s.key, pProbe)) return static_cast<int64_t>(i);
    }
  }

  int64_t hFreeSlot(uint64_t h) const {
    size_t i = h & hMask();
    while (slots_[i].count > 0) i = (i + 1) & hMask();
    return static_cast<int64_t>(i);
  }

  // At most half the slots in use keeps probe runs short.
  void hReserve(size_t pUsed) {
    if (pUsed * 2 <= slots_.size()) return;
    size_t size = slots_.empty() ? 16 : slots_.size();
    while (pUsed * 2 > size) size *= 2;
    std::vector<Slot> old = std::move(slots_);
    slots_ = std::vector<Slot>(size);
    for (Slot& s : old)
      if (s.count > 0) slots_[hFreeSlot(s.hash)] = std::move(s);
  }

  // Backward-shift deletion: later slots of the probe run move into the hole unless
  // their home lies between the hole and them.
  void hErase(int64_t pSlot) {
    size_t hole = static_cast<size_t>(pSlot);
    for (size_t j = (hole + 1) & hMask(); slots_[j].count > 0; j = (j + 1) & hMask()) {
      const size_t home = slots_[j].hash & hMask();
      const bool between = hole < j ? (home > hole && home <= j) : (home > hole || home <= j);
      if (between) continue;
      slots_[hole] = std::move(slots_[j]);
      hole = j;
    }
    slots_[hole].count = 0;
    slots_[hole].key = Key{};
    --used_;
  }

  std::vector<Slot> slots_;
  size_t used_ = 0;
  bool positionsValid_ = true;
};

}  // namespace vix
