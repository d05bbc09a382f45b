#pragma once

#include <cstdint>
#include <vector>

// The pixels of a drawing as last sent to the screen. A graph is drawn again whole at every
// tick, yet most of its pixels come out as they were: only those that differ need to be
// painted and carried to the display server.
class ShownPixels {
 public:
  struct Rect {
    int Left = 0, Top = 0, Width = 0, Height = 0;
    bool Empty() const { return Width <= 0 || Height <= 0; }
    bool operator==(const Rect&) const = default;
  };

  // The smallest rectangle that holds every pixel of `pixels` (width × height, rows without
  // padding) that differs from the ones kept, all of them when the size changed; the kept
  // pixels become these.
  Rect Update(const uint32_t* pixels, int width, int height);

 private:
  std::vector<uint32_t> shown_;
  int width_ = 0, height_ = 0;
};
