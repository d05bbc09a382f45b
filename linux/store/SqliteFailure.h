#pragma once

#include <cstdint>
#include <new>

// A failed SQLite call, carried up to the registry functions as a registry result code, and the
// codes beyond the ones in platform/Registry.h that the store answers with.
struct SqliteFailure {
  static constexpr int32_t ERROR_OUTOFMEMORY = 14;
  static constexpr int32_t ERROR_DISK_FULL = 112;
  static constexpr int32_t ERROR_BADDB = 1009;               // not a store of this program
  static constexpr int32_t ERROR_REGISTRY_CORRUPT = 1015;    // damaged file
  static constexpr int32_t ERROR_REGISTRY_IO_FAILED = 1016;  // file or directory unusable

  int32_t code;

  // The registry code for a SQLite result code.
  static int32_t CodeFor(int sqliteResult);
  // The registry code for an errno of a file or directory call.
  static int32_t CodeForErrno(int error);
  // Throws the failure for anything but SQLITE_OK.
  static void Check(int sqliteResult);
};

// Runs `body`, which returns a registry code; a failure thrown inside becomes its code, so that
// nothing passes the registry functions' boundary.
template <class Body>
int32_t Guarded(Body&& body) noexcept {
  try {
    return body();
  } catch (const SqliteFailure& failure) {
    return failure.code;
  } catch (const std::bad_alloc&) {
    return SqliteFailure::ERROR_OUTOFMEMORY;
  }
}
