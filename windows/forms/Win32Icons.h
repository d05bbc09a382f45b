#pragma once

#include <cstdint>
#include <string>

// Icons made from the program's pictures, kept for the whole run: a handle names the same
// picture until the program ends.
class Win32Icons {
 public:
  // The program's icon resource `name` at 32 x 32 pixels; 0 when there is none.
  static int32_t Load(const std::string& name);
  // The picture of `handle` at the size the notification area draws (the system's small icon),
  // taken from the resource's image of that size instead of scaled down by the shell; `handle`
  // itself where it is none of Load's or that size cannot be made.
  static int32_t ForNotificationArea(int32_t handle);
};
