#pragma once

#include <QPointF>
#include <cstdint>

#include "forms/TwipsScale.h"
#include "platform/Forms.h"
#include "qt/forms/ToolWindowFrame.h"

// The primary screen in twips, in the desktop's coordinates: its own rectangle (which need not
// start at 0, 0 where there are more screens) and the work area that panels leave on it, read
// whenever asked, as they change with the desktop. The twips scale is the logical DPI's when
// the run time starts; the same DPI scales the frame of a form's window.
class QtScreen : public Screen {
 public:
  QtScreen();

  int32_t Width() const override;
  int32_t Height() const override;
  int32_t TwipsPerPixelX() const override { return scale_.TwipsPerPixelX(); }
  int32_t TwipsPerPixelY() const override { return scale_.TwipsPerPixelY(); }
  int32_t Left() const override;
  int32_t Top() const override;
  TwipsRect WorkArea() const override;

  const TwipsScale& Scale() const { return scale_; }
  int PixelsX(int32_t twips) const { return scale_.PixelsX(twips); }
  int PixelsY(int32_t twips) const { return scale_.PixelsY(twips); }
  int32_t TwipsX(int pixels) const { return scale_.TwipsX(pixels); }
  int32_t TwipsY(int pixels) const { return scale_.TwipsY(pixels); }
  // The frame that Windows would give a form's window on this screen.
  const ToolWindowFrame& ToolFrame() const { return toolFrame_; }

 private:
  explicit QtScreen(QPointF dpi);

  TwipsScale scale_;
  ToolWindowFrame toolFrame_;
};
