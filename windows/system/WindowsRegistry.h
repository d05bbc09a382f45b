/*
 * Declares the registry calls as overrides of RegistryApi, so code written against that interface
 * can work on the live registry; a key from an open or create call goes to the other calls as hKey
 * and ends at RegCloseKey.
 */
#pragma once

#include "platform/Registry.h"

// The registry of the running Windows system, through advapi32's ANSI functions: every result
// code, size and out-parameter is Windows' own. Text is in the system's ANSI code page.
class WindowsRegistry : public RegistryApi {
 public:
  // Success is a result of 0, not a positive handle: in a signed 32-bit value, predefined roots
  // such as HKEY_LOCAL_MACHINE (0x80000002) are negative.
  int32_t RegOpenKeyExA(int32_t hKey, const char* lpSubKey, uint32_t ulOptions, uint32_t samDesired,
                        int32_t* phkResult) override;
  int32_t RegCloseKey(int32_t hKey) override;
  int32_t RegCreateKeyExA(int32_t hKey, const char* lpSubKey, uint32_t Reserved,
                          const char* lpClass, uint32_t dwOptions, uint32_t samDesired,
                          const void* lpSecurityAttributes, int32_t* phkResult,
                          uint32_t* lpdwDisposition) override;
  // lpcchName must be reset before each call, since it goes in as the buffer size and comes back
  // as the length without the terminator: "Run" needs at least 4 in and gives 3 out.
  int32_t RegEnumKeyExA(int32_t hKey, uint32_t dwIndex, char* lpName, uint32_t* lpcchName,
                        uint32_t* lpReserved, char* lpClass, uint32_t* lpcchClass,
                        void* lpftLastWriteTime) override;
  // A key that still has subkeys is refused, so a tree has to be deleted from the leaves up.
  int32_t RegDeleteKeyA(int32_t hKey, const char* lpSubKey) override;
  int32_t RegQueryValueExA(int32_t hKey, const char* lpValueName, uint32_t* lpReserved,
                           uint32_t* lpType, uint8_t* lpData, uint32_t* lpcbData) override;
  // For string types cbData includes the terminator, so "abc" is 4 bytes.
  int32_t RegSetValueExA(int32_t hKey, const char* lpValueName, uint32_t Reserved, uint32_t dwType,
                         const uint8_t* lpData, uint32_t cbData) override;
  int32_t RegEnumValueA(int32_t hKey, uint32_t dwIndex, char* lpValueName, uint32_t* lpcchValueName,
                        uint32_t* lpReserved, uint32_t* lpType, uint8_t* lpData,
                        uint32_t* lpcbData) override;
  int32_t RegDeleteValueA(int32_t hKey, const char* lpValueName) override;
};
