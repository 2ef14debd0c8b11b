#include "suite/vixdraw/DrawSurface.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include "platform/forms/PictureBox.h"

namespace vix {

// Paints the canvas into the window in place of the window's own painting.
class DrawSurface::Shower : public QObject {
 public:
  Shower(QWidget* pWindow, const QImage& pCanvas) : window_(pWindow), canvas_(pCanvas) {
    pWindow->installEventFilter(this);
  }
  ~Shower() override {
    if (window_) {
      window_->removeEventFilter(this);
      window_->update();
    }
  }
  bool eventFilter(QObject* pWatched, QEvent* pEvent) override {
    if (pWatched != window_ || pEvent->type() != QEvent::Paint) return false;
    QPainter painter(window_);
    painter.drawImage(0, 0, canvas_);
    return true;
  }

 private:
  QPointer<QWidget> window_;
  const QImage& canvas_;
};

DrawSurface::DrawSurface() = default;

DrawSurface::~DrawSurface() = default;

void DrawSurface::bind(QWidget* pWindow) {
  if (pWindow == window_) return;
  shower_.reset();
  canvas_ = QImage();
  window_ = pWindow;
  intoBox_ = qobject_cast<forms::PictureBox*>(pWindow) != nullptr;
}

void DrawSurface::hFitCanvas() {
  const QSize size = window_->size().expandedTo(QSize(1, 1));
  if (canvas_.size() == size) return;
  QImage fresh(size, QImage::Format_RGB32);
  fresh.fill(window_->palette().color(window_->backgroundRole()));
  if (!canvas_.isNull()) {
    QPainter p(&fresh);
    p.drawImage(0, 0, canvas_);
  }
  canvas_ = std::move(fresh);
}

QImage* DrawSurface::target() {
  if (!window_) return nullptr;
  if (intoBox_) return &static_cast<forms::PictureBox*>(window_.data())->image();
  hFitCanvas();
  return &canvas_;
}

void DrawSurface::hPrepare(QPainter& pPainter) const {
  pPainter.setRenderHint(QPainter::Antialiasing, smoothing >= 2);
  pPainter.setRenderHint(QPainter::SmoothPixmapTransform, interpolation >= 2);
}

namespace {

QPen qpen(const DrawPen& pPen) {
  QPen pen(pPen.color().qcolor());
  pen.setWidthF(pPen.width());
  pen.setCapStyle(Qt::RoundCap);
  pen.setJoinStyle(Qt::RoundJoin);
  return pen;
}

QBrush qbrush(const DrawBrush& pBrush) {
  return pBrush.fills() ? QBrush(pBrush.color().qcolor()) : QBrush(Qt::NoBrush);
}

}  // namespace

void DrawSurface::backColor(const DrawColor& pColor) {
  if (QImage* image = target()) image->fill(pColor.qcolor());
}

void DrawSurface::drawImage(const DrawImage& pImage, int32_t pOption) {
  QImage* image = target();
  const QImage& source = pImage.image();
  if (!image || source.isNull()) return;
  QPainter p(image);
  hPrepare(p);
  if (pOption != 1) {
    p.drawImage(0, 0, source);
    return;
  }
  QSizeF fitted = QSizeF(source.size()).scaled(QSizeF(image->size()), Qt::KeepAspectRatio);
  const QPointF at((image->width() - fitted.width()) / 2, (image->height() - fitted.height()) / 2);
  p.drawImage(QRectF(at, fitted), source);
}

void DrawSurface::ellipse(const DrawRect& pRect, const DrawBrush& pBrush, const DrawPen& pPen) {
  QImage* image = target();
  if (!image) return;
  QPainter p(image);
  hPrepare(p);
  p.setPen(qpen(pPen));
  p.setBrush(qbrush(pBrush));
  p.drawEllipse(pRect.qrect());
}

void DrawSurface::rectangle(const DrawRect& pRect, const DrawBrush& pBrush, const DrawPen& pPen) {
  QImage* image = target();
  if (!image) return;
  QPainter p(image);
  hPrepare(p);
  p.setPen(qpen(pPen));
  p.setBrush(qbrush(pBrush));
  p.drawRect(pRect.qrect());
}

void DrawSurface::path(const DrawPath& pPath, const DrawPen& pPen, const DrawBrush& pBrush) {
  QImage* image = target();
  if (!image || pPath.count() == 0) return;
  QPolygonF polygon;
  for (const DrawPoint& pt : pPath.points()) polygon << QPointF(pt.x, pt.y);
  QPainter p(image);
  hPrepare(p);
  if (pBrush.fills() && polygon.size() > 2) {
    p.setPen(Qt::NoPen);
    p.setBrush(qbrush(pBrush));
    p.drawPolygon(polygon);
  }
  p.setPen(qpen(pPen));
  p.setBrush(Qt::NoBrush);
  // A single point (a click without a move) still leaves a dot of the pen's width.
  if (polygon.size() == 1)
    p.drawPoint(polygon.front());
  else
    p.drawPolyline(polygon);
}

void DrawSurface::flush() {
  if (!window_) return;
  if (intoBox_) {
    static_cast<forms::PictureBox*>(window_.data())->refresh();
    return;
  }
  hFitCanvas();
  if (!shower_) shower_ = std::make_unique<Shower>(window_, canvas_);
  window_->update();
}

}  // namespace vix
