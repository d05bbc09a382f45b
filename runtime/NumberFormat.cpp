#include "runtime/NumberFormat.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <iterator>

std::string FormatDecimal(int64_t value) {
  return std::to_string(value);
}

namespace {

std::string Grouped(bool negative, uint64_t magnitude, std::string_view groupSeparator) {
  if (magnitude == 0) return {};
  char digits[20];
  const size_t count = static_cast<size_t>(
      std::to_chars(std::begin(digits), std::end(digits), magnitude).ptr - digits);
  const size_t separators = (count - 1) / 3;
  std::string out((negative ? 1 : 0) + count + separators * groupSeparator.size(), '\0');
  // Byte by byte: the pieces are a few bytes each, too short to be worth a call to copy them.
  char* at = out.data();
  if (negative) *at++ = '-';
  size_t groupLeft = count - 3 * separators;  // the first group has one to three digits
  for (size_t i = 0; i < count; ++i) {
    if (groupLeft == 0) {
      for (char c : groupSeparator) *at++ = c;
      groupLeft = 3;
    }
    *at++ = digits[i];
    --groupLeft;
  }
  return out;
}

}  // namespace

std::string FormatGrouped(int32_t value, std::string_view groupSeparator) {
  // The magnitude of INT32_MIN fits 32 bits only unsigned.
  const uint32_t magnitude =
      value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  return Grouped(value < 0, magnitude, groupSeparator);
}

std::string FormatGrouped(uint64_t value, std::string_view groupSeparator) {
  return Grouped(false, value, groupSeparator);
}

std::string FormatWhole(double value) {
  double rounded = std::round(value);  // halves away from zero
  char text[400];
  std::snprintf(text, sizeof text, "%.0f", std::fabs(rounded));
  // The sign is the value's: a negative value that rounds to zero keeps it, as the pattern
  // formats the sign first; a negative zero is no negative value and has none.
  return (value < 0 ? "-" : "") + std::string(text);
}
