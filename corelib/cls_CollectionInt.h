// The integer twin of the text list: 32-bit whole numbers with the same rules, capacity,
// sorting and removal, plus filling from an arithmetic range or from a separated text.
#pragma once

#include "corelib/ListCore.h"

namespace vix {

// Items are the same when equal numbers and sort numerically; nothing is refused.
struct LongListItems {
  using Item = int32_t;
  using Key = int32_t;
  using Hash = std::hash<int32_t>;
  using Equal = std::equal_to<int32_t>;
  static constexpr VarType kVarType = vtLong;
  // Numbers rounded half to even, numeric text accepted, error 6 outside the 32-bit range.
  static int32_t fromVariant(const Variant& pValue) { return pValue.toLong(); }
  static Key key(int32_t pLong) { return pLong; }
  static int32_t probe(int32_t pLong) { return pLong; }
  static void sort(int32_t* pFirst, int32_t* pLast, bool pAscending) {
    if (pAscending)
      std::sort(pFirst, pLast);
    else
      std::sort(pFirst, pLast, std::greater<int32_t>());
  }
  static bool prepare(int32_t&, int32_t) { return true; }
};

class cls_CollectionInt : public ListCore<cls_CollectionInt, LongListItems> {
 public:
  cls_CollectionInt();
  Text className() const override { return u"cls_CollectionInt"; }

  // Appends without any rule. The name is the one the library has always exported.
  void ADDUQICK(int32_t pLong);

  // The list file of format "1.1" (value lines, enciphered under a password). False when the
  // file cannot be opened, written or read; a file of another version loads nothing and
  // gives True. A failed save keeps the previous file. Needs the file module's opener
  // (registerStoreFiles).
  bool LOAD(const Text& pFile, const Text& pPW = {});
  bool SAVE(const Text& pFile, const Text& pPW = {});

  // Decimal texts of the items; unlike the text list it changes nothing.
  Text list(const Text& pPre = {}, const Text& pSeperator = {}, const Text& pPost = {}) const;

  // Replaces the content by pStart, pStart + pInterval, ... not passing pEnd. The bounds
  // are converted as CLng does (error 13 for no number); pInterval 0 is error 11.
  void FILLRANGE(const Variant& pStart, const Variant& pEnd, int32_t pInterval = 1);

  // Replaces the content by the numbers of a separated text. Without a separator the
  // first of carriage return, tab, "/", ";" that occurs is used, else ",".
  void IMPORTQUICK(const Text& pData, const Text& pSeperatorChar = {});
};

}  // namespace vix
