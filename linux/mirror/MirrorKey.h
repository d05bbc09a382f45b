#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/Registry.h"
#include "registry/hsReg.h"

// A key that the network-card mirror works on: created where it is missing, closed when this
// goes. Calls report the registry's codes, so that the mirror can say what failed.
class MirrorKey {
 public:
  explicit MirrorKey(RegistryApi& api);
  ~MirrorKey();
  MirrorKey(const MirrorKey&) = delete;
  MirrorKey& operator=(const MirrorKey&) = delete;

  // Opens `path` below `parent`, creating what is missing; 0 or the registry's code.
  int32_t Create(int32_t parent, const std::string& path);
  // Opens the existing key `path` below `parent`; 0 or the registry's code.
  int32_t Open(int32_t parent, const std::string& path);
  int32_t handle() const { return handle_; }

  // A REG_SZ value without its NUL; nothing when it is missing or of another type.
  std::optional<std::string> String(const std::string& name) const;
  // Writes a REG_SZ with its NUL, unless the value already holds exactly that text.
  int32_t WriteString(const std::string& name, const std::string& text);
  // Every subkey's name, in the order the registry gives them, up to kMaxSubkeys: more than any
  // machine has cards, and an end for a registry that never says there are no more.
  std::vector<std::string> SubkeyNames() const;
  // Deletes the subkey `name` with everything below it; 0 or the first code that failed, 1015
  // (ERROR_REGISTRY_CORRUPT) for a tree deeper than kMaxDepth levels.
  int32_t DeleteTree(const std::string& name);

  static constexpr size_t kMaxDepth = 512;
  static constexpr uint32_t kMaxSubkeys = 1u << 20;
  static constexpr int32_t ERROR_REGISTRY_CORRUPT = 1015;

 private:
  RegistryApi& api_;
  hsReg reg_;
  int32_t handle_ = 0;
};
