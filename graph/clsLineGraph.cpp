#include "graph/clsLineGraph.h"

#include <cmath>
#include <limits>

#include "runtime/Narrow.h"
#include "runtime/RuntimeError.h"

namespace {

constexpr int32_t kSamples = 100;
constexpr int16_t kGridColumns = 20;
constexpr int16_t kGridRows = 10;
// Samples are drawn this many pixels right of their slot, so that the first one is visible.
constexpr int16_t kLineOffset = 2;

// Coordinates travel as doubles and reach the surface as singles. A value that is not a finite
// single is a floating-point fault, as it is in the language run time.
float Single(double value) {
  if (!(std::fabs(value) <= std::numeric_limits<float>::max())) Raise(ErrorNumber::Overflow);
  return static_cast<float>(value);
}

double Extent(float value) {
  if (!std::isfinite(value)) Raise(ErrorNumber::Overflow);
  return value;
}

// The call holds its own references, so the objects outlive it whatever the owner does meanwhile.
template <class T>
std::shared_ptr<T> Required(std::shared_ptr<T> object) {
  if (!object) Raise(ErrorNumber::ObjectVariableNotSet);
  return object;
}

}  // namespace

void clsLineGraph::Draw() noexcept {
  // Stop mode: the first failure ends the call; what was drawn stays on the surface.
  try {
    DrawSteps();
  } catch (...) {
  }
}

void clsLineGraph::DrawSteps() {
  auto picture = Required(mPictureBox);
  Surface& pic = *picture;
  if (!pic.AutoRedraw()) pic.AutoRedraw(true);
  pic.Cls();
  int16_t s = Narrow<int16_t>(pic.BorderStyle());
  if (pic.ScaleMode() != ScaleModes::vbPixels) pic.ScaleMode(ScaleModes::vbPixels);
  if (pic.BackColor() != mPicBackground) pic.BackColor(mPicBackground);

  DrawBorder(pic, s);
  if (mGridVisible) DrawGrid(pic);

  auto data = Required(mDataCollection);
  if (data->Count() <= 0) return;
  DrawLine(pic, *data);
}

void clsLineGraph::DrawBorder(Surface& pic, int16_t s) const {
  int16_t b = mBorderSize;
  if (b <= 0) return;
  // The loop counter is a 16-bit integer too: stepping it past 32767 is an overflow.
  for (int16_t i = 0; i <= b; i = CheckedAdd<int16_t>(i, 1)) {
    int16_t inset = CheckedAdd<int16_t>(i, s);
    pic.Box(i, i, Single(Extent(pic.ScaleWidth()) - inset),
            Single(Extent(pic.ScaleHeight()) - inset), mBorderColor);
  }
}

void clsLineGraph::DrawGrid(Surface& pic) const {
  double b = mBorderSize;
  double plotWidth = Plotted(pic.ScaleWidth());
  double plotHeight = Plotted(pic.ScaleHeight());
  for (int16_t k = 1; k <= kGridColumns; ++k)
    pic.Box(Single(b), Single(b), Single(plotWidth / kGridColumns * k), Single(plotHeight),
            mGridColor);
  for (int16_t k = 1; k <= kGridRows; ++k)
    pic.Box(Single(b), Single(b), Single(plotWidth), Single(plotHeight / kGridRows * k),
            mGridColor);
}

void clsLineGraph::DrawLine(Surface& pic, Collection<int32_t>& data) const {
  double plotWidth = Plotted(pic.ScaleWidth());
  double plotHeight = Plotted(pic.ScaleHeight());
  double yStep = plotHeight / kSamples;
  double xStep = plotWidth / kSamples;

  while (data.Count() > kSamples) data.Remove(1);

  double b = mBorderSize;
  double lastX = CheckedAdd<int16_t>(mBorderSize, kLineOffset);
  double lastY = plotHeight - data.Item(1) * yStep;
  // Always the full width: with fewer samples, reading the first missing one ends the call.
  for (int32_t i = 1; i <= kSamples; ++i) {
    double x = plotWidth - (kSamples + 1 - i) * xStep + kLineOffset;
    double y = plotHeight - data.Item(i) * yStep;
    if (x < b) x = b;
    if (y < b) y = b;
    pic.Line(Single(lastX), Single(lastY), Single(x), Single(y), mPicForeground);
    lastX = x;
    lastY = y;
  }
}

// W' or H': a drawable extent less twice the border, the double border in 16-bit arithmetic.
double clsLineGraph::Plotted(float extent) const {
  return Extent(extent) - static_cast<float>(CheckedMul<int16_t>(mBorderSize, 2));
}
