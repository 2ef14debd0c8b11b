/*
 * Implements the drop-down list and list box that the runtime's list members wrap, plus
 * findListItem, which both controls' scriptSelect use to pick an entry by text. Each control
 * raises clicked through a connection made in its constructor to the current-index change, so
 * setting the index from code raises it as a user click does. The drop-down list can draw its
 * chosen entry cut with "…"; textRoom gives the width the cut is made to, paintEvent draws with
 * it, and updateElidedTip keeps the tooltip in step on every index change, resize and switch of
 * the setting.
 */
#include "platform/forms/ListControls.h"

#include <QStyleOptionComboBox>
#include <QStylePainter>

#include "platform/runtime/Error.h"

namespace vix::forms {

// An exact match wins over an earlier case-insensitive one: for items "abc" and "ABC", "ABC" gives
// 1 and "Abc" gives 0.
int findListItem(const QStringList& items, const QString& text) {
  const int exact = static_cast<int>(items.indexOf(text));
  if (exact >= 0) return exact;
  for (int i = 0; i < items.size(); ++i) {
    if (items[i].compare(text, Qt::CaseInsensitive) == 0) return i;
  }
  return -1;
}

DropDownList::DropDownList(QWidget* parent) : QComboBox(parent) {
  setEditable(false);
  connect(this, &QComboBox::currentIndexChanged, this, [this] {
    // The tip is updated before clicked is raised, so a handler already sees the tooltip for the
    // new entry.
    updateElidedTip();
    Q_EMIT clicked();
  });
}

void DropDownList::setElideText(bool on) {
  elide_ = on;
  updateElidedTip();
  update();
}

int DropDownList::textRoom() const {
  QStyleOptionComboBox opt;
  initStyleOption(&opt);
  const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, this);
  // The style draws the text one pixel in from either side of the field.
  const int icon = currentIndex() >= 0 && !itemIcon(currentIndex()).isNull() ? iconSize().width() + 4 : 0;
  // A 100 px field with a 16 px item icon leaves 100 - 2 - 20 = 78 px; a field too narrow for the
  // margins gives 0, never a negative room.
  return std::max(0, field.width() - 2 - icon);
}

void DropDownList::updateElidedTip() {
  const QString text = currentText();
  const bool cut = elide_ && fontMetrics().horizontalAdvance(text) > textRoom();
  // A tooltip the program set stays; only the one naming a cut entry is ours to change.
  if (cut) {
    setToolTip(text);
    tipIsOurs_ = true;
  } else if (tipIsOurs_) {
    setToolTip(QString());
    tipIsOurs_ = false;
  }
}

void DropDownList::paintEvent(QPaintEvent* event) {
  if (!elide_) return QComboBox::paintEvent(event);
  QStylePainter painter(this);
  painter.setPen(palette().color(QPalette::Text));
  QStyleOptionComboBox opt;
  initStyleOption(&opt);
  // The frame and arrow are drawn as usual; only the label is drawn again with the cut text.
  painter.drawComplexControl(QStyle::CC_ComboBox, opt);
  opt.currentText = fontMetrics().elidedText(opt.currentText, Qt::ElideRight, textRoom());
  painter.drawControl(QStyle::CE_ComboBoxLabel, opt);
}

void DropDownList::resizeEvent(QResizeEvent* event) {
  QComboBox::resizeEvent(event);
  // A change of width can cut or uncut the chosen entry, so the tooltip is reconsidered after
  // every resize.
  updateElidedTip();
}

void DropDownList::setListIndex(int index) {
  if (index < -1 || index >= count()) vix::raise(err::kInvalidPropertyValue);
  setCurrentIndex(index);
}

bool DropDownList::scriptSelect(const QString& item) {
  QStringList items;
  for (int i = 0; i < count(); ++i) items << itemText(i);
  const int index = findListItem(items, item);
  // A disabled list refuses the choice just as an unmatched name does, and then nothing changes.
  if (index < 0 || !isEnabled()) return false;
  setCurrentIndex(index);
  return true;
}

ListBox::ListBox(QWidget* parent) : QListWidget(parent) {
  setSelectionMode(QAbstractItemView::SingleSelection);
  connect(this, &QListWidget::currentRowChanged, this, [this] { Q_EMIT clicked(); });
  connect(this, &QListWidget::itemDoubleClicked, this, [this] { Q_EMIT doubleClicked(); });
}

void ListBox::removeItem(int index) {
  if (index < 0 || index >= count()) vix::raise(err::kInvalidCall);
  // takeItem hands the item back without deleting it, so it is deleted here.
  delete takeItem(index);
}

void ListBox::setListIndex(int index) {
  if (index < -1 || index >= count()) vix::raise(err::kInvalidPropertyValue);
  setCurrentRow(index);
}

QString ListBox::listText(int index) const {
  const QListWidgetItem* it = item(index);
  return it ? it->text() : QString();
}

bool ListBox::scriptSelect(const QString& text) {
  QStringList items;
  for (int i = 0; i < count(); ++i) items << item(i)->text();
  const int index = findListItem(items, text);
  if (index < 0 || !isEnabled()) return false;
  setCurrentRow(index);
  return true;
}

void ListBox::focusInEvent(QFocusEvent* event) {
  QListWidget::focusInEvent(event);
  Q_EMIT gotFocus();
}

void ListBox::focusOutEvent(QFocusEvent* event) {
  QListWidget::focusOutEvent(event);
  Q_EMIT lostFocus();
}

}  // namespace vix::forms
