#pragma once

#include <cstdint>

// The nine ANSI registry functions of advapi32 with the fixed-width types of the core. Key
// handles travel as 32 bits: Windows keeps registry handles and the predefined roots within 32
// bits on both bitnesses, and 64-bit Windows sign-extends them (HKEY_LOCAL_MACHINE, 0x80000002,
// is 0xFFFFFFFF80000002 there). Result codes and out-parameters pass through untouched; an
// out-handle that Windows does not write keeps the caller's value.
namespace Advapi32 {

int32_t RegOpenKeyExA(int32_t hKey, const char* lpSubKey, uint32_t ulOptions, uint32_t samDesired,
                      int32_t* phkResult);
int32_t RegCloseKey(int32_t hKey);
// lpSecurityAttributes points to a SECURITY_ATTRIBUTES in its 32-bit layout (12 bytes); a 64-bit
// build hands Windows the same fields in the native layout.
int32_t RegCreateKeyExA(int32_t hKey, const char* lpSubKey, uint32_t Reserved, const char* lpClass,
                        uint32_t dwOptions, uint32_t samDesired, const void* lpSecurityAttributes,
                        int32_t* phkResult, uint32_t* lpdwDisposition);
int32_t RegEnumKeyExA(int32_t hKey, uint32_t dwIndex, char* lpName, uint32_t* lpcchName,
                      uint32_t* lpReserved, char* lpClass, uint32_t* lpcchClass,
                      void* lpftLastWriteTime);
int32_t RegDeleteKeyA(int32_t hKey, const char* lpSubKey);
int32_t RegQueryValueExA(int32_t hKey, const char* lpValueName, uint32_t* lpReserved,
                         uint32_t* lpType, uint8_t* lpData, uint32_t* lpcbData);
int32_t RegSetValueExA(int32_t hKey, const char* lpValueName, uint32_t Reserved, uint32_t dwType,
                       const uint8_t* lpData, uint32_t cbData);
int32_t RegEnumValueA(int32_t hKey, uint32_t dwIndex, char* lpValueName, uint32_t* lpcchValueName,
                      uint32_t* lpReserved, uint32_t* lpType, uint8_t* lpData, uint32_t* lpcbData);
int32_t RegDeleteValueA(int32_t hKey, const char* lpValueName);

}  // namespace Advapi32
