#pragma once

#include "platform/WindowPos.h"

// The platform's SetWindowPos over the real one.
class Win32WindowPos {
 public:
  static SetWindowPosFn Function();
};
