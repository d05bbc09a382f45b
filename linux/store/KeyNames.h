#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// How the store names keys and values: the longest names Windows allows, and the folded form
// under which a name is found, upper-cased as Windows compares names (ASCII letters meet their
// other case, every other byte is itself).
namespace KeyNames {

inline constexpr size_t kMaxKeyName = 255;
inline constexpr size_t kMaxValueName = 16383;

inline std::string Fold(std::string_view name) {
  std::string folded(name);
  for (char& c : folded)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - ('a' - 'A'));
  return folded;
}

}  // namespace KeyNames
