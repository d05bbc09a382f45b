#pragma once

#include <QImage>
#include <QPointF>
#include <cstdint>
#include <functional>

#include "platform/Surface.h"

// The drawing of a picture box: a persistent image of its drawable area, which the picture box
// shows whenever it paints. A widget cannot draw outside its paint event, so drawing persists
// whether AutoRedraw is on or off; the property is kept for its readers. The surface may
// outlive its picture box: it then goes on drawing into its image.
class QtSurface : public Surface {
 public:
  QtSurface(QSize pixels, int32_t borderStyle, uint32_t backColor, int32_t twipsPerPixelX,
            int32_t twipsPerPixelY);

  bool AutoRedraw() const override { return autoRedraw_; }
  void AutoRedraw(bool on) override { autoRedraw_ = on; }
  void Cls() override;
  int32_t BorderStyle() const override { return borderStyle_; }
  int32_t ScaleMode() const override { return scaleMode_; }
  void ScaleMode(int32_t mode) override;
  uint32_t BackColor() const override { return backColor_; }
  void BackColor(uint32_t color) override;
  float ScaleWidth() const override;
  float ScaleHeight() const override;
  // A 1-pixel solid line with both end points, over what is there.
  void Line(float x1, float y1, float x2, float y2, uint32_t color) override;
  // The outline of the rectangle with corners (x1, y1) and (x2, y2), both edges included.
  void Box(float x1, float y1, float x2, float y2, uint32_t color) override;

  const QImage& Image() const { return image_; }
  // A position in pixels of the drawable area, in the current unit.
  QPointF ToUnits(QPointF pixels) const;
  // Called after every change of the image.
  void OnChange(std::function<void()> changed) { changed_ = std::move(changed); }

 private:
  double UnitTwipsX() const;
  double UnitTwipsY() const;
  double PixelX(float x) const;
  double PixelY(float y) const;
  void DrawPixelLine(double x1, double y1, double x2, double y2, QRgb rgb);
  void Changed() const;

  QImage image_;
  int32_t borderStyle_;
  uint32_t backColor_;
  int32_t twipsPerPixelX_;
  int32_t twipsPerPixelY_;
  int32_t scaleMode_ = ScaleModes::vbTwips;
  bool autoRedraw_ = false;
  std::function<void()> changed_;
};
