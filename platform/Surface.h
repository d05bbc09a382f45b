#pragma once

#include <cstdint>

// The picture box that the line graph draws on. Colours are 0x00BBGGRR. ScaleMode 3 is pixels,
// 1 twips. Coordinates are in the current unit; whatever falls outside the drawable area is
// clipped. With AutoRedraw on, drawing persists in the surface's own image.
class Surface {
 public:
  virtual ~Surface() = default;
  virtual bool AutoRedraw() const = 0;
  virtual void AutoRedraw(bool on) = 0;
  virtual void Cls() = 0;
  virtual int32_t BorderStyle() const = 0;
  virtual int32_t ScaleMode() const = 0;
  virtual void ScaleMode(int32_t mode) = 0;
  virtual uint32_t BackColor() const = 0;
  virtual void BackColor(uint32_t color) = 0;
  virtual float ScaleWidth() const = 0;
  virtual float ScaleHeight() const = 0;
  virtual void Line(float x1, float y1, float x2, float y2, uint32_t color) = 0;
  virtual void Box(float x1, float y1, float x2, float y2, uint32_t color) = 0;
};

namespace ScaleModes {
constexpr int32_t vbTwips = 1;
constexpr int32_t vbPixels = 3;
}  // namespace ScaleModes
