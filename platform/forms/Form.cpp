/*
 * Form is a QDialog with the runtime's border styles, start positions, Enter and Escape buttons,
 * and load, first-paint and unload hooks. Each change of the border or the system menu goes
 * through applyFlags, which rebuilds the window flags and, for a border that is not sizable, fixes
 * the size. load() runs onLoad at most once. placeForShowing centres the form once, and showEvent
 * centres it once more after the window is first shown. paintEvent raises onFirstPaint and
 * firstPainted only once. closeEvent asks onQueryUnload before it runs onUnload and emits
 * unloaded.
 */
#include "platform/forms/Form.h"

#include <algorithm>

#include <QAbstractButton>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>

#include "platform/forms/Application.h"
#include "platform/forms/Controls.h"
#include "platform/forms/DialogHost.h"
#include "platform/forms/Label.h"
#include "platform/forms/Twips.h"

namespace vix::forms {

namespace {
// A widget needs a Qt application before its base is built.
QWidget* afterApplication(QWidget* owner) {
  ensureApplication();
  return owner;
}
}  // namespace

// afterApplication runs as the argument of the QDialog base, so the application exists before the
// base is built.
Form::Form(const QString& name, QWidget* owner) : QDialog(afterApplication(owner)) {
  setObjectName(name);
  setAutoFillBackground(true);
  setSizeGripEnabled(false);
  // The program's icon, which a form that names its own replaces; only a window on a display
  // shows one.
  if (QGuiApplication::platformName() != QLatin1String("offscreen")) setWindowIcon(programIcon());
  applyFlags();
}

Form::~Form() = default;

void Form::applyFlags() {
  // CustomizeWindowHint turns off Qt's default title bar hints, so only the hints added below give
  // the window buttons.
  Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint;
  if (border_ == Border::None) {
    flags |= Qt::FramelessWindowHint;
  } else {
    flags |= Qt::WindowTitleHint;
    if (systemMenu_) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (systemMenu_ && border_ == Border::Sizable) flags |= Qt::WindowMinMaxButtonsHint;
  }
  setWindowFlags(flags);
  // A border other than Sizable pins the window to its current size.
  if (border_ != Border::Sizable) setFixedSize(size());
}

void Form::setBorder(Border border) {
  border_ = border;
  applyFlags();
}

void Form::setSystemMenu(bool on) {
  systemMenu_ = on;
  applyFlags();
}

void Form::setClientSize(int width, int height) {
  if (border_ == Border::Sizable) {
    resize(width, height);
  } else {
    setFixedSize(width, height);
  }
}

int Form::nonClientHeight() const {
  // Worked example: a frame 530 px high around a client area 500 px high gives 30.
  return frameGeometry().height() - geometry().height();
}

int Form::nonClientWidth() const {
  return frameGeometry().width() - geometry().width();
}

void Form::setClientSizeTwips(double width, double height) {
  setClientSize(pixelsFromTwips(width), pixelsFromTwips(height));
}

void Form::moveTwips(double left, double top) {
  move(pixelsFromTwips(left), pixelsFromTwips(top));
}

void Form::centreOnScreen() {
  QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  const QSize outer = frameGeometry().size();
  // Worked example: on an available area at (0,0) sized 1920×1080, an outer size of 400×300 moves
  // the window to (760, 390).
  move(area.x() + (area.width() - outer.width()) / 2, area.y() + (area.height() - outer.height()) / 2);
}

void Form::centreOnOwner() {
  // The owner is the top-level window of the parent. A form with no parent is centred on the
  // screen instead.
  QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
  if (!owner) {
    centreOnScreen();
    return;
  }
  const QRect area = owner->frameGeometry();
  const QSize outer = frameGeometry().size();
  move(area.x() + (area.width() - outer.width()) / 2, area.y() + (area.height() - outer.height()) / 2);
}

void Form::setDefaultButton(QAbstractButton* button) {
  // The old button may already be deleted, and then the QPointer gives null. Only a QPushButton
  // carries Qt's default flag; any other button is only stored.
  if (auto* old = qobject_cast<QPushButton*>(defaultButton_.data())) old->setDefault(false);
  defaultButton_ = button;
  if (auto* push = qobject_cast<QPushButton*>(button)) push->setDefault(true);
}

void Form::setCancelButton(QAbstractButton* button) {
  cancelButton_ = button;
}

void Form::load() {
  // loaded_ is set before onLoad, so a load() called from inside onLoad returns at once.
  if (loaded_) return;
  loaded_ = true;
  onLoad();
}

void Form::centre() {
  // With Manual, nothing is moved.
  if (startPosition_ == StartPosition::CentreScreen) centreOnScreen();
  if (startPosition_ == StartPosition::CentreOwner) centreOnOwner();
}

void Form::placeForShowing() {
  if (placed_) return;
  placed_ = true;
  centre();
}

void Form::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The frame's size is known only once the window is shown: centre again with it.
  if (!framed_ && placed_) {
    framed_ = true;
    centre();
  }
}

void Form::showModal() {
  load();
  // No placement is made here; the dialog host calls placeForShowing.
  currentDialogHost().run(*this);
}

void Form::showModeless() {
  load();
  placeForShowing();
  show();
}

void Form::unload() {
  // A nested unload, for example one made by onUnload during close(), sees the flag already set
  // and leaves it set. Only the outermost call clears it.
  const bool outer = !unloadingByCode_;
  unloadingByCode_ = true;
  close();
  if (outer) unloadingByCode_ = false;
}

QWidget* Form::control(const QString& name) const {
  return findControl(*this, name);
}

QStringList Form::labelTexts() const {
  // The labels are sorted by the counter set in Label's constructor, so the order does not rest on
  // the order findChildren returns.
  QList<Label*> labels = findChildren<Label*>();
  std::stable_sort(labels.begin(), labels.end(),
                   [](const Label* a, const Label* b) { return a->creationIndex() < b->creationIndex(); });
  QStringList texts;
  for (Label* label : labels) {
    // isVisibleTo(this) counts a label that would show with the form, even while the form itself
    // is hidden.
    if (label->isVisibleTo(this) && !label->text().isEmpty()) texts << label->text();
  }
  return texts;
}

namespace {
bool answers(QAbstractButton* button, QWidget* form) {
  return button && button->isVisibleTo(form) && button->isEnabled();
}
}  // namespace

void Form::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  // A key with Ctrl, Alt or Meta goes to QWidget's handler, not QDialog's, so QDialog's own Escape
  // and Enter handling is never reached.
  if (event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier)) {
    QWidget::keyPressEvent(event);
    return;
  }
  if (key == Qt::Key_Escape) {
    // The runtime's rule: only a visible, enabled cancel button answers Escape.
    if (answers(cancelButton_, this)) cancelButton_->click();
    // The key is accepted even when no button answers it, so it does not travel on to a parent.
    event->accept();
    return;
  }
  if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    auto* focused = qobject_cast<QAbstractButton*>(focusWidget());
    // A focused push button takes Enter ahead of the default button. A focused button of another
    // kind, such as a check box, falls through to the default button.
    if (answers(focused, this) && qobject_cast<QPushButton*>(focused)) {
      focused->click();
    } else if (answers(defaultButton_, this)) {
      defaultButton_->click();
    }
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

void Form::paintEvent(QPaintEvent* event) {
  QDialog::paintEvent(event);
  // The flag is set before onFirstPaint, so a repaint started from the hook does not run the hook
  // again.
  if (painted_) return;
  painted_ = true;
  onFirstPaint();
  Q_EMIT firstPainted();
}

void Form::closeEvent(QCloseEvent* event) {
  // A refusal ignores the event: the window stays open, and neither onUnload nor unloaded runs.
  if (!onQueryUnload()) {
    event->ignore();
    return;
  }
  onUnload();
  Q_EMIT unloaded();
  QDialog::closeEvent(event);
}

}  // namespace vix::forms
