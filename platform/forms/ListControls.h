// The drop-down list (a combo box that only chooses) and the list box, with the runtime's
// list members: items numbered from 0, the chosen index (-1 for none), and a click event
// raised whenever the chosen index changes, also when the program sets it.
//
// Use: list->addItem(u"All(*.*)"); list->setListIndex(0) raises clicked(); read
// listIndex()/itemText(i)/listCount().
#pragma once

#include <QComboBox>
#include <QListWidget>

#include "platform/forms/ScriptControl.h"

namespace vix::forms {

class DropDownList : public QComboBox, public ScriptControl {
  Q_OBJECT

 public:
  explicit DropDownList(QWidget* parent = nullptr);

  int listCount() const { return count(); }
  int listIndex() const { return currentIndex(); }
  void setListIndex(int index);  // -1 chooses nothing; error 380 outside the list
  QString listText(int index) const { return itemText(index); }

  bool scriptSelect(const QString& item) override;

  // A list of a fixed width that cannot hold a long entry shows it cut with "…" and the whole
  // entry as its tooltip; the field's room for the text, in pixels.
  void setElideText(bool on);
  bool elidesText() const { return elide_; }
  int textRoom() const;

 Q_SIGNALS:
  void clicked();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void updateElidedTip();

  bool elide_ = false;
  bool tipIsOurs_ = false;
};

class ListBox : public QListWidget, public ScriptControl {
  Q_OBJECT

 public:
  explicit ListBox(QWidget* parent = nullptr);

  void addItem(const QString& text) { QListWidget::addItem(text); }
  void removeItem(int index);
  int listCount() const { return count(); }
  int listIndex() const { return currentRow(); }
  void setListIndex(int index);  // -1 chooses nothing; error 380 outside the list
  QString listText(int index) const;

  bool scriptSelect(const QString& item) override;

 Q_SIGNALS:
  void clicked();
  void doubleClicked();
  void gotFocus();
  void lostFocus();

 protected:
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
};

// The index of the item with exactly that text, else of the first one equal without regard
// to case; -1 when there is none.
int findListItem(const QStringList& items, const QString& text);

}  // namespace vix::forms
