#include "linux/mirror/MirrorKey.h"

#include <memory>
#include <utility>

using namespace Registry;

namespace {

// hsReg holds its registry shared; the mirror borrows the caller's for one update.
std::shared_ptr<RegistryApi> Borrowed(RegistryApi& api) {
  return std::shared_ptr<RegistryApi>(std::shared_ptr<RegistryApi>(), &api);
}

}  // namespace

MirrorKey::MirrorKey(RegistryApi& api) : api_(api), reg_(Borrowed(api)) {}

MirrorKey::~MirrorKey() {
  if (handle_ != 0) reg_.CloseKey(handle_);
}

int32_t MirrorKey::Open(int32_t parent, const std::string& path) {
  return api_.RegOpenKeyExA(parent, path.c_str(), 0, KEY_ALL_ACCESS, &handle_);
}

// Not hsReg::CreateKey, which answers a failure with 0 and drops its code.
int32_t MirrorKey::Create(int32_t parent, const std::string& path) {
  return api_.RegCreateKeyExA(parent, path.c_str(), 0, "", REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                              nullptr, &handle_, nullptr);
}

// Not hsReg::QueryValue, which reads any type into 255 bytes and raises an error for a value
// without data.
std::optional<std::string> MirrorKey::String(const std::string& name) const {
  uint32_t type = 0, size = 0;
  if (api_.RegQueryValueExA(handle_, name.c_str(), nullptr, &type, nullptr, &size) !=
          ERROR_SUCCESS ||
      type != REG_SZ)
    return std::nullopt;
  std::string data(size, '\0');
  if (api_.RegQueryValueExA(handle_, name.c_str(), nullptr, &type,
                            reinterpret_cast<uint8_t*>(data.data()), &size) != ERROR_SUCCESS)
    return std::nullopt;
  data.resize(size);
  if (!data.empty() && data.back() == '\0') data.pop_back();
  return data;
}

int32_t MirrorKey::WriteString(const std::string& name, const std::string& text) {
  if (String(name) == text) return ERROR_SUCCESS;
  return reg_.SetValue(handle_, text, name);
}

// Not hsReg::EnumKey, whose 8-bit counter ends a key of 256 subkeys in an overflow error and
// which adds an entry for a failed call: the mirror must see every card to renumber them.
std::vector<std::string> MirrorKey::SubkeyNames() const {
  std::vector<std::string> names;
  for (uint32_t index = 0; index < kMaxSubkeys; ++index) {
    char name[256];
    uint32_t length = sizeof name;
    if (api_.RegEnumKeyExA(handle_, index, name, &length, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS)
      return names;
    names.emplace_back(name, length);
  }
  return names;
}

// Depth first without recursion: a key is deleted once it is found empty, its subkeys are
// emptied first. The depth is bounded as Windows bounds it, so that a store whose keys loop (a
// subkey that is its own ancestor) ends the walk with an error instead of growing it for ever.
int32_t MirrorKey::DeleteTree(const std::string& name) {
  std::vector<std::pair<std::string, size_t>> pending{{name, 1}};
  while (!pending.empty()) {
    const auto [path, depth] = pending.back();
    std::vector<std::string> children;
    {
      MirrorKey key(api_);
      if (int32_t rc = key.Open(handle_, path)) return rc;
      children = key.SubkeyNames();
    }
    if (children.empty()) {
      if (int32_t rc = reg_.DeleteKey(handle_, path)) return rc;
      pending.pop_back();
      continue;
    }
    if (depth >= kMaxDepth) return ERROR_REGISTRY_CORRUPT;
    for (const std::string& child : children) pending.emplace_back(path + "\\" + child, depth + 1);
  }
  return ERROR_SUCCESS;
}
