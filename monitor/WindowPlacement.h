#pragma once

#include <cstdint>

#include "platform/Forms.h"

// Where the window stands when it is placed: at a corner of the primary screen, in that screen's
// own rectangle, and never under the taskbar or a panel.
class WindowPlacement {
 public:
  // The left and top edges (width and height as given) of an outer rectangle whose right edge is
  // `rightGap` twips inside the screen's right edge and whose bottom edge is `bottomGap` twips
  // above its bottom edge, moved just inside the work area wherever it would leave it.
  static TwipsRect BottomRight(const Screen& screen, int32_t width, int32_t height,
                               int32_t rightGap, int32_t bottomGap);
  // `rect` moved, not resized, just inside `area` on each side that it crosses; one larger than
  // the area keeps its top-left corner inside. An empty area moves nothing.
  static TwipsRect Inside(const TwipsRect& rect, const TwipsRect& area);
};
