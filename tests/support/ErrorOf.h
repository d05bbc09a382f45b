#pragma once

#include <cstdint>

#include "runtime/RuntimeError.h"

// The number of the run-time error that `statement` raises, or 0 when it raises none.
inline int32_t ErrorOf(auto&& statement) {
  try {
    statement();
  } catch (const RuntimeError& e) {
    return e.Number();
  }
  return 0;
}
