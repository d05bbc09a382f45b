#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

// The code page of the ANSI text that the core holds in std::string. It is UTF-8 until the
// platform installs the system's own, once, at start-up before any text is converted: on
// Windows the A functions speak the system's code page, so the registry's values and the
// locale's separators arrive in it and the shell reads the tooltip in it.
class AnsiCodePage {
 public:
  using Decoder = std::u32string (*)(std::string_view ansi);
  using Encoder = std::string (*)(std::u32string_view text);

  static void Install(Decoder decode, Encoder encode);

  static std::u32string ToUnicode(std::string_view ansi);
  // As much of `text` in the code page as `out` holds, never half a character: the bytes
  // written.
  static size_t FromUnicode(std::u32string_view text, std::span<char> out);
};
