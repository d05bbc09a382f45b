#pragma once

#include <cstdint>

#include "platform/Registry.h"

// The predefined roots of the store and the rows of its key table that stand for them: the row
// of a root is fixed by its handle, so that a store needs no lookup to find one.
struct SqliteRegistryRoot {
  int32_t handle;
  const char* name;

  static constexpr int64_t RowOf(int32_t handle) {
    return static_cast<int64_t>(static_cast<uint32_t>(handle) - 0x80000000u) + 1;
  }
  static bool IsRoot(int32_t handle);
  static bool IsRootRow(int64_t row);
};

inline constexpr SqliteRegistryRoot kSqliteRegistryRoots[] = {
    {Registry::HKEY_CLASSES_ROOT, "HKEY_CLASSES_ROOT"},
    {Registry::HKEY_CURRENT_USER, "HKEY_CURRENT_USER"},
    {Registry::HKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE"},
    {Registry::HKEY_USERS, "HKEY_USERS"},
    {Registry::HKEY_CURRENT_CONFIG, "HKEY_CURRENT_CONFIG"},
};

inline bool SqliteRegistryRoot::IsRoot(int32_t handle) {
  for (const SqliteRegistryRoot& root : kSqliteRegistryRoots)
    if (root.handle == handle) return true;
  return false;
}

inline bool SqliteRegistryRoot::IsRootRow(int64_t row) {
  for (const SqliteRegistryRoot& root : kSqliteRegistryRoots)
    if (RowOf(root.handle) == row) return true;
  return false;
}
