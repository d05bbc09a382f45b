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
  std::snprintf(text, sizeof text, "%.0f", rounded);
  std::string out = text;
  // A negative value that rounds to zero keeps its sign, as the pattern formats the sign first.
  if (value < 0 && out == "0") out = "-0";
  return out;
}
