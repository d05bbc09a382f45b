#include "qt/forms/QtDrawableArea.h"

#include <QPaintEvent>
#include <QPainter>

#include "qt/forms/QtSurface.h"

QtDrawableArea::QtDrawableArea(QWidget& pictureBox, std::shared_ptr<QtSurface> surface)
    : QWidget(&pictureBox), surface_(std::move(surface)) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  surface_->OnChange([this] { Changed(); });
}

// The surface may outlive its picture box.
QtDrawableArea::~QtDrawableArea() {
  surface_->OnChange(nullptr);
}

// The drawing that changed the image goes on until the handler that makes it returns: what it
// changed is looked for after that, once for all its lines. A hidden area is painted whole when
// it is shown.
void QtDrawableArea::Changed() {
  if (presentAsked_ || !isVisible()) return;
  presentAsked_ = true;
  QMetaObject::invokeMethod(this, &QtDrawableArea::Present, Qt::QueuedConnection);
}

// The pixels kept are those asked to be painted, which any paint then shows or overtakes: a
// change made between the two is found by the next look.
void QtDrawableArea::Present() {
  presentAsked_ = false;
  const QImage& image = surface_->Image();
  const ShownPixels::Rect changed = shown_.Update(
      reinterpret_cast<const uint32_t*>(image.constBits()), image.width(), image.height());
  if (!changed.Empty()) update(changed.Left, changed.Top, changed.Width, changed.Height);
}

void QtDrawableArea::paintEvent(QPaintEvent* event) {
  const QRect dirty = event->rect();
  QPainter painter(this);
  painter.drawImage(dirty.topLeft(), surface_->Image(), dirty);
}
