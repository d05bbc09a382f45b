#include "linux/mirror/ProgramRegistry.h"

#include "linux/mirror/NetworkCardMirror.h"
#include "linux/store/SqliteRegistry.h"
#include "linux/store/StoreFile.h"
#include "linux/system/UserNotice.h"

namespace {

// A write that the store itself failed, not one that the registry's rules refuse (a missing
// key, a key opened without the right, a bad handle or argument).
bool StoreFailed(int32_t result) {
  return result == SqliteRegistry::ERROR_REGISTRY_IO_FAILED ||
         result == SqliteRegistry::ERROR_DISK_FULL ||
         result == SqliteRegistry::ERROR_REGISTRY_CORRUPT ||
         result == SqliteRegistry::ERROR_OUTOFMEMORY;
}

// Why the mirror could not write: the store's own failure in its words, or the registry code
// that refused the write.
std::string MirrorFailure(const std::string& path, int32_t result) {
  if (StoreFailed(result) && result != SqliteRegistry::ERROR_REGISTRY_CORRUPT)
    return StoreFile::Reason(path, result);
  if (result == SqliteRegistry::ERROR_REGISTRY_CORRUPT)
    return "its keys nest deeper than a registry allows";
  return "the registry answered " + std::to_string(result);
}

}  // namespace

ProgramRegistry::ProgramRegistry(std::string path, NetworkCardMirror::Sources system)
    : path_(std::move(path)), system_(std::move(system)) {}

// Defined here because the header only declares SqliteRegistry, and the unique_ptr needs the
// complete type to delete it.
ProgramRegistry::~ProgramRegistry() = default;

RegistryApi& ProgramRegistry::Target() {
  if (store_) return *store_;
  SqliteRegistry::Opened opened = SqliteRegistry::Open(path_);
  if (!opened.movedAside.empty())
    UserNotice::Say("the store " + path_ + " was damaged; it was moved to " + opened.movedAside +
                    (opened.store ? " and a fresh store begins" : ""));
  if (!opened.store)
    UserNotice::Say("cannot open the store " + path_ + ": " +
                    StoreFile::Reason(path_, opened.error) + "; the program runs without it");
  else if (opened.store->ReadOnly())
    UserNotice::Say("the store " + path_ +
                    " is only read: " + StoreFile::Reason(path_, Registry::ERROR_ACCESS_DENIED));
  if (opened.store && !opened.store->ReadOnly())
    if (int32_t rc = NetworkCardMirror(system_).Update(*opened.store)) {
      // A mirror cut short (a full disk) leaves cards without their names; every start writes
      // them all again, so the next one with room completes them.
      const bool shortOfRoom = StoreFailed(rc) && rc != SqliteRegistry::ERROR_REGISTRY_CORRUPT;
      UserNotice::Say(
          "cannot bring the network cards in the store " + path_ +
          " up to date: " + MirrorFailure(path_, rc) +
          (shortOfRoom ? "; what they lack is written at the next start with room" : ""));
      // A store that failed the mirror's writes is said to fail once, not again at the next.
      writeFailed_ = StoreFailed(rc);
    }
  store_ = opened.store ? std::move(opened.store) : SqliteRegistry::Refusing(opened.error);
  return *store_;
}

int32_t ProgramRegistry::Written(int32_t result) {
  // A store that never opened was already reported by Target, so only one that did open is
  // reported here.
  if (StoreFailed(result) && !writeFailed_ && store_ && store_->OpenResult() == 0) {
    writeFailed_ = true;
    UserNotice::Say("cannot write the store " + path_ + ": " + StoreFile::Reason(path_, result));
  }
  return result;
}

int32_t ProgramRegistry::RegCreateKeyExA(int32_t hKey, const char* lpSubKey, uint32_t Reserved,
                                         const char* lpClass, uint32_t dwOptions,
                                         uint32_t samDesired, const void* lpSecurityAttributes,
                                         int32_t* phkResult, uint32_t* lpdwDisposition) {
  return Written(ForwardingRegistry::RegCreateKeyExA(hKey, lpSubKey, Reserved, lpClass, dwOptions,
                                                     samDesired, lpSecurityAttributes, phkResult,
                                                     lpdwDisposition));
}

int32_t ProgramRegistry::RegDeleteKeyA(int32_t hKey, const char* lpSubKey) {
  return Written(ForwardingRegistry::RegDeleteKeyA(hKey, lpSubKey));
}

int32_t ProgramRegistry::RegSetValueExA(int32_t hKey, const char* lpValueName, uint32_t Reserved,
                                        uint32_t dwType, const uint8_t* lpData, uint32_t cbData) {
  return Written(
      ForwardingRegistry::RegSetValueExA(hKey, lpValueName, Reserved, dwType, lpData, cbData));
}

int32_t ProgramRegistry::RegDeleteValueA(int32_t hKey, const char* lpValueName) {
  return Written(ForwardingRegistry::RegDeleteValueA(hKey, lpValueName));
}
