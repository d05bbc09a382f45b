#pragma once

#include <QColor>
#include <cstdint>

// Colours cross the boundary as 0x00BBGGRR (red in the low byte); the top byte is ignored.
class QtColors {
 public:
  static QColor ToQColor(uint32_t color);
  static QRgb ToRgb(uint32_t color);
  static uint32_t FromQColor(const QColor& color);
};
