/*
 * Opens the store once, mirrors the network cards into it when it is writable, and puts a refusing
 * store in its place when opening fails.
 */
#include "linux/ProgramRegistry.h"

#include "linux/NetworkCardMirror.h"
#include "linux/SqliteRegistry.h"

ProgramRegistry::ProgramRegistry(std::string path) : path_(std::move(path)) {}

// Defined here because the unique_ptr needs SqliteRegistry's full type to delete it.
ProgramRegistry::~ProgramRegistry() = default;

RegistryApi& ProgramRegistry::Target() {
  if (!store_) {
    SqliteRegistry::Opened opened = SqliteRegistry::Open(path_);
    // The update's result is dropped: the store serves even when the mirror fails.
    if (opened.store && !opened.store->ReadOnly()) NetworkCardMirror().Update(*opened.store);
    store_ = opened.store ? std::move(opened.store) : SqliteRegistry::Refusing(opened.error);
  }
  return *store_;
}
