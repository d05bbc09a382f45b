#pragma once

#include <cstdint>
#include <limits>
#include <type_traits>
#include <utility>

#include "runtime/RuntimeError.h"

// Checked conversion to a narrower integer: a value that does not fit is an overflow error (6),
// never a silent wrap.
template <class To, class From>
To Narrow(From value) {
  static_assert(std::is_integral_v<To>);
  if constexpr (std::is_floating_point_v<From>) {
    if (!(value >= static_cast<From>(std::numeric_limits<To>::min()) &&
          value <= static_cast<From>(std::numeric_limits<To>::max())))
      Raise(ErrorNumber::Overflow);
  } else {
    if (!std::in_range<To>(value)) Raise(ErrorNumber::Overflow);
  }
  return static_cast<To>(value);
}

// Checked arithmetic in a narrow type: the exact result must fit, as in the language run time.
template <class T>
T CheckedAdd(T a, T b) {
  return Narrow<T>(static_cast<int64_t>(a) + static_cast<int64_t>(b));
}

template <class T>
T CheckedSub(T a, T b) {
  return Narrow<T>(static_cast<int64_t>(a) - static_cast<int64_t>(b));
}

template <class T>
T CheckedMul(T a, T b) {
  return Narrow<T>(static_cast<int64_t>(a) * static_cast<int64_t>(b));
}

// Two's complement arithmetic on 32 bits, for totals and differences that must wrap by design.
inline int32_t WrappingAdd(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

inline int32_t WrappingSub(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
