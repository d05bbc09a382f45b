#include "linux/ProgramRegistry.h"

#include "linux/NetworkCardMirror.h"
#include "linux/SqliteRegistry.h"

ProgramRegistry::ProgramRegistry(std::string path) : path_(std::move(path)) {}

ProgramRegistry::~ProgramRegistry() = default;

RegistryApi& ProgramRegistry::Store() {
  if (!store_) {
    SqliteRegistry::Opened opened = SqliteRegistry::Open(path_);
    if (opened.store && !opened.store->ReadOnly()) NetworkCardMirror().Update(*opened.store);
    store_ = opened.store ? std::move(opened.store) : SqliteRegistry::Refusing(opened.error);
  }
  return *store_;
}

int32_t ProgramRegistry::RegOpenKeyExA(int32_t hKey, const char* lpSubKey, uint32_t ulOptions,
                                       uint32_t samDesired, int32_t* phkResult) {
  return Store().RegOpenKeyExA(hKey, lpSubKey, ulOptions, samDesired, phkResult);
}

int32_t ProgramRegistry::RegCloseKey(int32_t hKey) {
  return Store().RegCloseKey(hKey);
}

int32_t ProgramRegistry::RegCreateKeyExA(int32_t hKey, const char* lpSubKey, uint32_t Reserved,
                                         const char* lpClass, uint32_t dwOptions,
                                         uint32_t samDesired, const void* lpSecurityAttributes,
                                         int32_t* phkResult, uint32_t* lpdwDisposition) {
  return Store().RegCreateKeyExA(hKey, lpSubKey, Reserved, lpClass, dwOptions, samDesired,
                                 lpSecurityAttributes, phkResult, lpdwDisposition);
}

int32_t ProgramRegistry::RegEnumKeyExA(int32_t hKey, uint32_t dwIndex, char* lpName,
                                       uint32_t* lpcchName, uint32_t* lpReserved, char* lpClass,
                                       uint32_t* lpcchClass, void* lpftLastWriteTime) {
  return Store().RegEnumKeyExA(hKey, dwIndex, lpName, lpcchName, lpReserved, lpClass, lpcchClass,
                               lpftLastWriteTime);
}

int32_t ProgramRegistry::RegDeleteKeyA(int32_t hKey, const char* lpSubKey) {
  return Store().RegDeleteKeyA(hKey, lpSubKey);
}

int32_t ProgramRegistry::RegQueryValueExA(int32_t hKey, const char* lpValueName,
                                          uint32_t* lpReserved, uint32_t* lpType, uint8_t* lpData,
                                          uint32_t* lpcbData) {
  return Store().RegQueryValueExA(hKey, lpValueName, lpReserved, lpType, lpData, lpcbData);
}

int32_t ProgramRegistry::RegSetValueExA(int32_t hKey, const char* lpValueName, uint32_t Reserved,
                                        uint32_t dwType, const uint8_t* lpData, uint32_t cbData) {
  return Store().RegSetValueExA(hKey, lpValueName, Reserved, dwType, lpData, cbData);
}

int32_t ProgramRegistry::RegEnumValueA(int32_t hKey, uint32_t dwIndex, char* lpValueName,
                                       uint32_t* lpcchValueName, uint32_t* lpReserved,
                                       uint32_t* lpType, uint8_t* lpData, uint32_t* lpcbData) {
  return Store().RegEnumValueA(hKey, dwIndex, lpValueName, lpcchValueName, lpReserved, lpType,
                               lpData, lpcbData);
}

int32_t ProgramRegistry::RegDeleteValueA(int32_t hKey, const char* lpValueName) {
  return Store().RegDeleteValueA(hKey, lpValueName);
}
