// The logic that the text list and the integer list share: a 1-based growable item array
// with spare slots, the rule word (unique, sorted up or down), capacity, sorting and removal.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "corelib/ClassFactory.h"
#include "corelib/ListIndex.h"
#include "corelib/Random.h"
#include "corelib/cls_String.h"
#include "corelib/cls_StringPack.h"
#include "corelib/cls_VAR.h"
#include "corelib/int_Data.h"
#include "corelib/tmp_Data.h"
#include "corelib/tmp_FileIO.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/Text.h"
#include "platform/runtime/Variant.h"

namespace vix {

// Rule bits of both lists. Bit 2 and every other bit have no effect.
namespace listrule {
inline constexpr int32_t kUnique = 1;
inline constexpr int32_t kAscending = 4;
inline constexpr int32_t kEmptyAllowed = 8;  // text list only
inline constexpr int32_t kDescending = 16;   // wins over kAscending
}  // namespace listrule

// The shared list. Derived is the list class; Items describes the item type:
//   Item, Key, static Key key(const Item&), Hash and Equal over keys, static probe(const Item&)
//   giving what Hash and Equal also take in place of a key,
//   static bool prepare(Item&, int32_t rule)  (trims or refuses a new item for add and INSERT),
//   static void sort(Item* first, Item* last, bool ascending),
//   kVarType (the stored type of an item), static Item fromVariant(const Variant&).
// Slot 0 is a spare slot that is not an item; slots above Count are spare capacity and
// keep the values of removed items until the array shrinks.
//
// Both lists are storable objects: they answer their data delegate's events with the list
// file values, the package and the copy, and spawn a new list of their own class.
template <class Derived, class Items>
class ListCore : public tmp_Data, public DataEvents {
 public:
  using Item = typename Items::Item;
  using Key = typename Items::Key;

  int32_t RULE;

  int_Data& Data() override { return data_; }

  int32_t buffer() const { return buffer_; }
  // A negative step would leave the array shorter than the count after a growth.
  void buffer(int32_t pNew) {
    if (pNew < 0) raise(err::kInvalidCall, "BUFFER", "The growth step must not be negative");
    buffer_ = pNew;
  }

  int32_t MAX() {
    if (max_ < count_) max_ = count_;
    return max_;
  }
  void MAX(int32_t pNewValue) {
    if (pNewValue < count_) return;
    hResize(pNewValue);
  }

  Item ITEM(int32_t pIndex) const {
    if (pIndex < 0 || pIndex > count_) return Item{};
    return hSlot(pIndex);
  }
  void ITEM(int32_t pIndex, const Item& pNewValue) {
    if (pIndex < 0 || pIndex > count_) return;
    if (pIndex == 0) {
      hSlot(0) = pNewValue;
      return;
    }
    hReplace(pIndex, pNewValue);
    hSortIn(pIndex);
  }

  bool EXISTS(const Item& pItem) const { return index_.contains(Items::probe(pItem)); }
  bool CONTAINS(const Item& pItem) const { return EXISTS(pItem); }
  int32_t FIND(const Item& pItem) const { return index_.first(Items::probe(pItem), count_, hProber()); }

  int32_t Count() const { return count_; }

  // The last item fills the hole; index 0 removes the last item into the spare slot.
  bool REMOVE(int32_t pIndex) {
    if (pIndex < 0 || pIndex > count_ || count_ == 0) return false;
    if (pIndex == 0) {
      hDrop(count_);
      hSlot(0) = hSlot(count_);
    } else {
      hDrop(pIndex);
      if (pIndex < count_) {
        index_.relocated(Items::probe(hSlot(count_)), count_, pIndex);
        hSlot(pIndex) = hSlot(count_);
      }
    }
    --count_;
    hShrink();
    if (pIndex >= 1 && pIndex <= count_) hSortIn(pIndex);
    return true;
  }

  // Later items move up; index 0 moves item 1 into the spare slot.
  bool REMOVEKEEPORDER(int32_t pIndex) {
    if (pIndex < 0 || pIndex > count_ || count_ == 0) return false;
    const int32_t gone = pIndex == 0 ? 1 : pIndex;
    hDrop(gone);
    if (pIndex < count_) {
      hCheckCount();
      std::move(items_.begin() + pIndex + 1, items_.begin() + count_, items_.begin() + pIndex);
      // The last source slot is copied, not moved: it stays behind as a spare slot.
      items_[count_ - 1] = items_[count_];
      if (gone < count_) index_.shifted();
    }
    --count_;
    hShrink();
    return true;
  }

  void add(Item pItem) {
    if (!Items::prepare(pItem, RULE)) return;
    if ((RULE & listrule::kUnique) && EXISTS(pItem)) return;
    hAppend(std::move(pItem));
    hSortIn(count_);
  }

  void INSERT(Item pItem, int32_t pIndex) {
    if (!Items::prepare(pItem, RULE)) return;
    if ((RULE & listrule::kUnique) && EXISTS(pItem)) REMOVECNT(pItem);
    if (pIndex < 1) pIndex = 1;
    if (pIndex > count_ || hSorted()) {
      add(std::move(pItem));
      return;
    }
    hGrow();
    hCheckCount();
    std::move_backward(items_.begin() + pIndex, items_.begin() + count_, items_.begin() + count_ + 1);
    index_.shifted();
    index_.added(Items::key(pItem), pIndex);
    items_[pIndex] = std::move(pItem);
  }

  // pCollection must be a list of this class: error 91 for no object, 13 for another class.
  void MERGE(const Object* pCollection) {
    const Derived& other = hSameClass(pCollection);
    const int32_t n = other.Count();
    for (int32_t i = 1; i <= n; ++i) add(other.ITEM(i));
  }

  Text INFO() { return self().list(u"", u", ", u""); }

  void CLEAR() {
    items_.assign(1, Item{});
    max_ = count_ = buffer_ = 0;
    index_.clear();
  }

  bool REMOVECNT(const Item& pItem) {
    bool removed = false;
    for (int32_t at = FIND(pItem); at != -1; at = FIND(pItem)) removed = REMOVE(at) || removed;
    return removed;
  }

  // Equal items are identical in the list's order, so any correct sort gives the order
  // the exchange sort of the original gave.
  void SORT(bool pAscending = true) {
    if (count_ < 2) return;
    hCheckCount();
    Items::sort(items_.data() + 1, items_.data() + count_ + 1, pAscending);
    index_.shifted();
  }

  void CUT(int32_t pMax) {
    if (pMax > count_) return;
    const int32_t n = std::max(pMax, 0);
    for (int32_t i = count_; i > n; --i) hDrop(i);
    count_ = n;
    hResize(n);
  }

  // Draws from a pool of positions; r = n is drawn twice as often as the others, and the
  // list takes the new list's content with its empty id, as it always has.
  void SORTRANDOM() {
    auto made = std::make_shared<Derived>();
    Derived& fresh = *made;
    fresh.RULE = RULE;
    std::vector<int32_t> pool(count_);
    for (int32_t i = 0; i < count_; ++i) pool[i] = i + 1;
    while (!pool.empty()) {
      const int32_t n = static_cast<int32_t>(pool.size());
      const int32_t r = hDraw(n + 1, n);
      fresh.add(hSlot(pool[r - 1]));
      pool[r - 1] = pool.back();
      pool.pop_back();
    }
    data_.COPY(made);
  }

  // On an empty list the spare slot is returned.
  Item ITEMRANDOM() const { return hSlot(hDraw(count_ + 1, count_)); }

  Item ITEMFIRST() const { return count_ > 0 ? hSlot(1) : Item{}; }
  Item ITEMLAST() const { return count_ > 0 ? hSlot(count_) : Item{}; }
  void ITEMFIRST(const Item& pNewVal) {
    if (count_ > 0) hReplace(1, pNewVal);
  }
  void ITEMLAST(const Item& pNewVal) {
    if (count_ > 0) hReplace(count_, pNewVal);
  }

  void DIFFERENCE(const Object* pCol) {
    const Derived& other = hSameClass(pCol);
    const int32_t n = other.Count();
    for (int32_t i = 1; i <= n; ++i) REMOVECNT(other.ITEM(i));
  }

 protected:
  ListCore(int32_t pRule, const char16_t* pClassName) : RULE(pRule) {
    data_.ACTIVEX(ClassFactory::instance().classIdentifier(pClassName));
  }

  // The list file: "1.1", the id, RULE, Count and the items, one stored value each.
  void DATA_DataStore(tmp_FileIO& pFile) override {
    VarArray values = VarArray::vector(0, 3 + count_);
    values.at(0) = Variant(u"1.1");
    values.at(1) = data_.id();
    values.at(2) = Variant(RULE);
    values.at(3) = Variant(count_);
    for (int32_t i = 1; i <= count_; ++i) values.at(3 + i) = Variant(hSlot(i));
    pFile.STORE(values);
  }

  // Versions "1.0" to "1.1" are read; "1.0" has no rule field. What was read before a
  // failure stays: once the count is known the list takes the id, RULE and that many items,
  // those not yet read empty. Only a count above kTrustedCount that the rest of the file
  // cannot hold either is refused, with the file's own end-of-file error and before anything
  // of the list changes, so that a broken count never makes the array exhaust memory.
  // Loaded items bypass the rules.
  void DATA_DataRead(tmp_FileIO& pFile) override {
    const Text version = upper(pFile.READFNC().toText());
    if (version < u"1.0" || version > u"1.1") return;
    // Copied aside at once: an id that cannot be kept fails here, before anything else is read.
    Variant id;
    VAR().COPY(pFile.READFNC(), id);
    std::optional<int32_t> rule;
    int32_t n = 0;
    try {
      rule = version >= u"1.1" ? pFile.READFNC().toLong() : 1;
      n = pFile.READFNC().toLong();
    } catch (...) {  // any failure: the header read so far is kept, the error goes on
      hTakeHeader(id, rule);
      throw;
    }
    if (n > kTrustedCount) {
      // Every item takes a type line and a value line of at least one byte each.
      const int64_t left = pFile.bytesLeft();
      if (left < 0 || n > left / 2) pFile.raisePastEnd();
    }
    hTakeHeader(id, rule);
    if (n < 0) raise(err::kSubscript);
    hRefill(n, [&](int32_t) { return Items::fromVariant(pFile.READFNC()); });
  }

  void DATA_DataCopy(const ObjectRef& pOther, bool& pcDone) override {
    Derived& other = const_cast<Derived&>(hSameClass(pOther.get()));
    data_.id(other.Data().id());
    hCopyContent(other);
    pcDone = true;
  }

  // The package: the id, the whole item array (spare slots as they stand), RULE, MAX, Count.
  void DATA_DataPACK(Text& pcPackage) override {
    VarArray items = VarArray::vector(0, max_, Items::kVarType);
    for (int32_t i = 0; i <= max_; ++i) items.at(i) = Variant(hSlot(i));
    VarArray values = VarArray::vector(0, 4);
    values.at(0) = data_.id();
    values.at(1) = Variant(std::move(items));
    values.at(2) = Variant(RULE);
    values.at(3) = Variant(max_);
    values.at(4) = Variant(count_);
    pcPackage = STRING().PACK().PACK(values);
  }

  // A package whose Count, MAX and array bounds do not agree is refused with error 9
  // before anything changes; the id always comes back as text.
  void DATA_DataUnpack(Text& prPackage) override {
    VarArray values = VarArray::vector(0, 4);
    STRING().PACK().UNPACK(prPackage, values);
    const Text id = values.at(0).toText();
    if (!values.at(1).isArray()) raise(err::kTypeMismatch);
    const VarArray& items = values.at(1).array();
    const int32_t rule = values.at(2).toLong();
    const int32_t max = values.at(3).toLong();
    const int32_t count = values.at(4).toLong();
    if (items.dimensions() != 1 || items.lbound() != 0 || items.ubound() != max || count < 0 || count > max)
      raise(err::kSubscript);
    std::vector<Item> slots(static_cast<size_t>(max) + 1);
    for (int32_t i = 0; i <= max; ++i) slots[i] = Items::fromVariant(items.at(i));
    RULE = rule;
    hReplaceContent(std::move(slots), count);
    data_.id(Variant(id));
  }

  void DATA_DataSpawn(DataRef& pcNewInstance) override { pcNewInstance = std::make_shared<Derived>(); }

  // Checked slot access: a slot outside the array is an error 9, never memory outside it.
  Item& hSlot(int32_t i) {
    if (i < 0 || static_cast<size_t>(i) >= items_.size()) raise(err::kSubscript);
    return items_[i];
  }
  const Item& hSlot(int32_t i) const {
    if (i < 0 || static_cast<size_t>(i) >= items_.size()) raise(err::kSubscript);
    return items_[i];
  }

  // Appends without any rule, growing by the step when the capacity is exceeded.
  void hAppend(Item pItem) {
    hGrow();
    index_.added(Items::key(pItem), count_);
    hSlot(count_) = std::move(pItem);
  }

  // Replaces the whole content: slots 0..pMax with pCount items. Callers have checked
  // 0 <= pCount <= pMax == slots.size() - 1.
  void hReplaceContent(std::vector<Item> pSlots, int32_t pCount) {
    items_ = std::move(pSlots);
    max_ = static_cast<int32_t>(items_.size()) - 1;
    count_ = pCount;
    hRebuildIndex();
  }
  // Replaces the content by pCount items, item i made by pMake(i) in order. When pMake fails
  // part-way the list still takes the count, with the items made so far and empty ones for
  // the rest, and the error goes on to the caller.
  template <class Make>
  void hRefill(int32_t pCount, Make pMake) {
    std::vector<Item> slots(static_cast<size_t>(pCount) + 1);
    try {
      for (int32_t i = 1; i <= pCount; ++i) slots[i] = pMake(i);
    } catch (...) {  // any failure: the items made so far are kept, the error goes on
      hReplaceContent(std::move(slots), pCount);
      throw;
    }
    hReplaceContent(std::move(slots), pCount);
  }
  // Content of another list: its rule, count and items 1..count, MAX = count.
  void hCopyContent(const Derived& pOther) {
    RULE = pOther.RULE;
    const int32_t n = pOther.Count();
    std::vector<Item> slots(static_cast<size_t>(n) + 1);
    for (int32_t i = 1; i <= n; ++i) slots[i] = pOther.ITEM(i);
    hReplaceContent(std::move(slots), n);
  }
  const Derived& hSameClass(const Object* pOther) const {
    if (!pOther) raise(err::kObjectNotSet);
    auto* other = dynamic_cast<const Derived*>(pOther);
    if (!other) raise(err::kTypeMismatch);
    return *other;
  }
  // The sized array without spare capacity, as list and CUT leave it.
  void hTrimToCount() { hResize(count_); }

 private:
  // A list file's count up to this many items is taken as it stands: the array it makes is
  // small enough whatever the file holds.
  static constexpr int32_t kTrustedCount = 1'000'000;

  Derived& self() { return static_cast<Derived&>(*this); }
  auto hProber() const {
    return [this](int32_t i) { return Items::probe(hSlot(i)); };
  }
  // Item i leaves the index, before its slot changes.
  void hDrop(int32_t i) { index_.dropped(Items::probe(hSlot(i)), i, count_, hProber()); }
  bool hSorted() const { return RULE & (listrule::kAscending | listrule::kDescending); }

  // r = whole part of u * pSpan, plus 1, raised to 1 and then lowered to pHigh.
  static int32_t hDraw(int32_t pSpan, int32_t pHigh) {
    const double scaled = randomNumber() * pSpan;
    int64_t r = 1;
    if (scaled >= 1.0) r = scaled >= double(INT32_MAX) ? INT32_MAX : static_cast<int64_t>(scaled) + 1;
    return static_cast<int32_t>(std::min<int64_t>(r, pHigh));
  }

  void hReplace(int32_t i, const Item& pNewValue) {
    hDrop(i);
    index_.added(Items::key(pNewValue), i);
    hSlot(i) = pNewValue;
  }

  // Guards the raw ranges below in the same way as hSlot guards one slot.
  void hCheckCount() const {
    if (count_ < 0 || static_cast<size_t>(count_) >= items_.size()) raise(err::kSubscript);
  }

  void hResize(int32_t pMax) {
    items_.resize(static_cast<size_t>(pMax) + 1);
    max_ = pMax;
  }
  void hGrow() {
    if (count_ >= max_) {
      const int64_t newMax = int64_t(count_) + 1 + buffer_;
      if (newMax > INT32_MAX) raise(err::kOverflow);
      hResize(static_cast<int32_t>(newMax));
    }
    ++count_;
  }
  void hShrink() {
    if (count_ < int64_t(max_) - buffer_) hResize(count_);
  }

  // Takes the item at p out and puts it back before the first remaining item, from item 1
  // on, that sorts after it (greater ascending, smaller descending), else at the end.
  void hSortIn(int32_t p) {
    if (!hSorted() || p < 1 || p > count_) return;
    hCheckCount();
    const bool descending = RULE & listrule::kDescending;
    const Item& x = items_[p];
    int32_t k = 1;
    for (; k <= count_; ++k) {
      if (k == p) continue;
      const Item& y = items_[k];
      if (descending ? y < x : x < y) break;
    }
    auto at = items_.begin();
    if (k < p) {
      std::rotate(at + k, at + p, at + p + 1);
    } else if (k - 1 > p) {
      std::rotate(at + p, at + p + 1, at + k);
    } else {
      return;
    }
    index_.shifted();
  }

  // The id and, when it was read, the rule word of a list file.
  void hTakeHeader(const Variant& pId, const std::optional<int32_t>& pRule) {
    data_.id(pId);
    if (pRule) RULE = *pRule;
  }

  void hRebuildIndex() {
    index_.clear();
    for (int32_t i = 1; i <= count_; ++i) index_.added(Items::key(items_[i]), i);
  }

  int_Data data_{*this};
  std::vector<Item> items_ = std::vector<Item>(1);
  int32_t max_ = 0;
  int32_t buffer_ = 10;
  int32_t count_ = 0;
  mutable ListIndex<Items> index_;
};

}  // namespace vix
