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

// Keeps a helper of the harness itself out of the coverage instrumentation, where a traced
// comparison per byte of long inputs would slow every run down.
#if defined(__clang__)
#define FUZZ_UNTRACED __attribute__((no_sanitize("coverage")))
#else
#define FUZZ_UNTRACED
#endif
