// The number patterns against independent references: "###,###,###,###" must give back the
// number once its separators are taken out, in groups of three; "####0" must agree with a
// rounding done on the exact decimal expansion of the value.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "FuzzInput.h"
#include "runtime/NumberFormat.h"

namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// The separators locales use, or any text of the input that holds no digit and no minus sign
// (with those the number could not be read back).
std::string Separator(FuzzInput& in) {
  static const char* const kLocales[] = {",", ".", " ", "\xC2\xA0", "'", "\xE2\x80\xAF", ""};
  uint8_t selector = in.Byte();
  if (selector < std::size(kLocales)) return kLocales[selector];
  std::string text = in.Text(4);
  std::string out;
  for (char c : text)
    if (!IsDigit(c) && c != '-') out += c;
  return out;
}

void CheckGrouped(int32_t value, const std::string& separator) {
  std::string text = FormatGrouped(value, separator);
  if (value == 0) {
    FUZZ_CHECK(text.empty(), "0 gives \"%s\"", text.c_str());
    return;
  }
  // Take it apart: sign, then groups of digits between separators.
  size_t at = 0;
  std::string digits;
  if (value < 0) {
    FUZZ_CHECK(text.rfind('-', 0) == 0, "%d gives \"%s\"", value, text.c_str());
    at = 1;
  }
  std::vector<std::string> groups(1);
  while (at < text.size()) {
    if (!separator.empty() && text.compare(at, separator.size(), separator) == 0) {
      groups.emplace_back();
      at += separator.size();
    } else {
      FUZZ_CHECK(IsDigit(text[at]), "%d gives \"%s\"", value, text.c_str());
      groups.back() += text[at++];
    }
  }
  for (size_t g = 0; g < groups.size(); ++g) {
    size_t n = groups[g].size();
    bool fits = g == 0 ? (n >= 1 && n <= 3) : n == 3;
    if (separator.empty()) fits = n >= 1;
    FUZZ_CHECK(fits, "%d gives \"%s\": group %zu has %zu digits", value, text.c_str(), g, n);
    digits += groups[g];
  }
  std::string expected = std::to_string(value < 0 ? -int64_t{value} : int64_t{value});
  FUZZ_CHECK(digits == expected, "%d gives \"%s\"", value, text.c_str());
}

// Adds one to a string of decimal digits.
std::string Increment(std::string digits) {
  for (size_t i = digits.size(); i-- > 0;) {
    if (digits[i] != '9') {
      ++digits[i];
      return digits;
    }
    digits[i] = '0';
  }
  return "1" + digits;
}

// Halves away from zero, decided on the exact decimal expansion (a double has at most 1074
// fractional digits, so this precision prints it without rounding).
std::string ExpectedWhole(double value) {
  static char text[2000];
  std::snprintf(text, sizeof text, "%.1100f", std::fabs(value));
  std::string s = text;
  size_t dot = s.find('.');
  std::string whole = s.substr(0, dot);
  if (s[dot + 1] >= '5') whole = Increment(whole);
  return (value < 0 ? "-" : "") + whole;
}

void CheckWhole(double value) {
  if (!std::isfinite(value)) {
    FormatWhole(value);  // no number to compare with; it must only not fail
    return;
  }
  std::string text = FormatWhole(value);
  std::string expected = ExpectedWhole(value);
  FUZZ_CHECK(text == expected, "%.17g gives \"%s\", expected \"%s\"", value, text.c_str(),
             expected.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  int32_t value = in.Take<int32_t>();
  double real = in.Take<double>();
  CheckGrouped(value, Separator(in));
  CheckWhole(real);
  // The monitor's own inputs: speeds in bit/s shown in megabits, and exact halves.
  CheckWhole(value / 1000000.0);
  CheckWhole(value / 2.0);
  return 0;
}
