#include "runtime/NumberFormat.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <iterator>

std::string FormatDecimal(int64_t value) {
  return std::to_string(value);
}

std::string FormatGrouped(int32_t value, std::string_view groupSeparator) {
  if (value == 0) return {};
  // The magnitude of INT32_MIN fits 32 bits only unsigned.
  const uint32_t magnitude =
      value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  char digits[10];
  const size_t count = static_cast<size_t>(
      std::to_chars(std::begin(digits), std::end(digits), magnitude).ptr - digits);
  const size_t separators = (count - 1) / 3;
  const size_t leading = count - 3 * separators;  // the first group's digits, one to three
  std::string out((value < 0 ? 1 : 0) + count + separators * groupSeparator.size(), '\0');
  char* at = out.data();
  if (value < 0) *at++ = '-';
  at = std::copy_n(digits, leading, at);
  for (const char* group = digits + leading; group < digits + count; group += 3) {
    at = std::copy(groupSeparator.begin(), groupSeparator.end(), at);
    at = std::copy_n(group, 3, at);
  }
  return out;
}

std::string FormatWhole(double value) {
  double rounded = std::round(value);  // halves away from zero
  char text[400];
  std::snprintf(text, sizeof text, "%.0f", std::fabs(rounded));
  // The sign is the value's: a negative value that rounds to zero keeps it, as the pattern
  // formats the sign first; a negative zero is no negative value and has none.
  return (value < 0 ? "-" : "") + std::string(text);
}
