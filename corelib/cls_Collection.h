// The library's growable list of texts: 1-based, with a rule word for unique, sorted and
// empty entries, spare capacity that grows by a step, sorting, shuffling and joining.
#pragma once

#include "corelib/ListCore.h"

namespace vix {

// Texts are the same text when equal upper-cased; they sort by code unit. The search
// index keeps upper-cased keys and is probed with the raw text, upper-cased unit by unit
// as it is hashed and compared, so a search allocates nothing.
struct TextListItems {
  using Item = Text;
  using Key = Text;
  struct Probe {
    TextView raw;
  };
  static char16_t upperUnit(char16_t c) {
    if (c < 0x80) return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c;
    return toUpper(c);
  }
  struct Hash {
    using is_transparent = void;
    // FNV-1a over the code units.
    static constexpr size_t kBasis = 0xcbf29ce484222325ull, kPrime = 0x100000001b3ull;
    size_t operator()(const Text& pKey) const {
      size_t h = kBasis;
      for (char16_t c : pKey) h = (h ^ c) * kPrime;
      return h;
    }
    size_t operator()(const Probe& pProbe) const {
      size_t h = kBasis;
      for (char16_t c : pProbe.raw) h = (h ^ upperUnit(c)) * kPrime;
      return h;
    }
  };
  struct Equal {
    using is_transparent = void;
    bool operator()(const Text& a, const Text& b) const { return a == b; }
    bool operator()(const Probe& p, const Text& k) const {
      if (p.raw.size() != k.size()) return false;
      for (size_t i = 0; i < k.size(); ++i)
        if (upperUnit(p.raw[i]) != k[i]) return false;
      return true;
    }
    bool operator()(const Text& k, const Probe& p) const { return (*this)(p, k); }
  };
  static constexpr VarType kVarType = vtString;
  static Text fromVariant(const Variant& pValue) { return pValue.toText(); }
  static Key key(const Text& pText) { return upper(pText); }
  static Probe probe(const Text& pText) { return Probe{pText}; }
  // By code unit; equal texts are identical, so the order is the one any sort gives.
  static void sort(Text* pFirst, Text* pLast, bool pAscending);
  // add and INSERT trim (blanks only) and, without the empty rule, refuse an empty text.
  static bool prepare(Text& prText, int32_t pRule) {
    prText = trim(prText);
    return !prText.empty() || (pRule & listrule::kEmptyAllowed);
  }
};

class cls_Collection : public ListCore<cls_Collection, TextListItems> {
 public:
  cls_Collection();
  Text className() const override { return u"cls_Collection"; }

  // Appends without any rule: no trimming, no uniqueness, no sorted placement.
  void ADDQUICK(const Text& prText);

  // The list file of format "1.1" (value lines, enciphered under a password). False when the
  // file cannot be opened, written or read; a file of another version loads nothing and
  // gives True. A failed save keeps the previous file. Needs the file module's opener
  // (registerStoreFiles).
  bool LOAD(const Text& pFile, const Text& pPW = {});
  bool SAVE(const Text& pFile, const Text& pPW = {});

  // Joins the items; stores the empty text into the spare slot and drops spare capacity.
  Text list(const Text& pPre = {}, const Text& pSeperator = {}, const Text& pPost = {});

  // Removes every item that matches the wildcard pattern (MATCH of the string root from
  // position 1); returns how many went. A removal examines the same position again.
  int32_t REMOVEPATTERN(const Text& pPattern, bool pIgnoreCases = true, bool pKeepOrder = false);
};

}  // namespace vix
