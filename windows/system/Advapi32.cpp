#include "windows/system/Advapi32.h"

#include <cstring>

#include "windows/Win32.h"

static_assert(sizeof(DWORD) == sizeof(uint32_t) && sizeof(LONG) == sizeof(int32_t));

namespace {

HKEY Key(int32_t hKey) {
  return reinterpret_cast<HKEY>(static_cast<intptr_t>(hKey));
}

// Runs `call` with a native out-handle that starts as the caller's value, and hands back what
// Windows left in it.
template <typename Call>
LONG WithKeyOut(int32_t* phkResult, Call call) {
  if (!phkResult) return call(nullptr);
  HKEY native = Key(*phkResult);
  LONG result = call(&native);
  *phkResult = static_cast<int32_t>(reinterpret_cast<intptr_t>(native));
  return result;
}

DWORD* Dword(uint32_t* p) {
  return reinterpret_cast<DWORD*>(p);
}

struct SecurityAttributes32 {
  uint32_t nLength;
  uint32_t lpSecurityDescriptor;
  int32_t bInheritHandle;
};

}  // namespace

namespace Advapi32 {

int32_t RegOpenKeyExA(int32_t hKey, const char* lpSubKey, uint32_t ulOptions, uint32_t samDesired,
                      int32_t* phkResult) {
  return WithKeyOut(phkResult, [&](HKEY* out) {
    return ::RegOpenKeyExA(Key(hKey), lpSubKey, ulOptions, samDesired, out);
  });
}

int32_t RegCloseKey(int32_t hKey) {
  return ::RegCloseKey(Key(hKey));
}

int32_t RegCreateKeyExA(int32_t hKey, const char* lpSubKey, uint32_t Reserved, const char* lpClass,
                        uint32_t dwOptions, uint32_t samDesired, const void* lpSecurityAttributes,
                        int32_t* phkResult, uint32_t* lpdwDisposition) {
  SECURITY_ATTRIBUTES native{};
  auto* attributes = static_cast<SECURITY_ATTRIBUTES*>(const_cast<void*>(lpSecurityAttributes));
  if (lpSecurityAttributes && sizeof(void*) != sizeof(uint32_t)) {
    SecurityAttributes32 record;
    std::memcpy(&record, lpSecurityAttributes, sizeof record);
    native.nLength = sizeof native;
    native.lpSecurityDescriptor = reinterpret_cast<void*>(uintptr_t{record.lpSecurityDescriptor});
    native.bInheritHandle = record.bInheritHandle;
    attributes = &native;
  }
  return WithKeyOut(phkResult, [&](HKEY* out) {
    return ::RegCreateKeyExA(Key(hKey), lpSubKey, Reserved, const_cast<char*>(lpClass), dwOptions,
                             samDesired, attributes, out, Dword(lpdwDisposition));
  });
}

int32_t RegEnumKeyExA(int32_t hKey, uint32_t dwIndex, char* lpName, uint32_t* lpcchName,
                      uint32_t* lpReserved, char* lpClass, uint32_t* lpcchClass,
                      void* lpftLastWriteTime) {
  return ::RegEnumKeyExA(Key(hKey), dwIndex, lpName, Dword(lpcchName), Dword(lpReserved), lpClass,
                         Dword(lpcchClass), static_cast<FILETIME*>(lpftLastWriteTime));
}

int32_t RegDeleteKeyA(int32_t hKey, const char* lpSubKey) {
  return ::RegDeleteKeyA(Key(hKey), lpSubKey);
}

int32_t RegQueryValueExA(int32_t hKey, const char* lpValueName, uint32_t* lpReserved,
                         uint32_t* lpType, uint8_t* lpData, uint32_t* lpcbData) {
  return ::RegQueryValueExA(Key(hKey), lpValueName, Dword(lpReserved), Dword(lpType), lpData,
                            Dword(lpcbData));
}

int32_t RegSetValueExA(int32_t hKey, const char* lpValueName, uint32_t Reserved, uint32_t dwType,
                       const uint8_t* lpData, uint32_t cbData) {
  return ::RegSetValueExA(Key(hKey), lpValueName, Reserved, dwType, lpData, cbData);
}

int32_t RegEnumValueA(int32_t hKey, uint32_t dwIndex, char* lpValueName, uint32_t* lpcchValueName,
                      uint32_t* lpReserved, uint32_t* lpType, uint8_t* lpData, uint32_t* lpcbData) {
  return ::RegEnumValueA(Key(hKey), dwIndex, lpValueName, Dword(lpcchValueName), Dword(lpReserved),
                         Dword(lpType), lpData, Dword(lpcbData));
}

int32_t RegDeleteValueA(int32_t hKey, const char* lpValueName) {
  return ::RegDeleteValueA(Key(hKey), lpValueName);
}

}  // namespace Advapi32
