// The entry array of the library's containers: slot 0 holds no entry, entries occupy 1 to the
// count, and a removed entry's hole is filled by the last one.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/runtime/Error.h"
#include "platform/runtime/Variant.h"

namespace vix {

// Every access is checked against the slots that exist: an index outside 0 to the count is
// error 9, never a touch outside the array.
template <class T>
class EntrySlots {
 public:
  using Ref = std::shared_ptr<T>;

  int32_t count() const { return static_cast<int32_t>(slots_.size()) - 1; }

  Ref& at(int32_t pIndex) {
    if (pIndex < 0 || pIndex > count()) raise(err::kSubscript);
    return slots_[static_cast<size_t>(pIndex)];
  }

  void append(Ref pEntry) { slots_.push_back(std::move(pEntry)); }

  // The order of the remaining entries is not kept.
  void removeAt(int32_t pIndex) {
    if (pIndex < 1 || pIndex > count()) raise(err::kSubscript);
    slots_[static_cast<size_t>(pIndex)] = std::move(slots_.back());
    slots_.pop_back();
  }

  void clear() { slots_.assign(1, nullptr); }
  // pCount entries, every slot empty.
  void resize(int32_t pCount) {
    if (pCount < 0) raise(err::kSubscript);
    slots_.assign(static_cast<size_t>(pCount) + 1, nullptr);
  }
  // Slots 0 to n at once, as read from a package or a file.
  void assign(std::vector<Ref> pSlots) {
    if (pSlots.empty()) raise(err::kSubscript);
    slots_ = std::move(pSlots);
  }

 private:
  std::vector<Ref> slots_{1};
};

// The slots as an array of objects with the bounds 0 to the count, as packages and files hold
// them; an empty slot is nothing.
template <class T>
VarArray hSlotsToArray(EntrySlots<T>& pSlots) {
  VarArray array = VarArray::vector(0, pSlots.count(), vtObject);
  for (int32_t i = 0; i <= pSlots.count(); ++i) array.at(i) = Variant(ObjectRef(pSlots.at(i)));
  return array;
}

// The slots that an array read back stands for. The array must start at slot 0 (error 9) and
// hold nothing or objects of the entry class in every slot (error 13); nothing is changed by a
// failure, so a broken package or file never leaves a container half replaced.
template <class T>
std::vector<std::shared_ptr<T>> hSlotsFromArray(const Variant& pArray) {
  if (!pArray.isArray()) raise(err::kTypeMismatch);
  const VarArray& array = pArray.array();
  if (array.dimensions() != 1 || array.lbound(1) != 0 || array.ubound(1) < 0) raise(err::kSubscript);
  std::vector<std::shared_ptr<T>> slots;
  slots.reserve(array.size());
  for (const Variant& item : array.items()) {
    if (!item.isObject()) raise(err::kTypeMismatch);
    std::shared_ptr<T> entry;
    if (!item.isNothing()) {
      entry = std::dynamic_pointer_cast<T>(item.object());
      if (!entry) raise(err::kTypeMismatch);
    }
    slots.push_back(std::move(entry));
  }
  return slots;
}

}  // namespace vix
