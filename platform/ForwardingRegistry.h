/*
 * Hands registry calls to another RegistryApi and returns its result code unchanged. Each method
 * asks Target() for the destination and passes the caller's arguments and pointers straight on, so
 * sizes, types and handles are written by the destination into the caller's own variables. A
 * subclass can therefore override a single function to observe it, or Target() to redirect the
 * calls that it does not override.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <utility>

#include "platform/Registry.h"

// The registry functions passed on, each as it is, to another implementation: the one given, or
// the one a subclass finds for each call. A subclass overrides the calls it watches or changes.
class ForwardingRegistry : public RegistryApi {
 public:
  // Leaves target_ null. A subclass built this way must override Target(), because the base
  // version dereferences that pointer.
  ForwardingRegistry() = default;
  // Shares ownership, so the target lives at least as long as this object. The pointer must not be
  // null unless Target() is overridden.
  explicit ForwardingRegistry(std::shared_ptr<RegistryApi> target) : target_(std::move(target)) {}

  int32_t RegOpenKeyExA(int32_t hKey, const char* lpSubKey, uint32_t ulOptions, uint32_t samDesired,
                        int32_t* phkResult) override {
    // The handle written to phkResult belongs to the implementation that answered this call. A
    // subclass whose Target() varies must see that later calls with the handle reach that same
    // implementation.
    return Target().RegOpenKeyExA(hKey, lpSubKey, ulOptions, samDesired, phkResult);
  }
  int32_t RegCloseKey(int32_t hKey) override { return Target().RegCloseKey(hKey); }
  int32_t RegCreateKeyExA(int32_t hKey, const char* lpSubKey, uint32_t Reserved,
                          const char* lpClass, uint32_t dwOptions, uint32_t samDesired,
                          const void* lpSecurityAttributes, int32_t* phkResult,
                          uint32_t* lpdwDisposition) override {
    return Target().RegCreateKeyExA(hKey, lpSubKey, Reserved, lpClass, dwOptions, samDesired,
                                    lpSecurityAttributes, phkResult, lpdwDisposition);
  }
  int32_t RegEnumKeyExA(int32_t hKey, uint32_t dwIndex, char* lpName, uint32_t* lpcchName,
                        uint32_t* lpReserved, char* lpClass, uint32_t* lpcchClass,
                        void* lpftLastWriteTime) override {
    // lpcchName carries the buffer's capacity in and the name's length out; both pass through this
    // one pointer, so a caller that loops must set it again before the next index.
    return Target().RegEnumKeyExA(hKey, dwIndex, lpName, lpcchName, lpReserved, lpClass, lpcchClass,
                                  lpftLastWriteTime);
  }
  int32_t RegDeleteKeyA(int32_t hKey, const char* lpSubKey) override {
    return Target().RegDeleteKeyA(hKey, lpSubKey);
  }
  int32_t RegQueryValueExA(int32_t hKey, const char* lpValueName, uint32_t* lpReserved,
                           uint32_t* lpType, uint8_t* lpData, uint32_t* lpcbData) override {
    return Target().RegQueryValueExA(hKey, lpValueName, lpReserved, lpType, lpData, lpcbData);
  }
  int32_t RegSetValueExA(int32_t hKey, const char* lpValueName, uint32_t Reserved, uint32_t dwType,
                         const uint8_t* lpData, uint32_t cbData) override {
    return Target().RegSetValueExA(hKey, lpValueName, Reserved, dwType, lpData, cbData);
  }
  int32_t RegEnumValueA(int32_t hKey, uint32_t dwIndex, char* lpValueName, uint32_t* lpcchValueName,
                        uint32_t* lpReserved, uint32_t* lpType, uint8_t* lpData,
                        uint32_t* lpcbData) override {
    return Target().RegEnumValueA(hKey, dwIndex, lpValueName, lpcchValueName, lpReserved, lpType,
                                  lpData, lpcbData);
  }
  int32_t RegDeleteValueA(int32_t hKey, const char* lpValueName) override {
    return Target().RegDeleteValueA(hKey, lpValueName);
  }

 protected:
  // Where the calls go.
  virtual RegistryApi& Target() { return *target_; }

 private:
  // Used only by the base Target(); a subclass that finds its own destination can leave it empty.
  std::shared_ptr<RegistryApi> target_;
};
