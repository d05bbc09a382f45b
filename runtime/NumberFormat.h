#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// "###,###,###,###": the whole number with `groupSeparator` between groups of three digits, a
// leading minus sign when negative, and an empty text for 0.
std::string FormatGrouped(int32_t value, std::string_view groupSeparator);
std::string FormatGrouped(uint64_t value, std::string_view groupSeparator);

// "####0": at least one digit, no grouping, rounded to the nearest whole number with halves
// away from zero, a minus sign when negative.
std::string FormatWhole(double value);

// Plain decimal text: digits, a leading minus sign when negative.
std::string FormatDecimal(int64_t value);
