/*
 * Declares the registry as an abstract interface in fixed-width types, so that callers can work
 * with Windows' own registry or a substitute without including <windows.h>. Calls report failure
 * by their returned code, not by an exception, and deliver results through pointers. A key is
 * opened or created first, its handle serves the query, set, enumerate and delete calls, and
 * RegCloseKey ends its use. The Registry namespace supplies the matching root handles, codes,
 * types and access masks.
 */
#pragma once

// Names here are macros of <windows.h>: this header and windows/Win32.h never meet in one file.
#if defined(_WINDOWS_) || defined(WIREWATCH_WIN32_H)
#error "platform/Registry.h and <windows.h> do not go in one file: see windows/Win32.h"
#endif
// Leaves a mark that a header included later can test; the check above only catches the opposite
// order of inclusion.
#define WIREWATCH_CLASHES_WITH_WINDOWS_H 1

#include <cstdint>

// The ANSI registry functions, with the Windows result codes and out-parameter behaviour
// (sizes, NUL handling, ERROR_MORE_DATA 234, ERROR_NO_MORE_ITEMS 259).
class RegistryApi {
 public:
  virtual ~RegistryApi() = default;
  // On success *phkResult receives a handle that the caller must release with RegCloseKey.
  virtual int32_t RegOpenKeyExA(int32_t hKey, const char* lpSubKey, uint32_t ulOptions,
                                uint32_t samDesired, int32_t* phkResult) = 0;
  virtual int32_t RegCloseKey(int32_t hKey) = 0;
  virtual int32_t RegCreateKeyExA(int32_t hKey, const char* lpSubKey, uint32_t Reserved,
                                  const char* lpClass, uint32_t dwOptions, uint32_t samDesired,
                                  const void* lpSecurityAttributes, int32_t* phkResult,
                                  uint32_t* lpdwDisposition) = 0;
  // Enumeration starts at index 0 and counts up until ERROR_NO_MORE_ITEMS. Deleting subkeys during
  // the walk shifts the later indexes.
  virtual int32_t RegEnumKeyExA(int32_t hKey, uint32_t dwIndex, char* lpName, uint32_t* lpcchName,
                                uint32_t* lpReserved, char* lpClass, uint32_t* lpcchClass,
                                void* lpftLastWriteTime) = 0;
  virtual int32_t RegDeleteKeyA(int32_t hKey, const char* lpSubKey) = 0;
  // With a null lpData the call reports the size in *lpcbData, so a caller can ask for the size,
  // allocate, then ask again for the data.
  virtual int32_t RegQueryValueExA(int32_t hKey, const char* lpValueName, uint32_t* lpReserved,
                                   uint32_t* lpType, uint8_t* lpData, uint32_t* lpcbData) = 0;
  // cbData counts bytes, and for REG_SZ it includes the closing NUL: "abc" is 4.
  virtual int32_t RegSetValueExA(int32_t hKey, const char* lpValueName, uint32_t Reserved,
                                 uint32_t dwType, const uint8_t* lpData, uint32_t cbData) = 0;
  virtual int32_t RegEnumValueA(int32_t hKey, uint32_t dwIndex, char* lpValueName,
                                uint32_t* lpcchValueName, uint32_t* lpReserved, uint32_t* lpType,
                                uint8_t* lpData, uint32_t* lpcbData) = 0;
  virtual int32_t RegDeleteValueA(int32_t hKey, const char* lpValueName) = 0;
};

namespace Registry {

// The root handles have their top bit set, so they are negative as int32_t: 0x80000002 is
// -2147483646. A test such as hKey > 0 would reject them.
constexpr int32_t HKEY_CLASSES_ROOT = static_cast<int32_t>(0x80000000u);
constexpr int32_t HKEY_CURRENT_USER = static_cast<int32_t>(0x80000001u);
constexpr int32_t HKEY_LOCAL_MACHINE = static_cast<int32_t>(0x80000002u);
constexpr int32_t HKEY_USERS = static_cast<int32_t>(0x80000003u);
constexpr int32_t HKEY_CURRENT_CONFIG = static_cast<int32_t>(0x80000005u);

constexpr int32_t ERROR_SUCCESS = 0;
constexpr int32_t ERROR_FILE_NOT_FOUND = 2;
constexpr int32_t ERROR_ACCESS_DENIED = 5;
constexpr int32_t ERROR_INVALID_HANDLE = 6;
constexpr int32_t ERROR_INVALID_PARAMETER = 87;
constexpr int32_t ERROR_BAD_PATHNAME = 161;
constexpr int32_t ERROR_MORE_DATA = 234;
constexpr int32_t ERROR_NO_MORE_ITEMS = 259;
constexpr int32_t ERROR_KEY_DELETED = 1018;

constexpr uint32_t REG_NONE = 0;
constexpr uint32_t REG_SZ = 1;
constexpr uint32_t REG_EXPAND_SZ = 2;
constexpr uint32_t REG_BINARY = 3;
constexpr uint32_t REG_DWORD = 4;

constexpr uint32_t KEY_QUERY_VALUE = 0x0001;
constexpr uint32_t KEY_SET_VALUE = 0x0002;
constexpr uint32_t KEY_CREATE_SUB_KEY = 0x0004;
constexpr uint32_t KEY_ENUMERATE_SUB_KEYS = 0x0008;
// Combined masks: 0x20019 contains the query bit 0x0001 and the enumerate bit 0x0008, but not the
// set-value bit 0x0002.
constexpr uint32_t KEY_READ = 0x20019;
constexpr uint32_t KEY_WRITE = 0x20006;
constexpr uint32_t KEY_ALL_ACCESS = 0xF003F;

constexpr uint32_t REG_OPTION_NON_VOLATILE = 0;
constexpr uint32_t REG_CREATED_NEW_KEY = 1;
constexpr uint32_t REG_OPENED_EXISTING_KEY = 2;

// SECURITY_ATTRIBUTES in its 32-bit layout.
struct SecurityAttributes {
  uint32_t nLength;
  // A pointer in 32-bit form, held as a plain number to keep the structure at 12 bytes.
  uint32_t lpSecurityDescriptor;
  int32_t bInheritHandle;
};

// FILETIME
struct FileTime {
  uint32_t dwLowDateTime;
  uint32_t dwHighDateTime;
};

}  // namespace Registry
