/*
 * Carries out one row's package action against a PackageTree and writes the outcome back into the
 * row. hPackageProcess maps the key to its items with hItems. It then marks the row done, copies
 * or removes the items through hTransfer, or checks them and folds the item states with the tree's
 * resultCombine. hStateLook turns that single state into a status and action entries. doEvents_
 * runs after the visible status changes so the window can repaint.
 */
#include "starter/installer/PackageRowActions.h"

#include <string>

namespace vix::starter {

namespace {

const Text kNone = u"-/-";

}  // namespace

PackageRowActions::PackageRowActions(PackageTree& prTree, std::vector<Text> pSystemPackages,
                                     std::function<void()> pDoEvents)
    : tree_(prTree), systemPackages_(std::move(pSystemPackages)), doEvents_(std::move(pDoEvents)) {}

// Any state other than 1 to 3 shows as update possible; hPackageProcess only passes 1 to 4.
PackageRowActions::StateLook PackageRowActions::hStateLook(int32_t pState) {
  switch (pState) {
    case 1:
      return {u"Nicht installiert", {u"Installieren", kNone}};
    case 2:
      return {u"Nicht in Quelle", {kNone, u"Deinstallieren"}};
    case 3:
      return {u"Installiert", {kNone, u"Deinstallieren"}};
    default:
      return {u"Update möglich", {u"Update", u"Deinstallieren", kNone}};
  }
}

PackageRowActions::Items PackageRowActions::hItems(const Text& pKey) const {
  const size_t colon = pKey.find(u':');
  // A key with no colon is all kind and has an empty name; a kind other than APP, REDIST or SYS
  // gets no items.
  const Text kind = colon == Text::npos ? pKey : pKey.substr(0, colon);
  const Text name = colon == Text::npos ? Text() : pKey.substr(colon + 1);
  Items items;
  if (kind == u"APP") {
    items.folders.push_back(u"Apps\\" + name + u"\\");
  } else if (kind == u"REDIST") {
    items.folders.push_back(u"Redist\\");
  } else if (kind == u"SYS") {
    items.folders.push_back(u"Libs\\");
    for (const Text& package : systemPackages_) items.folders.push_back(u"Apps\\" + package + u"\\");
    items.patterns.push_back(u"*.exe");
  }
  return items;
}

bool PackageRowActions::hTransfer(PackageRow& prRow, const Items& pItems, bool pCopy) {
  prRow.statusText(u"Wird installiert...");
  doEvents_();
  // done starts true, so empty items count as success; patterns are only tried once every folder
  // has gone through.
  bool done = true;
  for (const Text& folder : pItems.folders) {
    done = pCopy ? tree_.filesCopy(folder + u"*.*", true) : tree_.filesRemove(folder + u"*.*", true);
    if (!done) break;
  }
  if (done) {
    for (const Text& pattern : pItems.patterns) {
      done = pCopy ? tree_.filesCopy(pattern, false) : tree_.filesRemove(pattern, false);
      if (!done) break;
    }
  }
  if (!done) {
    prRow.statusText(u"FEHLER");
    prRow.actionEntries({kNone});
    return false;
  }
  // A finished transfer clears the check state, so the row counts as unchecked until it is checked
  // again.
  prRow.checkState(u"");
  prRow.statusText(u"OK");
  prRow.actionEntries({kNone});
  doEvents_();
  return true;
}

bool PackageRowActions::hPackageProcess(PackageRow& prRow, const Text& pKey, const Text& pAction) {
  const Items items = hItems(pKey);
  const size_t colon = pKey.find(u':');
  const Text kind = colon == Text::npos ? pKey : pKey.substr(0, colon);
  // Set before the action runs, so it stays set even when the copy then fails.
  if (kind == u"SYS" && (pAction == u"INSTALL" || pAction == u"UPDATE")) systemUpdated_ = true;

  if (pAction == u"NONE") {
    prRow.statusText(u"OK");
    prRow.actionEntries({kNone});
    doEvents_();
    return true;
  }
  if (pAction == u"INSTALL") return hTransfer(prRow, items, true);
  if (pAction == u"REMOVE") return hTransfer(prRow, items, false);
  if (pAction != u"CHECK") return true;

  prRow.statusText(u"Wird geprüft...");
  prRow.actionEntries({});
  doEvents_();
  // -1 is the "none yet" state; the loops stop at 4 without asking the remaining items.
  int32_t state = -1;
  for (const Text& folder : items.folders) {
    if (state == 4) break;
    state = tree_.resultCombine(state, tree_.checkFolder(folder));
  }
  for (const Text& pattern : items.patterns) {
    if (state == 4) break;
    state = tree_.resultCombine(state, tree_.checkFiles(pattern, false));
  }
  // Every kind with a row has at least one folder item; a key of no known kind has none.
  if (state < 1 || state > 4) state = 2;
  const StateLook look = hStateLook(state);
  // The state is kept as its decimal text, "1" to "4".
  prRow.checkState(fromUtf8(std::to_string(state)));
  prRow.statusText(look.status);
  prRow.actionEntries(look.entries);
  return true;
}

}  // namespace vix::starter
