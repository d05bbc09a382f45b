#pragma once

#include <cstdint>
#include <functional>

#include "platform/Surface.h"

// The drawing of a picture box over a buffer of 32-bit pixels, rows of 0x??RRGGBB from the top,
// that a forms run time owns and shows: the scale modes, and lines and boxes in the current
// unit clipped to the buffer. The buffer keeps the drawing, so it persists whether AutoRedraw is
// on or off; the property is kept for its readers. Colours are 0x00BBGGRR.
class PixelSurface : public Surface {
 public:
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

  int Width() const { return width_; }
  int Height() const { return height_; }
  // The colour of one pixel; 0 outside.
  uint32_t PixelAt(int x, int y) const;
  // A position in pixels of the drawable area, in the current unit.
  void ToUnits(double px, double py, float& x, float& y) const;
  // Called after every change of the pixels.
  void OnChange(std::function<void()> changed) { changed_ = std::move(changed); }

 protected:
  // `opaque` is or-ed into every pixel written, for buffers whose top byte is alpha. The owner
  // fills its buffer with Cls once it exists.
  PixelSurface(int width, int height, int32_t borderStyle, uint32_t backColor,
               int32_t twipsPerPixelX, int32_t twipsPerPixelY, uint32_t opaque);
  // The buffer, width × height pixels without padding, as it is at the moment of the call.
  virtual uint32_t* Pixels() = 0;
  virtual const uint32_t* Pixels() const = 0;

 private:
  uint32_t ToPixel(uint32_t color) const;
  double UnitTwipsX() const;
  double UnitTwipsY() const;
  double PixelX(float x) const;
  double PixelY(float y) const;
  void DrawPixelLine(uint32_t* pixels, double x1, double y1, double x2, double y2,
                     uint32_t pixel) const;
  void Changed() const;

  int width_;
  int height_;
  int32_t borderStyle_;
  uint32_t backColor_;
  int32_t twipsPerPixelX_;
  int32_t twipsPerPixelY_;
  uint32_t opaque_;
  int32_t scaleMode_ = ScaleModes::vbTwips;
  bool autoRedraw_ = false;
  std::function<void()> changed_;
};
