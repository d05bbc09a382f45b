#pragma once

#include <map>
#include <string>
#include <utility>

#include "platform/Forms.h"
#include "windows/Win32.h"

// The fonts of the controls, made once per name and size and kept for the run. An empty name
// or size is the window's default font, "MS Sans Serif" 8 pt.
class Win32Fonts {
 public:
  Win32Fonts() = default;
  ~Win32Fonts();
  Win32Fonts(const Win32Fonts&) = delete;
  Win32Fonts& operator=(const Win32Fonts&) = delete;

  HFONT Font(const FontSpec& wanted);

 private:
  std::map<std::pair<std::string, float>, HFONT> fonts_;
};
