#pragma once

#include <QImage>
#include <QPointF>
#include <cstdint>

#include "forms/PixelSurface.h"

// The drawing of a picture box: a persistent image of its drawable area, which the picture box
// shows whenever it paints. A widget cannot draw outside its paint event, so the drawing goes
// into the image. The surface may outlive its picture box: it then goes on drawing into its
// image.
class QtSurface : public PixelSurface {
 public:
  QtSurface(QSize pixels, int32_t borderStyle, uint32_t backColor, int32_t twipsPerPixelX,
            int32_t twipsPerPixelY);

  const QImage& Image() const { return image_; }
  // A position in pixels of the drawable area, in the current unit.
  QPointF ToUnits(QPointF pixels) const;

 protected:
  uint32_t* Pixels() override;
  const uint32_t* Pixels() const override;

 private:
  QImage image_;
};
