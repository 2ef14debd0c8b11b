// The application icon grid: items with an id, a caption, a colour and a picture (its own, or
// one of the grid's image store by key), drawn as coloured tiles with the caption below;
// resting the pointer on an item and clicking it report the item's id.
//
// Use: grid->items().clear(); auto item = grid->items().add(u"Notizen"); item->caption = u"Notizen";
// item->color = 16744448; grid->images().loadPng(file, file); item->imageKey = file;
// grid->singleRow(1); grid->rowItems(1); grid->spacing(14); grid->arrange(); grid->redraw().
//
// Layouts, chosen by the two layout settings:
// - singleRow 1: the items stand in rows of rowItems tiles (all in one row when rowItems is 0),
//   the block centred in the grid both ways; meant for a few items shown large.
// - singleRow 0: the items flow from the top left in as many columns as fit and rowItems is
//   not used; the grid scrolls when they need more room than it has.
// iconSize is a tile's side in pixels, spacing the room between tiles. arrange places the tiles
// after a change of items or settings; redraw paints them again. Colours are whole numbers as
// the suite writes them (red in the lowest byte). A script clicks an item with
// `select ctl_Apps ID` (or its caption).
#pragma once

#include <QPixmap>
#include <QRect>
#include <QScrollArea>
#include <memory>
#include <vector>

#include "platform/forms/Picture.h"
#include "platform/forms/ScriptControl.h"
#include "platform/runtime/Text.h"
#include "suite/controls/AppScreenImages.h"

namespace vix {

class ctl_VixAppScreen;

class AppScreenItem {
 public:
  explicit AppScreenItem(Text pId) : id(std::move(pId)) {}
  const Text id;
  Text caption;
  int32_t color = 0;
  forms::PictureRef picture;  // shown when set, else the image store's imageKey
  Text imageKey;
  QRect rect;  // the tile, in the grid's canvas
};
using AppScreenItemRef = std::shared_ptr<AppScreenItem>;

class AppScreenItems {
 public:
  void clear() { items_.clear(); }
  // Appends an item without caption, colour or picture.
  AppScreenItemRef add(const Text& pId);
  int32_t count() const { return static_cast<int32_t>(items_.size()); }
  // 1 to count; null outside.
  AppScreenItemRef item(int32_t pIndex) const;
  const std::vector<AppScreenItemRef>& all() const { return items_; }

 private:
  std::vector<AppScreenItemRef> items_;
};

// The painted surface inside the grid's scroll area.
class VixAppScreenCanvas : public QWidget {
  Q_OBJECT

 public:
  explicit VixAppScreenCanvas(ctl_VixAppScreen& pGrid);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  ctl_VixAppScreen& grid_;
};

class ctl_VixAppScreen : public QScrollArea, public forms::ScriptControl {
  Q_OBJECT

 public:
  explicit ctl_VixAppScreen(QWidget* pParent = nullptr);

  AppScreenItems& items() { return items_; }
  const AppScreenItems& items() const { return items_; }
  AppScreenImages& images() { return images_; }

  int32_t iconSize() const { return iconSize_; }
  void iconSize(int32_t pPixels);
  int32_t singleRow() const { return singleRow_; }
  void singleRow(int32_t pOn);
  int32_t rowItems() const { return rowItems_; }
  void rowItems(int32_t pCount);
  int32_t spacing() const { return spacing_; }
  void spacing(int32_t pPixels);
  void arrange();
  void redraw();

  // The item under a point of the canvas, null when none.
  AppScreenItemRef itemAt(const QPoint& pCanvasPoint) const;
  // The id the pointer rests on, "" when none.
  Text hoveredId() const { return hovered_; }
  VixAppScreenCanvas* canvas() const { return canvas_; }
  // Times the canvas has been painted (the first painted grid is what a user waits for).
  int64_t paints() const { return paints_; }

  bool scriptSelect(const QString& pItem) override;

 Q_SIGNALS:
  void hover(const vix::Text& pId);
  void click(const vix::Text& pId);
  void painted();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  friend class VixAppScreenCanvas;
  void hPaint(QPainter& pPainter, const QRect& pDirty);
  void hHover(const QPoint& pCanvasPoint);
  int hCaptionHeight() const;

  AppScreenItems items_;
  AppScreenImages images_;
  VixAppScreenCanvas* canvas_;
  int32_t iconSize_ = 64;
  int32_t singleRow_ = 0;
  int32_t rowItems_ = 0;
  int32_t spacing_ = 10;
  Text hovered_;
  int64_t paints_ = 0;
};

// The colour of a whole number as the suite writes colours (red in the lowest byte).
QColor hColourOf(int32_t pColour);

}  // namespace vix
