/*
 * Works out a window position from the screen's bottom-right corner, then shifts it into the work
 * area, summing edges in 64 bits before narrowing.
 */
#include "monitor/WindowPlacement.h"

#include "runtime/Narrow.h"

namespace {

int64_t End(int64_t start, int64_t length) {
  return start + length;
}

}  // namespace

TwipsRect WindowPlacement::BottomRight(const Screen& screen, int32_t width, int32_t height,
                                       int32_t rightGap, int32_t bottomGap) {
  // A screen starting at 0 and 15000 wide, with width 3000 and gap 200, gives 11800.
  const int64_t left = End(screen.Left(), screen.Width()) - width - rightGap;
  const int64_t top = End(screen.Top(), screen.Height()) - height - bottomGap;
  return Inside(TwipsRect{Narrow<int32_t>(left), Narrow<int32_t>(top), width, height},
                screen.WorkArea());
}

TwipsRect WindowPlacement::Inside(const TwipsRect& rect, const TwipsRect& area) {
  if (area.Width <= 0 || area.Height <= 0) return rect;
  int64_t left = rect.Left, top = rect.Top;
  if (End(left, rect.Width) > End(area.Left, area.Width))
    left = End(area.Left, area.Width) - rect.Width;
  if (End(top, rect.Height) > End(area.Top, area.Height))
    top = End(area.Top, area.Height) - rect.Height;
  // The left and top checks come last so that they win when the rectangle is larger than the area.
  if (left < area.Left) left = area.Left;
  if (top < area.Top) top = area.Top;
  return TwipsRect{Narrow<int32_t>(left), Narrow<int32_t>(top), rect.Width, rect.Height};
}
