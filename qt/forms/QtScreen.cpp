/*
 * Converts between twips and pixels with a ratio for each axis, worked out once from the primary
 * screen's logical DPI. The screen's size is read afresh at each call, while the ratios stay as
 * constructed.
 */
#include "qt/forms/QtScreen.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <cmath>

#include "runtime/Narrow.h"

namespace {

constexpr double kTwipsPerInch = 1440;
constexpr int32_t kDefaultTwipsPerPixel = 15;  // 96 DPI, where no screen can be asked

int32_t TwipsPerPixel(double dpi) {
  // Written as a negation so that NaN takes the default too, as does the 0 that stands for no
  // screen.
  if (!(dpi > 0)) return kDefaultTwipsPerPixel;
  // 96 DPI gives 15 and 144 gives 10. The minimum of 1 keeps the later divisions from dividing by
  // zero.
  return std::max<int32_t>(1, static_cast<int32_t>(std::lround(kTwipsPerInch / dpi)));
}

// C++ division rounds towards zero, so a negative remainder needs one step down: -20 twips at 15
// per pixel give -2, not -1.
int FloorDiv(int32_t twips, int32_t perPixel) {
  int32_t q = twips / perPixel;
  if (twips % perPixel != 0 && twips < 0) --q;
  return q;
}

// None where no screen can be asked.
QPointF LogicalDpi() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? QPointF(screen->logicalDotsPerInchX(), screen->logicalDotsPerInchY()) : QPointF();
}

QSize ScreenPixels() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->geometry().size() : QSize();
}

}  // namespace

QtScreen::QtScreen() : QtScreen(LogicalDpi()) {}

QtScreen::QtScreen(QPointF dpi)
    : twipsPerPixelX_(TwipsPerPixel(dpi.x())),
      twipsPerPixelY_(TwipsPerPixel(dpi.y())),
      toolFrame_(dpi.x(), dpi.y()) {}

int32_t QtScreen::Width() const {
  return TwipsX(ScreenPixels().width());
}
int32_t QtScreen::Height() const {
  return TwipsY(ScreenPixels().height());
}

int QtScreen::PixelsX(int32_t twips) const {
  return FloorDiv(twips, twipsPerPixelX_);
}
int QtScreen::PixelsY(int32_t twips) const {
  return FloorDiv(twips, twipsPerPixelY_);
}
int32_t QtScreen::TwipsX(int pixels) const {
  return CheckedMul<int32_t>(pixels, twipsPerPixelX_);
}
int32_t QtScreen::TwipsY(int pixels) const {
  return CheckedMul<int32_t>(pixels, twipsPerPixelY_);
}
