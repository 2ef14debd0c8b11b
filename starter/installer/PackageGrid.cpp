/*
 * Builds and drives the installer's package grid out of form controls. A holder picture box clips
 * a taller grid picture box, and a vertical scroll bar beside it moves the grid by setting its top
 * to the negative scroll value. Each row is one index shared by the label and list vectors and by
 * keys_, states_ and rows_; index 0 is the design row whose geometry later rows copy.
 * hBuildPackages hides every made row, asks hRows for the rows of the two roots, lays out and
 * shows rows 1 to n, then sizes the grid and the scroll bar to them. GridRow lets the package
 * actions read and write one row through its index.
 */
#include "starter/installer/PackageGrid.h"

#include <cmath>
#include <utility>

#include "corelib/cls_Collection.h"
#include "corelib/cls_String.h"
#include "corelib/cls_StringURL.h"
#include "files/cls_FileTool.h"
#include "starter/installer/RootTreeOperations.h"

#include <QApplication>
#include <QPalette>
#include <QScrollBar>

#include "platform/forms/Controls.h"
#include "platform/forms/Label.h"
#include "platform/forms/ListControls.h"
#include "platform/forms/PictureBox.h"
#include "platform/forms/QtText.h"
#include "platform/forms/Twips.h"
#include "platform/runtime/Trap.h"

namespace vix::starter {

namespace {

// Design geometry in twips.
constexpr double kHolderLeft = 240, kHolderWidth = 8415, kHolderHeight = 5895;
constexpr double kGridWidth = 7935, kGridHeight = 3135;
constexpr double kBarLeft = 7980, kBarWidth = 315, kBarHeight = 3675;
constexpr double kNameLeft = 60, kNameTop = 120, kNameWidth = 3315, kNameHeight = 255;
constexpr double kStatusLeft = 3420, kStatusWidth = 3135;
constexpr double kActionLeft = 6600, kActionTop = 60, kActionWidth = 1275, kActionHeight = 315;

const QColor kHolderBack(0xe0, 0xe0, 0xe0);

// nearbyint follows the current rounding mode, ties to even by default, so 2.5 twips becomes 2 and
// 3.5 becomes 4.
int roundEven(double pValue) {
  return static_cast<int>(std::nearbyint(pValue));
}

}  // namespace

// Keeps the grid and an index and looks the controls up on every call, so later hMakeRow
// push_backs that reallocate the vectors do not invalidate it.
class PackageGrid::GridRow : public PackageRow {
 public:
  GridRow(PackageGrid& prGrid, int pIndex) : grid_(prGrid), index_(pIndex) {}
  void statusText(const Text& pText) override { grid_.lab_PackageStatus[index_]->setText(toQString(pText)); }
  Text statusText() const override { return toText(grid_.lab_PackageStatus[index_]->text()); }
  // The check state lives only in states_; no control shows it.
  void checkState(const Text& pState) override { grid_.states_[index_] = pState; }
  Text checkState() const override { return grid_.states_[index_]; }
  void actionEntries(const std::vector<Text>& pEntries) override {
    forms::DropDownList& list = *grid_.lst_PackageAction[index_];
    list.clear();
    for (const Text& entry : pEntries) list.addItem(toQString(entry));
    // An empty fill leaves no selection, so selectedEntry then gives empty text.
    if (!pEntries.empty()) list.setListIndex(0);
  }
  std::vector<Text> actionEntries() const override {
    std::vector<Text> entries;
    const forms::DropDownList& list = *grid_.lst_PackageAction[index_];
    for (int i = 0; i < list.listCount(); ++i) entries.push_back(toText(list.listText(i)));
    return entries;
  }
  Text selectedEntry() const override {
    const forms::DropDownList& list = *grid_.lst_PackageAction[index_];
    // A list index below 0 means nothing is selected and reads as empty text.
    return list.listIndex() < 0 ? Text() : toText(list.listText(list.listIndex()));
  }

 private:
  PackageGrid& grid_;
  int index_;
};

PackageGrid::PackageGrid(QWidget& prParent, double pTopTwips) {
  lst_PackagesHolder = new forms::PictureBox(&prParent);
  forms::nameControl(*lst_PackagesHolder, QStringLiteral("lst_PackagesHolder"));
  forms::setTwipsGeometry(*lst_PackagesHolder, kHolderLeft, pTopTwips, kHolderWidth, kHolderHeight);
  lst_PackagesHolder->setBackColor(kHolderBack);

  // The grid background is the palette's Base colour, kept so that later builds can paint the
  // design row and the holder with it.
  gridBack_ = QApplication::palette().color(QPalette::Base);
  lst_Packages = new forms::PictureBox(lst_PackagesHolder);
  forms::nameControl(*lst_Packages, QStringLiteral("lst_Packages"));
  forms::setTwipsGeometry(*lst_Packages, 0, 0, kGridWidth, kGridHeight);
  lst_Packages->setBackColor(gridBack_);

  srl_Packages = new QScrollBar(Qt::Vertical, lst_PackagesHolder);
  forms::nameControl(*srl_Packages, QStringLiteral("srl_Packages"));
  forms::setTwipsGeometry(*srl_Packages, kBarLeft, 0, kBarWidth, kBarHeight);
  // lst_Packages is the connection's context, so the connection ends when that control is
  // destroyed.
  QObject::connect(srl_Packages, &QScrollBar::valueChanged, lst_Packages,
                   [this](int pValue) { hScrollTo(pValue); });

  // Row 0 is made at once so that hMakeRow has a design row to copy for every later index;
  // hMakeRow hides it, so its dashes are never seen.
  hMakeRow(0);
  lab_PackageName[0]->setText(QStringLiteral("-----"));
  lab_PackageStatus[0]->setText(QStringLiteral("-----"));
  hFit();
}

PackageGrid::~PackageGrid() = default;

void PackageGrid::hMakeRow(int pIndex) {
  auto* name = new forms::Label(lst_Packages);
  forms::nameControl(*name, QStringLiteral("lab_PackageName"), pIndex);
  auto* status = new forms::Label(lst_Packages);
  forms::nameControl(*status, QStringLiteral("lab_PackageStatus"), pIndex);
  auto* action = new forms::DropDownList(lst_Packages);
  forms::nameControl(*action, QStringLiteral("lst_PackageAction"), pIndex);
  // The list's width is fixed; "Deinstallieren" is wider than its field.
  action->setElideText(true);
  // Only the design row takes the design constants; later rows start from row 0's geometry, and
  // hBuildPackages then places them.
  if (pIndex == 0) {
    forms::setTwipsGeometry(*name, kNameLeft, kNameTop, kNameWidth, kNameHeight);
    forms::setTwipsGeometry(*status, kStatusLeft, kNameTop, kStatusWidth, kNameHeight);
    forms::setTwipsGeometry(*action, kActionLeft, kActionTop, kActionWidth, kActionHeight);
  } else {
    // A new row copies the design row's geometry, font and colours.
    for (auto [made, from] : {std::pair<QWidget*, QWidget*>{name, lab_PackageName[0]},
                              {status, lab_PackageStatus[0]},
                              {action, lst_PackageAction[0]}}) {
      made->setGeometry(from->geometry());
      made->setFont(from->font());
      made->setPalette(from->palette());
      made->setAutoFillBackground(from->autoFillBackground());
    }
  }
  // New controls start hidden; a build shows only the rows it fills.
  name->hide();
  status->hide();
  action->hide();
  lab_PackageName.push_back(name);
  lab_PackageStatus.push_back(status);
  lst_PackageAction.push_back(action);
  // Every vector grows by one here. pIndex must equal the old size so that the GridRow's index
  // names the slot just pushed.
  keys_.emplace_back();
  states_.emplace_back();
  rows_.push_back(std::make_unique<GridRow>(*this, pIndex));
}

std::vector<PackageGrid::Row> PackageGrid::hRows(const Text& pTarget, const Text& pSource,
                                                 const std::vector<Text>& pSystemPackages) {
  std::vector<Row> rows;
  cls_FileTool& tools = FILETOOL();
  // A target that is no path only adds no names, while a source that is no path gives no rows at
  // all.
  const Text target = tools.ISPATH(pTarget) ? pTarget : Text();
  if (!tools.ISPATH(pSource)) return rows;
  // A target inside the source (or the source inside it) is refused whether or not it exists
  // yet: its rows would copy the suite into itself.
  if (upper(pTarget) == upper(pSource) || RootTreeOperations::rootsOverlap(pSource, pTarget)) return rows;

  // System package names are left out of the app rows.
  cls_Collection system;
  for (const Text& name : pSystemPackages) system.add(name);
  cls_Collection names;
  for (const Text& root : {target, pSource}) {
    if (root.empty()) continue;
    std::vector<Text> folders;
    // A listing that fails under trap skips that root only; the other root is still read.
    if (!trap("starter", [&] { folders = tools.CONTENT(root + u"Apps\\*", true, false, true); })) continue;
    // The loop starts at 1, so the listing's entry 0 is never taken as a name.
    for (size_t i = 1; i < folders.size(); ++i) {
      const Text name = STRING().URL().PATHLAST(folders[i]);
      // Folders whose names start with "_" are never offered.
      if (name.empty() || name[0] == u'_' || system.EXISTS(name)) continue;
      names.add(name);
    }
  }
  names.SORT(true);
  // The collection is 1-based. Each app key carries the folder name after "APP:", and the REDIST
  // and SYS rows always follow, so a usable source gives at least two rows.
  for (int32_t k = 1; k <= names.Count(); ++k) rows.push_back({u"APP:" + names.ITEM(k), names.ITEM(k)});
  rows.push_back({u"REDIST", u"Installationspakete von Drittanbietern"});
  rows.push_back({u"SYS", u"Systemdateien"});
  return rows;
}

PackageGrid::Scroll PackageGrid::hScroll(double pGridHeight, double pHolderHeight) {
  Scroll scroll;
  // A grid that fits the holder needs no bar: shown stays false and every value 0. A grid of 6000
  // twips in 5895 gives max 105, largeChange 5895 and smallChange round(491.25) = 491.
  if (pGridHeight <= pHolderHeight) return scroll;
  scroll.shown = true;
  scroll.max = roundEven(pGridHeight - pHolderHeight);
  scroll.largeChange = roundEven(pHolderHeight);
  scroll.smallChange = roundEven(scroll.largeChange / 12.0);
  return scroll;
}

void PackageGrid::hBuildPackages(const Text& pTarget, const Text& pSource,
                                 const std::vector<Text>& pSystemPackages) {
  // Row 0's labels get the grid background again, and rows made later copy that palette.
  forms::setBackColor(*lab_PackageName[0], gridBack_);
  forms::setBackColor(*lab_PackageStatus[0], gridBack_);
  // Every made row is hidden first, so a build with fewer rows than the last one leaves the rest
  // hidden but kept for reuse.
  for (int i = maxIndex(); i >= 0; --i) {
    lab_PackageName[i]->hide();
    lab_PackageStatus[i]->hide();
    lst_PackageAction[i]->hide();
  }
  const std::vector<Row> rows = hRows(pTarget, pSource, pSystemPackages);
  for (size_t n = 0; n < rows.size(); ++n) {
    const int k = static_cast<int>(n) + 1;
    // k rises by one per row and maxIndex is at least k - 1, so a missing row is always exactly
    // maxIndex + 1, the index hMakeRow expects.
    if (k > maxIndex()) hMakeRow(k);
    // Rows are 1.5 row heights apart: row 1 at 120 twips, row 2 at 502.5, row 3 at 885.
    const double top = kNameTop + 1.5 * kNameHeight * (k - 1);
    forms::setTwipsGeometry(*lab_PackageName[k], kNameLeft, top, kNameWidth, kNameHeight);
    forms::setTwipsGeometry(*lab_PackageStatus[k], kStatusLeft, top, kStatusWidth, kNameHeight);
    forms::setTwipsGeometry(*lst_PackageAction[k], kActionLeft, top, kActionWidth, kActionHeight);
    keys_[k] = rows[n].key;
    lab_PackageName[k]->setText(toQString(rows[n].caption));
    lab_PackageName[k]->show();
    // A cleared state marks the row unchecked; its only action entry "..." is selected by
    // actionEntries.
    states_[k].clear();
    lab_PackageStatus[k]->setText(QStringLiteral("..."));
    lab_PackageStatus[k]->show();
    rows_[k]->actionEntries({u"..."});
    lst_PackageAction[k]->show();
  }
  // Three rows give lastTop 885 and, at 15 twips per pixel, a height of 885 + 315 + 75 = 1275.
  // With no rows, the action top keeps a small grid.
  const double lastTop = rows.empty() ? kActionTop : kNameTop + 1.5 * kNameHeight * (rows.size() - 1);
  const double height = lastTop + kActionHeight + 5 * forms::twipsPerPixelY();
  forms::setTwipsGeometry(*lst_Packages, 0, 0, forms::widthTwips(*lst_Packages), height);

  const Scroll scroll = hScroll(height, forms::heightTwips(*lst_PackagesHolder));
  if (scroll.shown) {
    // The grid was already put at top 0 above, so valueChanged is blocked while the range and
    // value are reset.
    srl_Packages->blockSignals(true);
    srl_Packages->setRange(0, scroll.max);
    srl_Packages->setValue(0);
    srl_Packages->setPageStep(scroll.largeChange);
    srl_Packages->setSingleStep(scroll.smallChange);
    srl_Packages->blockSignals(false);
    srl_Packages->show();
    lst_PackagesHolder->setBackColor(Qt::black);
  } else {
    srl_Packages->hide();
    lst_PackagesHolder->setBackColor(gridBack_);
  }
}

void PackageGrid::hFit() {
  const int inner = forms::widthTwips(*lst_PackagesHolder);
  // The bar's left is the holder's width less the bar's width, so the bar sits on the right edge
  // and the grid ends one pixel before it.
  const int barLeft = inner - forms::widthTwips(*srl_Packages);
  forms::setTwipsGeometry(*srl_Packages, barLeft, 0, forms::widthTwips(*srl_Packages),
                          forms::heightTwips(*lst_PackagesHolder));
  forms::setTwipsGeometry(*lst_Packages, forms::leftTwips(*lst_Packages), forms::topTwips(*lst_Packages),
                          barLeft - forms::twipsPerPixelX(), forms::heightTwips(*lst_Packages));
}

void PackageGrid::hScrollTo(int pValue) {
  // Scrolling moves the whole grid inside the clipping holder: a value of 105 puts its top at -105
  // twips.
  forms::setTwipsGeometry(*lst_Packages, 0, -pValue, forms::widthTwips(*lst_Packages),
                          forms::heightTwips(*lst_Packages));
}

bool PackageGrid::hSelectAction(forms::DropDownList& prList, const Text& pText) {
  std::vector<Text> entries;
  for (int i = 0; i < prList.listCount(); ++i) entries.push_back(toText(prList.listText(i)));
  int32_t index = prList.listIndex();
  // The first entry equal to pText wins; on no match the list keeps its index.
  if (!RootTreeOperations::hSelectAction(entries, index, pText)) return false;
  prList.setListIndex(index);
  return true;
}

void PackageGrid::hSelect(const Text& pTag) {
  const Text tag = upper(pTag);
  // Every made row from 1 is set, hidden ones included; an unknown tag changes nothing.
  for (int i = 1; i <= maxIndex(); ++i) {
    forms::DropDownList& list = *lst_PackageAction[i];
    if (tag == u"NONE") {
      hSelectAction(list, u"-/-");
    } else if (tag == u"ALL") {
      // ALL takes Update first, then Installieren, else -/-. A row whose entries hold none of
      // them, such as "...", keeps its selection.
      if (!hSelectAction(list, u"Update") && !hSelectAction(list, u"Installieren"))
        hSelectAction(list, u"-/-");
    } else if (tag == u"UPDATE") {
      if (!hSelectAction(list, u"Update")) hSelectAction(list, u"-/-");
    }
  }
}

bool PackageGrid::visible(int pIndex) const {
  // Row 0 and any index out of range give false without reading the vectors.
  return pIndex >= 1 && pIndex <= maxIndex() && !lab_PackageName[pIndex]->isHidden();
}

PackageRow& PackageGrid::row(int pIndex) {
  // No range check is made: pIndex must be 0 to maxIndex, and 0 gives the design row.
  return *rows_[pIndex];
}

}  // namespace vix::starter
