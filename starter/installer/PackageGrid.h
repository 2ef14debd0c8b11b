// The installer's package grid: one row per application folder below "Apps\" of the source or
// the target root, then the other vendors' installer packages and the system files; each row a
// caption, a status text and an action list, scrolled inside a clipping holder; and the rule
// of the three buttons that preselect an action in every row.
//
// Decisions of this implementation:
// - Source and target that are one folder, or of which one lies inside the other, build no
//   rows (the tree operations' overlap test: two spellings, links or mounts of one folder count
//   as one), since a removal would otherwise delete the source's own files.
// - A root whose listing fails adds no names; the build goes on with the other root.
// - The scroll values are plain integers, so no number of rows can overflow them.
// - Row controls, once made, live as long as the grid and are reused by later builds under the
//   same index; the design row 0 only lends its geometry and colours and is never shown.
#pragma once

#include <memory>
#include <vector>

#include <QColor>

#include "platform/runtime/Text.h"
#include "starter/installer/PackageRow.h"

class QScrollBar;
class QWidget;

namespace vix::forms {
class DropDownList;
class Label;
class PictureBox;
}  // namespace vix::forms

namespace vix::starter {

class PackageGrid {
 public:
  // Places the holder in prParent at pTopTwips (the design top is 2040).
  PackageGrid(QWidget& prParent, double pTopTwips);
  ~PackageGrid();

  forms::PictureBox* lst_PackagesHolder;
  forms::PictureBox* lst_Packages;
  QScrollBar* srl_Packages;
  // Index 0 is the design row; rows 1 and up are made by the builds.
  std::vector<forms::Label*> lab_PackageName;
  std::vector<forms::Label*> lab_PackageStatus;
  std::vector<forms::DropDownList*> lst_PackageAction;

  // A row of a build: its key ("APP:" + name, "REDIST", "SYS") and its caption.
  struct Row {
    Text key;
    Text caption;
  };
  // The rows that roots pTarget and pSource give, in grid order (see the header).
  static std::vector<Row> hRows(const Text& pTarget, const Text& pSource,
                                const std::vector<Text>& pSystemPackages);

  // The scroll bar's values for a grid of pGridHeight inside a holder of pHolderHeight twips.
  struct Scroll {
    bool shown = false;
    int max = 0;
    int largeChange = 0;
    int smallChange = 0;
  };
  static Scroll hScroll(double pGridHeight, double pHolderHeight);

  // Rebuilds the rows from the roots: every row unchecked, "..." its status and only entry.
  void hBuildPackages(const Text& pTarget, const Text& pSource, const std::vector<Text>& pSystemPackages);
  // Fits the scroll bar to the holder's right edge and the grid beside it.
  void hFit();
  // The rule of a selection button's tag text ("NONE", "ALL", "UPDATE") over every made row.
  void hSelect(const Text& pTag);
  // Selects the first entry with exactly that text; false (selection kept) when there is none.
  static bool hSelectAction(forms::DropDownList& prList, const Text& pText);

  // The highest made row index (0 when no build made any).
  int maxIndex() const { return static_cast<int>(lab_PackageName.size()) - 1; }
  bool visible(int pIndex) const;
  Text key(int pIndex) const { return keys_[pIndex]; }
  // The row pIndex (1 to maxIndex) as the package actions see it.
  PackageRow& row(int pIndex);

 private:
  class GridRow;
  void hMakeRow(int pIndex);
  void hScrollTo(int pValue);

  std::vector<Text> keys_;
  std::vector<Text> states_;
  std::vector<std::unique_ptr<GridRow>> rows_;
  QColor gridBack_;
};

}  // namespace vix::starter
