// The category tab strip: a row of tabs, each with a caption and an id, of which one is
// selected; a change of the selection reports the new id. Two side texts stand at the strip's
// left and right ends.
//
// Use: auto* tabs = new ctl_MultiState(form); tabs->tabs(u"Favoriten,Anwendungen", u"FAVORITES,APP");
// connect(tabs, &ctl_MultiState::changed, form, [](const Text& pId) { ... }).
//
// Decisions of this implementation:
// - Setting the tabs selects the first one without reporting it (nothing has changed for a
//   window that is still being made); every later change of the selection, by click, by
//   selectedId or by a script, is reported once. Selecting the selected tab again reports nothing.
// - Ids are compared exactly; selectedId with an id no tab has changes nothing.
// - A script selects a tab by its id or its caption (`select opt_Category APP`).
#pragma once

#include <QWidget>
#include <vector>

#include "platform/forms/LayoutCheck.h"
#include "platform/forms/ScriptControl.h"
#include "platform/runtime/Text.h"

namespace vix {

class ctl_MultiState : public QWidget, public forms::ScriptControl, public forms::SelfDrawn {
  Q_OBJECT

 public:
  explicit ctl_MultiState(QWidget* pParent = nullptr);

  // The captions and the ids, each a comma-separated list; a tab without an id gets its caption.
  void tabs(const Text& pCaptions, const Text& pIds);
  int32_t count() const { return static_cast<int32_t>(tabs_.size()); }
  Text caption(int32_t pIndex) const;  // 1 to count; "" outside
  Text id(int32_t pIndex) const;
  // The selected tab's id, "" without tabs.
  Text selectedId() const;
  void selectedId(const Text& pId);
  Text textLeft() const { return left_; }
  void textLeft(const Text& pText);
  Text textRight() const { return right_; }
  void textRight(const Text& pText);

  // Where tab pIndex (1 to count) is drawn; empty outside.
  QRect tabRect(int32_t pIndex) const;
  bool scriptSelect(const QString& pItem) override;
  QSize sizeHint() const override;
  std::vector<Piece> drawnTexts() const override;

 Q_SIGNALS:
  void changed(const vix::Text& pId);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct Tab {
    Text caption;
    Text id;
    QRect rect;
  };
  void hPlace();
  void hSelect(int pIndex);

  std::vector<Tab> tabs_;
  int selected_ = -1;
  Text left_;
  Text right_;
  QRect leftRect_;
  QRect rightRect_;
};

}  // namespace vix
