#pragma once

#include <cstddef>
#include <cstdint>

// Icons made from the program's pictures, kept for the whole run: a handle names the same
// picture until the program ends.
class Win32Icons {
 public:
  // An icon of 32 x 32 pixels from a PNG picture or an icon resource's image; 0 when the bytes
  // are no picture.
  static int32_t FromImage(const uint8_t* bytes, size_t size);
};
