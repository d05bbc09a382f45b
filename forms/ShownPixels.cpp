/*
 * Grows one bounding rectangle around the differences row by row and copies over just the rows
 * that differ, so the next call compares against this drawing.
 */
#include "forms/ShownPixels.h"

#include <algorithm>
#include <cstring>

ShownPixels::Rect ShownPixels::Update(const uint32_t* pixels, int width, int height) {
  width = std::max(0, width);
  height = std::max(0, height);
  const size_t w = static_cast<size_t>(width);
  const size_t count = w * static_cast<size_t>(height);
  // The first drawing that isn't empty also lands here, as the kept size starts at 0 × 0.
  if (width != width_ || height != height_) {
    shown_.assign(pixels, pixels + count);
    width_ = width;
    height_ = height;
    return {0, 0, width, height};
  }
  // The bounds start inverted, so the first differing row sets all four; bottom stays -1 if none
  // differs.
  int left = width, right = -1, top = height, bottom = -1;
  for (int y = 0; y < height; ++y) {
    const uint32_t* now = pixels + y * w;
    uint32_t* was = shown_.data() + y * w;
    if (std::memcmp(now, was, w * sizeof *now) == 0) continue;
    // A row is looked into from either end only as far as it can widen what was found so far.
    int x = 0;
    while (x < left && now[x] == was[x]) ++x;
    int end = width - 1;
    while (end > right && now[end] == was[end]) --end;
    left = std::min(left, x);
    right = std::max(right, end);
    top = std::min(top, y);
    bottom = y;
    std::memcpy(was, now, w * sizeof *now);
  }
  if (bottom < 0) return {};
  // Both edges are inclusive: columns 3 to 7 give a width of 7 - 3 + 1 = 5.
  return {left, top, right - left + 1, bottom - top + 1};
}
