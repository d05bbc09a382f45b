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

// Any paint shows the image as it is then, so one asked for covers every change until it
// comes. A hidden area is painted whole when it is shown.
void QtDrawableArea::Changed() {
  if (paintAsked_ || !isVisible()) return;
  paintAsked_ = true;
  update();
}

void QtDrawableArea::paintEvent(QPaintEvent* event) {
  paintAsked_ = false;
  const QRect dirty = event->rect();
  QPainter painter(this);
  painter.drawImage(dirty.topLeft(), surface_->Image(), dirty);
}
