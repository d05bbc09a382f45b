#include "qt/forms/QtSurface.h"

namespace {

constexpr uint32_t kOpaque = 0xFF000000;  // Format_RGB32 keeps its top byte at 0xFF

}  // namespace

QtSurface::QtSurface(QSize pixels, int32_t borderStyle, uint32_t backColor, int32_t twipsPerPixelX,
                     int32_t twipsPerPixelY)
    : PixelSurface(pixels.width(), pixels.height(), borderStyle, backColor, twipsPerPixelX,
                   twipsPerPixelY, kOpaque),
      image_(pixels.expandedTo(QSize(0, 0)), QImage::Format_RGB32) {
  Cls();
}

QPointF QtSurface::ToUnits(QPointF pixels) const {
  float x = 0, y = 0;
  PixelSurface::ToUnits(pixels.x(), pixels.y(), x, y);
  return QPointF(x, y);
}

// Rows of Format_RGB32 are whole 32-bit words, so they follow each other without padding.
// bits() detaches the image from any copy taken of it before the pixels change.
uint32_t* QtSurface::Pixels() {
  return reinterpret_cast<uint32_t*>(image_.bits());
}
const uint32_t* QtSurface::Pixels() const {
  return reinterpret_cast<const uint32_t*>(image_.constBits());
}
