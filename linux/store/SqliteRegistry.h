#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "linux/store/SqliteDatabase.h"
#include "linux/store/SqliteFailure.h"
#include "linux/store/StoreFile.h"
#include "platform/Registry.h"

// The registry functions over one SQLite file (or a private in-memory database for ":memory:").
// Keys and values keep the case they were created with and are found case-insensitively;
// subkeys enumerate in name order, values in creation order. Every write is one transaction.
// A file this user may not write, or one in a directory that cannot hold its journal, is used
// read-only: reads work, write access is denied (5). The file itself is StoreFile's.
class SqliteRegistry : public RegistryApi {
 public:
  static constexpr int32_t ERROR_OUTOFMEMORY = SqliteFailure::ERROR_OUTOFMEMORY;
  static constexpr int32_t ERROR_DISK_FULL = SqliteFailure::ERROR_DISK_FULL;
  static constexpr int32_t ERROR_BADDB = SqliteFailure::ERROR_BADDB;
  static constexpr int32_t ERROR_REGISTRY_CORRUPT = SqliteFailure::ERROR_REGISTRY_CORRUPT;
  static constexpr int32_t ERROR_REGISTRY_IO_FAILED = SqliteFailure::ERROR_REGISTRY_IO_FAILED;

  // What Open gives: the store, or the code why it cannot be used.
  struct Opened {
    std::unique_ptr<SqliteRegistry> store;  // null when `error` is not 0
    int32_t error = 0;
    std::string movedAside;  // where a damaged file was moved, or empty
  };
  // The store at `path` (":memory:" a private one). Never throws.
  static Opened Open(const std::string& path);
  // A store without a file: roots close, and every other call on them answers `error`.
  static std::unique_ptr<SqliteRegistry> Refusing(int32_t error);

  // Open(path) in one object: a store that cannot be used never throws, every call then answers
  // with OpenResult().
  explicit SqliteRegistry(const std::string& path);
  ~SqliteRegistry() override;
  SqliteRegistry(const SqliteRegistry&) = delete;
  SqliteRegistry& operator=(const SqliteRegistry&) = delete;

  static std::string DefaultPath() { return StoreFile::DefaultPath(); }

  // 0 when the store is usable, else the code that every call answers with.
  int32_t OpenResult() const { return openResult_; }
  bool ReadOnly() const { return db_ != nullptr && db_->ReadOnly(); }
  // Where a damaged file was moved, or empty.
  const std::string& MovedAsidePath() const { return movedAside_; }

  // Makes the store answer as a fresh one does: no key below the roots, no value, no open
  // handle, handles numbered from the start again. Rows are never reused, so that a handle of
  // another process on the same file still finds its key gone. For a program that reuses one
  // store for many runs.
  int32_t Reset();

  int32_t RegOpenKeyExA(int32_t hKey, const char* lpSubKey, uint32_t ulOptions, uint32_t samDesired,
                        int32_t* phkResult) override;
  int32_t RegCloseKey(int32_t hKey) override;
  int32_t RegCreateKeyExA(int32_t hKey, const char* lpSubKey, uint32_t Reserved,
                          const char* lpClass, uint32_t dwOptions, uint32_t samDesired,
                          const void* lpSecurityAttributes, int32_t* phkResult,
                          uint32_t* lpdwDisposition) override;
  int32_t RegEnumKeyExA(int32_t hKey, uint32_t dwIndex, char* lpName, uint32_t* lpcchName,
                        uint32_t* lpReserved, char* lpClass, uint32_t* lpcchClass,
                        void* lpftLastWriteTime) override;
  int32_t RegDeleteKeyA(int32_t hKey, const char* lpSubKey) override;
  int32_t RegQueryValueExA(int32_t hKey, const char* lpValueName, uint32_t* lpReserved,
                           uint32_t* lpType, uint8_t* lpData, uint32_t* lpcbData) override;
  int32_t RegSetValueExA(int32_t hKey, const char* lpValueName, uint32_t Reserved, uint32_t dwType,
                         const uint8_t* lpData, uint32_t cbData) override;
  int32_t RegEnumValueA(int32_t hKey, uint32_t dwIndex, char* lpValueName, uint32_t* lpcchValueName,
                        uint32_t* lpReserved, uint32_t* lpType, uint8_t* lpData,
                        uint32_t* lpcbData) override;
  int32_t RegDeleteValueA(int32_t hKey, const char* lpValueName) override;

 private:
  // An open key: its row and the rights granted when it was opened.
  struct Key {
    int64_t id = 0;
    uint32_t access = 0;
  };
  // The names of a subkey path, in the caller's text.
  using Path = std::vector<std::string_view>;

  explicit SqliteRegistry(StoreFile::Opened file);

  template <class Body>
  int32_t OnKey(int32_t hKey, int32_t arguments, uint32_t rights, bool write, Body&& body);
  template <class Walk>
  int32_t OpenHandle(int32_t hKey, const char* lpSubKey, uint32_t samDesired, bool write,
                     int32_t* phkResult, Walk&& walk);

  // 0 and the key behind a handle; 6 for one that names no key. Touches nothing else.
  int32_t Lookup(int32_t hKey, Key& key) const;
  // Lookup, then the store's state.
  int32_t Resolve(int32_t hKey, Key& key) const;
  uint32_t Grant(uint32_t samDesired) const;
  int32_t NewHandle(int64_t id, uint32_t access);

  bool Exists(int64_t id);
  bool HasChildren(int64_t id);
  void RemoveKey(int64_t id);
  int32_t WalkTo(int64_t from, const Path& parts, int64_t& id);
  int64_t FindChild(int64_t parent, std::string_view name);
  int64_t AddChild(int64_t parent, std::string_view name, std::string_view keyClass);
  void Touch(int64_t id);

  std::unique_ptr<SqliteDatabase> db_;  // null when the store cannot be used
  int32_t openResult_ = 0;
  std::string movedAside_;
  std::unordered_map<int32_t, Key> handles_;
  int32_t nextHandle_;
};
