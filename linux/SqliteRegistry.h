#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/Registry.h"

struct sqlite3;
struct sqlite3_stmt;

// The registry functions over one SQLite file (or a private in-memory database for ":memory:").
// Keys and values keep the case they were created with and are found case-insensitively;
// subkeys enumerate in name order, values in creation order. Every write is one transaction.
// A store that cannot be used (a directory that cannot be made, a damaged or foreign file, no
// rights) never throws: every call then answers with OpenResult(). A file this user may not
// write, or one in a directory that cannot hold its journal, is used read-only: reads work,
// write access is denied (5).
class SqliteRegistry : public RegistryApi {
 public:
  // Codes beyond the ones in platform/Registry.h that the store answers with.
  static constexpr int32_t ERROR_OUTOFMEMORY = 14;
  static constexpr int32_t ERROR_BADDB = 1009;               // not a store of this program
  static constexpr int32_t ERROR_REGISTRY_CORRUPT = 1015;    // damaged file
  static constexpr int32_t ERROR_REGISTRY_IO_FAILED = 1016;  // file or directory unusable

  explicit SqliteRegistry(const std::string& path);
  ~SqliteRegistry() override;
  SqliteRegistry(const SqliteRegistry&) = delete;
  SqliteRegistry& operator=(const SqliteRegistry&) = delete;

  // $WIREWATCH_REGISTRY when set, else ${XDG_DATA_HOME:-$HOME/.local/share}/wirewatch/
  // registry.sqlite3; empty when no home directory can be found.
  static std::string DefaultPath();

  // 0 when the store is usable, else the code that every call answers with.
  int32_t OpenResult() const { return openResult_; }
  bool ReadOnly() const { return readOnly_; }
  // Where a damaged file was moved, or empty.
  const std::string& MovedAsidePath() const { return movedAside_; }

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
  class Statement;
  class Transaction;

  int32_t Open(const std::string& path);
  int32_t OpenFile(const std::string& path);
  void Configure();
  int32_t CheckIntegrity(const std::string& path);
  int32_t InitializeSchema();

  // 0 and the key behind a handle; 6 for one that names no key. Touches nothing else.
  int32_t Lookup(int32_t hKey, Key& key) const;
  // Lookup, then the store's state.
  int32_t Resolve(int32_t hKey, Key& key);
  bool Exists(int64_t id);
  bool HasChildren(int64_t id);
  void RemoveKey(int64_t id);
  uint32_t Grant(uint32_t samDesired) const;
  int32_t NewHandle(int64_t id, uint32_t access);
  int32_t WalkTo(int64_t from, const std::vector<std::string>& parts, int64_t& id);
  int64_t FindChild(int64_t parent, std::string_view name);
  int64_t AddChild(int64_t parent, std::string_view name, std::string_view keyClass);
  void Touch(int64_t id);
  sqlite3_stmt* Prepared(const char* sql);

  sqlite3* db_ = nullptr;
  int32_t openResult_ = 0;
  bool readOnly_ = false;
  std::string movedAside_;
  std::unordered_map<int32_t, Key> handles_;
  int32_t nextHandle_;
  std::unordered_map<const char*, sqlite3_stmt*> statements_;
};
