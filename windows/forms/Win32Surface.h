#pragma once

#include <cstdint>

#include "forms/PixelSurface.h"
#include "windows/Win32.h"

// The drawing of a picture box: a persistent bitmap of its client area, which the picture box
// copies to the screen whenever it paints, so the drawing survives hiding, showing and being
// covered. The surface may outlive its picture box and then goes on drawing into its bitmap.
class Win32Surface : public PixelSurface {
 public:
  Win32Surface(int width, int height, int32_t borderStyle, uint32_t backColor,
               int32_t twipsPerPixelX, int32_t twipsPerPixelY);
  ~Win32Surface() override;
  Win32Surface(const Win32Surface&) = delete;
  Win32Surface& operator=(const Win32Surface&) = delete;

  // The bitmap, selected into a memory device context, for copying to the screen.
  HDC Dc() const { return dc_; }

 protected:
  uint32_t* Pixels() override;
  const uint32_t* Pixels() const override;

 private:
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ previous_ = nullptr;
  uint32_t* bits_ = nullptr;  // top-down rows of 0x00RRGGBB
};
