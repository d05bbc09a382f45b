#pragma once

#include <QPointF>
#include <cstdint>

#include "platform/Forms.h"
#include "qt/forms/ToolWindowFrame.h"

// The primary screen in twips. A pixel is 1440 / logical DPI twips, fixed when the run time
// starts, so that lengths converted once convert the same way all run long; the same DPI scales
// the frame of a form's window.
class QtScreen : public Screen {
 public:
  QtScreen();

  int32_t Width() const override;
  int32_t Height() const override;
  int32_t TwipsPerPixelX() const override { return twipsPerPixelX_; }
  int32_t TwipsPerPixelY() const override { return twipsPerPixelY_; }

  // Twips to pixels round down, so that a length never grows in the conversion.
  int PixelsX(int32_t twips) const;
  int PixelsY(int32_t twips) const;
  int32_t TwipsX(int pixels) const;
  int32_t TwipsY(int pixels) const;
  // The frame that Windows would give a form's window on this screen.
  const ToolWindowFrame& ToolFrame() const { return toolFrame_; }

 private:
  explicit QtScreen(QPointF dpi);

  int32_t twipsPerPixelX_;
  int32_t twipsPerPixelY_;
  ToolWindowFrame toolFrame_;
};
