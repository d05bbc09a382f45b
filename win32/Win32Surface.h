#pragma once

#include <cstdint>
#include <functional>

#include "platform/Surface.h"
#include "windows/Win32.h"

// The drawing of a picture box: a persistent bitmap of its client area, which the picture box
// copies to the screen whenever it paints, so the drawing survives hiding, showing and being
// covered whether AutoRedraw is on or off (the property is kept for its readers). The surface
// may outlive its picture box and then goes on drawing into its bitmap.
class Win32Surface : public Surface {
 public:
  Win32Surface(int width, int height, int32_t borderStyle, uint32_t backColor,
               int32_t twipsPerPixelX, int32_t twipsPerPixelY);
  ~Win32Surface() override;
  Win32Surface(const Win32Surface&) = delete;
  Win32Surface& operator=(const Win32Surface&) = delete;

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

  // The bitmap, selected into a memory device context, for copying to the screen.
  HDC Dc() const { return dc_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  // 0x00BBGGRR of one pixel; 0 outside.
  uint32_t PixelAt(int x, int y) const;
  // A position in pixels of the drawable area, in the current unit.
  void ToUnits(int px, int py, float& x, float& y) const;
  // Called after every change of the bitmap.
  void OnChange(std::function<void()> changed) { changed_ = std::move(changed); }

 private:
  double UnitTwipsX() const;
  double UnitTwipsY() const;
  double PixelX(float x) const;
  double PixelY(float y) const;
  void DrawPixelLine(double x1, double y1, double x2, double y2, uint32_t pixel);
  void Fill(uint32_t pixel);
  void Changed() const;

  int width_;
  int height_;
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ previous_ = nullptr;
  uint32_t* bits_ = nullptr;  // top-down rows of 0x00RRGGBB
  int32_t borderStyle_;
  uint32_t backColor_;
  int32_t twipsPerPixelX_;
  int32_t twipsPerPixelY_;
  int32_t scaleMode_ = ScaleModes::vbTwips;
  bool autoRedraw_ = false;
  std::function<void()> changed_;
};
