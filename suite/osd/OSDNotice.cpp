/*
 * Builds and shows one notice window. The constructor sets up a frameless, always-on-top tool
 * window that is never activated, with a single wrapping white label on dark grey and a
 * single-shot close timer. showNotice sizes the window, places it in the lower right corner of the
 * primary screen, shows it and starts the timer. When the window closes, by its timer or by the
 * engine, closeEvent stops the timer and emits closed, and WA_DeleteOnClose then deletes it.
 */
#include "suite/osd/OSDNotice.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QScreen>

#include <algorithm>
#include <cstdint>

#include "platform/forms/Controls.h"

namespace vix {

namespace {

constexpr int kMargin = 24;  // pixels from the screen's edges
constexpr int kMinimumWidth = 220;
constexpr int kMaximumWidth = 480;

}  // namespace

OSDNotice::OSDNotice(const QString& pText, int32_t pKind, int32_t pSeconds)
    : QWidget(nullptr,
              Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus),
      lab_Text(new QLabel(pText, this)),
      kind_(pKind) {
  setObjectName(QStringLiteral("frm_OSDNotice"));
  forms::nameControl(*lab_Text, QStringLiteral("lab_Text"));
  setAttribute(Qt::WA_ShowWithoutActivating);
  // The window deletes itself on close; the engine keeps only a QPointer to it, which then reads
  // null.
  setAttribute(Qt::WA_DeleteOnClose);
  setFocusPolicy(Qt::NoFocus);
  forms::setBackColor(*this, QColor(0x30, 0x30, 0x30));
  forms::setForeColor(*lab_Text, QColor(0xff, 0xff, 0xff));
  QFont font = lab_Text->font();
  font.setPointSizeF(font.pointSizeF() * 1.25);
  lab_Text->setFont(font);
  lab_Text->setWordWrap(true);
  // The 32 is the left and right layout margins of 16 each, so the whole window stays between 220
  // and 480 pixels wide.
  lab_Text->setMinimumWidth(kMinimumWidth - 32);
  lab_Text->setMaximumWidth(kMaximumWidth - 32);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(16, 12, 16, 12);
  layout->addWidget(lab_Text);
  tmr_Close.setSingleShot(true);
  // Seconds beyond the timer's range stay as long as the timer can count.
  if (pSeconds > 0)
    tmr_Close.setInterval(static_cast<int>(std::min<int64_t>(int64_t{pSeconds} * 1000, INT32_MAX)));
  connect(&tmr_Close, &QTimer::timeout, this, &QWidget::close);
}

void OSDNotice::hPlace() {
  adjustSize();
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  // QRect::right() and bottom() are the last pixel inside the area, hence the +1: the window ends
  // exactly kMargin pixels from the available area's edges.
  move(area.right() - width() - kMargin + 1, area.bottom() - height() - kMargin + 1);
}

void OSDNotice::showNotice() {
  hPlace();
  show();
  if (tmr_Close.interval() > 0) tmr_Close.start();
}

void OSDNotice::closeEvent(QCloseEvent* pEvent) {
  tmr_Close.stop();
  QWidget::closeEvent(pEvent);
  // closed is emitted on every close, by timer or by close() from the engine, after the timer has
  // been stopped.
  Q_EMIT closed();
}

}  // namespace vix
