#include "runtime/NumberFormat.h"

#include <cmath>
#include <cstdio>

std::string FormatDecimal(int64_t value) { return std::to_string(value); }

std::string FormatGrouped(int32_t value, std::string_view groupSeparator) {
  if (value == 0) return {};
  int64_t magnitude = value < 0 ? -int64_t{value} : int64_t{value};
  std::string digits = std::to_string(magnitude);
  std::string out = value < 0 ? "-" : "";
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += groupSeparator;
    out += digits[i];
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
