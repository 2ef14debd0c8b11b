/*
 * Shows a winpath::FolderListModel in a QListWidget and keeps the widget's current row and the
 * model's selected row in step in both directions. showModel rebuilds every item from the model's
 * rows and stores each row's depth under Qt::UserRole, which IndentDelegate reads to shift the
 * line right. The showing_ flag is set while one side writes to the other, so a row change on one
 * side is not echoed back to the side it came from. A double click and scriptSelect both select a
 * row and then open it, and each catches a VixError raised by the opening.
 */
#include "platform/forms/FolderListBox.h"

#include <QKeyEvent>
#include <QStyledItemDelegate>

#include "platform/forms/IconTheme.h"
#include "platform/forms/QtText.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/Trap.h"

namespace vix::forms {

namespace {

constexpr int kIndent = 8;  // pixels per level

// Lines drawn indented by their depth below the drive's root.
class IndentDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyleOptionViewItem shifted = option;
    // The depth comes from the Qt::UserRole value set in showModel: a row at depth 3 has its left
    // edge moved 3 × 8 = 24 px right, and the base class then draws the icon and text inside the
    // narrowed rect.
    shifted.rect.setLeft(option.rect.left() + kIndent * index.data(Qt::UserRole).toInt());
    QStyledItemDelegate::paint(painter, shifted, index);
  }
};

}  // namespace

FolderListBox::FolderListBox(QWidget* parent) : QListWidget(parent) {
  setUniformItemSizes(true);
  setItemDelegate(new IndentDelegate(this));
  setSelectionMode(QAbstractItemView::SingleSelection);
  showModel();
  // The items are rebuilt before changed() is emitted, so a handler of changed() already sees the
  // new rows in the widget.
  model_.onChange([this] {
    showModel();
    Q_EMIT changed();
  });
  model_.onSelect([this] {
    // The model's select callback and the widget's currentRowChanged would otherwise call each
    // other in turn; the flag stops the second call.
    if (showing_) return;
    showing_ = true;
    setCurrentRow(model_.selectedRow());
    showing_ = false;
  });
  connect(this, &QListWidget::currentRowChanged, this, [this](int row) {
    // The row is -1 when the widget has no current row, for example while clear() empties it. That
    // case and any row set from the model are not written back.
    if (showing_ || row < 0) return;
    showing_ = true;
    trap("forms", [&] { model_.setSelectedRow(row); });
    showing_ = false;
  });
  connect(this, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
    try {
      // The row is selected first because openSelected works on the model's selected row.
      model_.setSelectedRow(row(item));
      model_.openSelected();
    } catch (const VixError&) {
      // A folder that has gone since the list was read: the list shows what is there now.
      trap("forms", [&] { model_.refresh(); });
      // The items are rebuilt from the refreshed rows here because showModel is not called for
      // this path otherwise.
      showModel();
    }
  });
}

QString FolderListBox::path() const {
  return toQString(model_.path());
}

void FolderListBox::setPath(const QString& path) {
  model_.setPath(toText(path));
}

bool FolderListBox::scriptSelect(const QString& item) {
  if (!isEnabled()) return false;
  const std::vector<winpath::FolderRow>& rows = model_.rows();
  // All rows are tried with exact case before any row is tried without it. For rows "Docs" and
  // "docs" and the item "docs", pass 0 picks "docs" even when "Docs" comes first.
  for (int pass = 0; pass < 2; ++pass) {
    for (size_t i = 0; i < rows.size(); ++i) {
      const QString name = toQString(rows[i].name), full = toQString(rows[i].path);
      const Qt::CaseSensitivity cs = pass == 0 ? Qt::CaseSensitive : Qt::CaseInsensitive;
      if (name.compare(item, cs) != 0 && full.compare(item, cs) != 0) continue;
      try {
        model_.setSelectedRow(static_cast<int>(i));
        model_.openSelected();
        return true;
      } catch (const VixError&) {
        return false;
      }
    }
  }
  return false;
}

void FolderListBox::keyPressEvent(QKeyEvent* event) {
  const QString text = event->text();
  // Only a single character below 256 is raised. Text of several characters or above 255 raises
  // nothing, and the key still goes on to the list.
  if (text.size() == 1 && text[0].unicode() < 256) Q_EMIT keyPressed(text[0].unicode());
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    event->ignore();  // for the form's default button
    return;
  }
  QListWidget::keyPressEvent(event);
}

void FolderListBox::focusInEvent(QFocusEvent* event) {
  QListWidget::focusInEvent(event);
  Q_EMIT gotFocus();
}

void FolderListBox::focusOutEvent(QFocusEvent* event) {
  QListWidget::focusOutEvent(event);
  Q_EMIT lostFocus();
}

void FolderListBox::showModel() {
  // The flag stays set across clear(), the refill and setCurrentRow, so the currentRowChanged
  // signals they fire do not write rows back into the model.
  showing_ = true;
  clear();
  const QPixmap open = themeIcon(QStringLiteral("folder-open"), 16);
  const QPixmap closed = themeIcon(QStringLiteral("folder"), 16);
  for (const winpath::FolderRow& row : model_.rows()) {
    auto* item = new QListWidgetItem(row.open ? open : closed, toQString(row.name));
    item->setData(Qt::UserRole, row.depth);
    addItem(item);
  }
  setCurrentRow(model_.selectedRow());
  showing_ = false;
  update();
}

}  // namespace vix::forms
