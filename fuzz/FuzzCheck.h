#pragma once

#include <cstdio>
#include <cstdlib>

// A broken invariant: says which and where, then aborts, so that libFuzzer keeps the input and
// the regression runner fails. Independent of NDEBUG.
#define FUZZ_CHECK(condition, ...)                                                             \
  do {                                                                                         \
    if (!(condition)) {                                                                        \
      std::fprintf(stderr, "%s:%d: invariant broken: %s\n  ", __FILE__, __LINE__, #condition); \
      std::fprintf(stderr, __VA_ARGS__);                                                       \
      std::fprintf(stderr, "\n");                                                              \
      std::abort();                                                                            \
    }                                                                                          \
  } while (false)
