#pragma once

#include <cstdint>
#include <string>

// Icons made from the program's pictures, kept for the whole run: a handle names the same
// picture until the program ends.
class Win32Icons {
 public:
  // The program's icon resource `name` at 32 x 32 pixels; 0 when there is none.
  static int32_t Load(const std::string& name);
};
