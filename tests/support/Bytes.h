#pragma once

#include <cstddef>
#include <string>

// The first `size` bytes at `text`, NULs included: registry data as it is stored.
inline std::string Bytes(const char* text, size_t size) {
  return std::string(text, size);
}
