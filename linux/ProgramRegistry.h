#pragma once

#include <memory>
#include <string>

#include "platform/ForwardingRegistry.h"

class SqliteRegistry;

// The registry as the program sees it: the store at `path`, opened on first use, with its
// hardware keys brought up to date from the running system just then, as Windows does at boot.
// Opening late means that a program that ends before it touches the registry (a second
// instance) leaves the store alone. A store that cannot be used answers every call with the
// code why.
class ProgramRegistry : public ForwardingRegistry {
 public:
  explicit ProgramRegistry(std::string path);
  ~ProgramRegistry() override;

 protected:
  RegistryApi& Target() override;

 private:
  std::string path_;
  std::unique_ptr<SqliteRegistry> store_;
};
