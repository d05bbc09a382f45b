#include "windows/system/WindowsRegistry.h"

#include "windows/system/Advapi32.h"

int32_t WindowsRegistry::RegOpenKeyExA(int32_t hKey, const char* lpSubKey, uint32_t ulOptions,
                                       uint32_t samDesired, int32_t* phkResult) {
  return Advapi32::RegOpenKeyExA(hKey, lpSubKey, ulOptions, samDesired, phkResult);
}

int32_t WindowsRegistry::RegCloseKey(int32_t hKey) {
  return Advapi32::RegCloseKey(hKey);
}

int32_t WindowsRegistry::RegCreateKeyExA(int32_t hKey, const char* lpSubKey, uint32_t Reserved,
                                         const char* lpClass, uint32_t dwOptions,
                                         uint32_t samDesired, const void* lpSecurityAttributes,
                                         int32_t* phkResult, uint32_t* lpdwDisposition) {
  return Advapi32::RegCreateKeyExA(hKey, lpSubKey, Reserved, lpClass, dwOptions, samDesired,
                                   lpSecurityAttributes, phkResult, lpdwDisposition);
}

int32_t WindowsRegistry::RegEnumKeyExA(int32_t hKey, uint32_t dwIndex, char* lpName,
                                       uint32_t* lpcchName, uint32_t* lpReserved, char* lpClass,
                                       uint32_t* lpcchClass, void* lpftLastWriteTime) {
  return Advapi32::RegEnumKeyExA(hKey, dwIndex, lpName, lpcchName, lpReserved, lpClass, lpcchClass,
                                 lpftLastWriteTime);
}

int32_t WindowsRegistry::RegDeleteKeyA(int32_t hKey, const char* lpSubKey) {
  return Advapi32::RegDeleteKeyA(hKey, lpSubKey);
}

int32_t WindowsRegistry::RegQueryValueExA(int32_t hKey, const char* lpValueName,
                                          uint32_t* lpReserved, uint32_t* lpType, uint8_t* lpData,
                                          uint32_t* lpcbData) {
  return Advapi32::RegQueryValueExA(hKey, lpValueName, lpReserved, lpType, lpData, lpcbData);
}

int32_t WindowsRegistry::RegSetValueExA(int32_t hKey, const char* lpValueName, uint32_t Reserved,
                                        uint32_t dwType, const uint8_t* lpData, uint32_t cbData) {
  return Advapi32::RegSetValueExA(hKey, lpValueName, Reserved, dwType, lpData, cbData);
}

int32_t WindowsRegistry::RegEnumValueA(int32_t hKey, uint32_t dwIndex, char* lpValueName,
                                       uint32_t* lpcchValueName, uint32_t* lpReserved,
                                       uint32_t* lpType, uint8_t* lpData, uint32_t* lpcbData) {
  return Advapi32::RegEnumValueA(hKey, dwIndex, lpValueName, lpcchValueName, lpReserved, lpType,
                                 lpData, lpcbData);
}

int32_t WindowsRegistry::RegDeleteValueA(int32_t hKey, const char* lpValueName) {
  return Advapi32::RegDeleteValueA(hKey, lpValueName);
}
