/*
 * Shows a file list model's names in a list view. An adapter model reads the names on demand, and
 * each change notice of the model resets the view. A new current row goes back to the model and
 * raises clicked(), and programmatic selection takes the same path.
 */
#include "platform/forms/FileListBox.h"

#include <QAbstractListModel>

#include "platform/forms/QtText.h"
#include "platform/runtime/Error.h"

namespace vix::forms {

// The view's rows are the model's names, converted only when a line is drawn.
class FileListBox::Names : public QAbstractListModel {
 public:
  Names(winpath::FileListModel& model, QObject* parent) : QAbstractListModel(parent), model_(model) {}
  int rowCount(const QModelIndex& parent) const override {
    // A flat list: only the invisible root has rows, and every real row has none.
    return parent.isValid() ? 0 : static_cast<int>(model_.names().size());
  }
  QVariant data(const QModelIndex& index, int role) const override {
    if (role != Qt::DisplayRole || !index.isValid()) return {};
    // The text is converted here, for each row the view asks for.
    return toQString(model_.names()[index.row()]);
  }
  // A reset with nothing in between makes the view drop its rows and read them all again.
  void reset() {
    beginResetModel();
    endResetModel();
  }

 private:
  winpath::FileListModel& model_;
};

FileListBox::FileListBox(QWidget* parent) : QListView(parent), names_(new Names(model_, this)) {
  setUniformItemSizes(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setModel(names_);
  // showing_ mutes the row handler while the view resets, so a row change caused by the reset is
  // neither sent back to the model nor raised as a click.
  model_.onChange([this] {
    showing_ = true;
    names_->reset();
    showing_ = false;
  });
  connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& current, const QModelIndex&) {
            if (showing_) return;
            try {
              // Having no current row sends -1. A row the model refuses raises no clicked().
              model_.setSelectedRow(current.isValid() ? current.row() : -1);
            } catch (const VixError&) {
              return;
            }
            Q_EMIT clicked();
          });
  connect(this, &QListView::doubleClicked, this, [this](const QModelIndex&) { Q_EMIT doubleClicked(); });
}

FileListBox::~FileListBox() = default;

QString FileListBox::path() const {
  return toQString(model_.path());
}

void FileListBox::setPath(const QString& path) {
  model_.setPath(toText(path));
}

QString FileListBox::pattern() const {
  return toQString(model_.pattern());
}

void FileListBox::setPattern(const QString& pattern) {
  model_.setPattern(toText(pattern));
}

QString FileListBox::fileName() const {
  return toQString(model_.selectedName());
}

int FileListBox::listCount() const {
  return static_cast<int>(model_.names().size());
}

int FileListBox::listIndex() const {
  return model_.selectedRow();
}

void FileListBox::setListIndex(int index) {
  // -1 clears the selection. For example, with three names, 2 selects the last and 3 raises the
  // invalid property value error.
  if (index < -1 || index >= listCount()) vix::raise(err::kInvalidPropertyValue, "FILE");
  // The current-row handler receives this change, so the model takes the row and clicked() is
  // raised.
  setCurrentIndex(index < 0 ? QModelIndex() : names_->index(index));
}

bool FileListBox::scriptSelect(const QString& item) {
  if (!isEnabled()) return false;
  const std::vector<Text>& names = model_.names();
  // An exact match anywhere wins over a case-insensitive one, so "a.txt" picks "a.txt" even when
  // "A.TXT" comes earlier.
  for (const Qt::CaseSensitivity cs : {Qt::CaseSensitive, Qt::CaseInsensitive}) {
    for (size_t i = 0; i < names.size(); ++i) {
      if (toQString(names[i]).compare(item, cs) != 0) continue;
      setListIndex(static_cast<int>(i));
      return true;
    }
  }
  return false;
}

}  // namespace vix::forms
