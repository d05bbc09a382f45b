/*
 * Converts between Qt colours and packed numbers with red in the lowest byte: 0x0000FF is pure
 * red. Alpha and the top byte are dropped.
 */
#include "qt/forms/QtColors.h"

QRgb QtColors::ToRgb(uint32_t color) {
  return qRgb(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
              static_cast<int>((color >> 16) & 0xFF));
}

QColor QtColors::ToQColor(uint32_t color) {
  return QColor(ToRgb(color));
}

uint32_t QtColors::FromQColor(const QColor& color) {
  return static_cast<uint32_t>(color.red()) | static_cast<uint32_t>(color.green()) << 8 |
         static_cast<uint32_t>(color.blue()) << 16;
}
