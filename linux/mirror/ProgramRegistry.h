#pragma once

#include <memory>
#include <string>

#include "linux/mirror/NetworkCardMirror.h"
#include "platform/ForwardingRegistry.h"

class SqliteRegistry;

// The registry as the program sees it: the store at `path`, opened on first use, with its
// hardware keys brought up to date from the running system just then, as Windows does at boot.
// Opening late means that a program that ends before it touches the registry (a second
// instance) leaves the store alone. A store that cannot be used answers every call with the
// code why. What goes wrong with the store is said once on stderr, with its path and why: a
// damaged file moved aside, a store that cannot be opened, one that cannot be written.
class ProgramRegistry : public ForwardingRegistry {
 public:
  // `system` is where the mirror reads the running system; tests point it at a tree of their own.
  explicit ProgramRegistry(std::string path, NetworkCardMirror::Sources system = {});
  ~ProgramRegistry() override;

  int32_t RegCreateKeyExA(int32_t hKey, const char* lpSubKey, uint32_t Reserved,
                          const char* lpClass, uint32_t dwOptions, uint32_t samDesired,
                          const void* lpSecurityAttributes, int32_t* phkResult,
                          uint32_t* lpdwDisposition) override;
  int32_t RegDeleteKeyA(int32_t hKey, const char* lpSubKey) override;
  int32_t RegSetValueExA(int32_t hKey, const char* lpValueName, uint32_t Reserved, uint32_t dwType,
                         const uint8_t* lpData, uint32_t cbData) override;
  int32_t RegDeleteValueA(int32_t hKey, const char* lpValueName) override;

 protected:
  RegistryApi& Target() override;

 private:
  // Passes a write's result on, saying the first time that the store failed under it.
  int32_t Written(int32_t result);

  std::string path_;
  NetworkCardMirror::Sources system_;
  std::unique_ptr<SqliteRegistry> store_;
  bool writeFailed_ = false;
};
