#include "platform/forms/ListControls.h"

#include "platform/runtime/Error.h"

namespace vix::forms {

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
  connect(this, &QComboBox::currentIndexChanged, this, [this] { Q_EMIT clicked(); });
}

void DropDownList::setListIndex(int index) {
  if (index < -1 || index >= count()) vix::raise(err::kInvalidPropertyValue);
  setCurrentIndex(index);
}

bool DropDownList::scriptSelect(const QString& item) {
  QStringList items;
  for (int i = 0; i < count(); ++i) items << itemText(i);
  const int index = findListItem(items, item);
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
